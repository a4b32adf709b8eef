// Where the Data Generator's window puts things: the room, the placed
// instances, the sprites they show and the geometry of the menu lists. The
// data file is written from these numbers; recordings and tests compute
// their click points from them.
#pragma once

namespace zandrel {

constexpr int kRoomWidth = 360;
constexpr int kRoomHeight = 200;

// Object indexes, as the compiled code refers to them.
constexpr int kObjHelp = 0;
constexpr int kObjController = 1;
constexpr int kObjModeDist = 2;
constexpr int kObjModeHmp = 3;
constexpr int kObjSublist = 4;
constexpr int kObjFile = 5;
constexpr int kObjLoad = 6;
constexpr int kObjView = 7;
constexpr int kObjectCount = 8;

// Sprite indexes. 1, 4, 7, 8 and 11 are fixed by the compiled code.
constexpr int kSprFileButton = 0;
constexpr int kSprPixel = 1;
constexpr int kSprViewButton = 2;
constexpr int kSprHelpButton = 3;
constexpr int kSprViewList = 4;
constexpr int kSprModeDist = 5;
constexpr int kSprModeHmp = 6;
constexpr int kSprController = 7;
constexpr int kSprHelpList = 8;
constexpr int kSprLoadButton = 9;
constexpr int kSprFileList = 11;  // slot 10 stays empty
constexpr int kSpriteCount = 12;

constexpr int kFont = 0;

// Menu lists: a title row as tall as the menu button, then entries 22 pixels
// tall. The entry under the pointer is (mouse_y - y + 1) div 22, so rows 0-20
// are the title row and entry k covers rows 22k - 1 to 22k + 20; a list is
// exactly as tall as its last entry reaches, so no row names a missing entry.
constexpr int kListTitleHeight = 21;
constexpr int kListEntryHeight = 22;
constexpr int kListWidth = 160;
constexpr int kFileEntries = 2;  // 1 "Exit" ends the game, 2 "Cancel" closes the list
constexpr int kViewEntries = 1;  // "Actual size" closes the list
constexpr int kHelpEntries = 1;  // "About" shows the about box

constexpr int ListHeight(int entries)
{
    return kListTitleHeight + entries * kListEntryHeight;
}
// The first and last row of entry k (k >= 1) counted from the list's top.
constexpr int ListEntryTop(int k)
{
    return k * kListEntryHeight - 1;
}
constexpr int ListEntryBottom(int k)
{
    return k * kListEntryHeight + kListEntryHeight - 2;
}
// The middle row of entry k; k = 0 is the title row.
constexpr int ListEntryMiddle(int k)
{
    return k == 0 ? kListTitleHeight / 2 : ListEntryTop(k) + kListEntryHeight / 2;
}

// Frame counts: menu buttons normal and hovered; mode buttons not selected,
// not selected and hovered, selected, selected and hovered; the Load button
// normal and hovered, where its frame is its instance id (hovered) or -4
// (away) wrapped to two frames, so its id is odd.
constexpr int kMenuButtonFrames = 2;
constexpr int kModeButtonFrames = 4;
constexpr int kLoadButtonFrames = 2;

// A placed instance and the size of the sprite it shows at rest (origin at
// its top left corner).
struct Placement {
    int object;
    int id;
    int x, y;
    int sprite;
    int width, height;
};

constexpr int kMenuBarHeight = kListTitleHeight;

constexpr Placement kController{kObjController, 100001, 0, 0, kSprController, kRoomWidth, kRoomHeight};
constexpr Placement kFile{kObjFile, 100002, 0, 0, kSprFileButton, 44, kMenuBarHeight};
constexpr Placement kView{kObjView, 100003, 44, 0, kSprViewButton, 48, kMenuBarHeight};
constexpr Placement kHelp{kObjHelp, 100004, 92, 0, kSprHelpButton, 48, kMenuBarHeight};
constexpr Placement kModeDist{kObjModeDist, 100005, 24, 64, kSprModeDist, 80, 26};
constexpr Placement kModeHmp{kObjModeHmp, 100006, 104, 64, kSprModeHmp, 80, 26};
constexpr Placement kLoad{kObjLoad, 100007, 24, 146, kSprLoadButton, 112, 30};

// The room's "Instances" layer in its stored order, which is the order the
// runner draws them in: the controller's backdrop first, under every button.
constexpr Placement kPlacements[] = {kController, kModeDist, kModeHmp, kLoad, kFile, kView, kHelp};
constexpr int kLastInstanceId = 100007;

constexpr int CentreX(const Placement& p)
{
    return p.x + p.width / 2;
}
constexpr int CentreY(const Placement& p)
{
    return p.y + p.height / 2;
}

static_assert(kLoad.id % 2 == 1, "the Load button's id picks its hovered frame");
static_assert(ListEntryTop(1) == kListTitleHeight, "entry 1 starts below the title row");
static_assert(kHelp.x + kListWidth <= kRoomWidth, "the lists stay inside the window");

}  // namespace zandrel
