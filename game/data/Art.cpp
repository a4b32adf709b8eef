/*
 * Paints the program's buttons, lists and window backdrop in code and returns them as a table
 * indexed by sprite number. Art_Sprites is the entry point: its small helpers call the painters
 * once per frame and gather the images into named sprites. Frame order is a contract with the menu
 * scripts, which write image_index to select a hover state or a highlighted entry. Placements and
 * sizes come from the shared layout, and one font face is passed through to the painters that draw
 * text.
 */
#include "game/data/Art.h"

#include <algorithm>

#include "game/data/Layout.h"

namespace zandrel {

namespace {

constexpr Colour kWindow{236, 236, 236};
constexpr Colour kBar{248, 248, 248};
constexpr Colour kBarLine{200, 200, 200};
constexpr Colour kPanel{246, 246, 246};
constexpr Colour kPanelLine{212, 212, 212};
constexpr Colour kText{32, 32, 32};
constexpr Colour kQuiet{96, 96, 96};
constexpr Colour kWhite{255, 255, 255};
// Shared by hovered menu, mode and Load buttons and by the title of an open list, so a change
// shows in all of them.
constexpr Colour kHoverFill{226, 236, 250};
constexpr Colour kHoverLine{126, 166, 220};
constexpr Colour kAccent{56, 116, 216};
constexpr Colour kAccentHover{76, 134, 230};
constexpr Colour kAccentLine{44, 95, 179};
constexpr Colour kButton{250, 250, 250};
constexpr Colour kButtonLine{168, 168, 168};
constexpr Colour kListLine{160, 160, 160};

Image MenuButton(const fontraster::Page& face, const Placement& at, const std::string& label, bool hovered)
{
    Image image = Image_Make(at.width, at.height, kBar);
    if (hovered) {
        // The hover box is inset by one pixel, which leaves a rim in the bar's colour: at width 40
        // it covers columns 1 to 38.
        Image_Fill(image, 1, 1, at.width - 2, at.height - 2, kHoverFill);
        Image_Frame(image, 1, 1, at.width - 2, at.height - 2, kHoverLine);
    }
    Image_TextCentred(image, face, 0, 0, at.width, at.height, label, kText);
    return image;
}

// The title row shows the open button over the bar; the rest of the row is
// clear, so the list is only where it is drawn.
template <size_t N>
Image List(const fontraster::Page& face, const Placement& button, const std::string& title,
           const std::array<const char*, N>& entries, int highlighted)
{
    const int height = ListHeight(int(entries.size()));
    Image image = Image_Make(kListWidth, height, kClear);
    Image_Fill(image, 0, 0, button.width, kListTitleHeight, kBar);
    Image_Fill(image, 1, 1, button.width - 2, kListTitleHeight - 1, kHoverFill);
    // The frame is one row taller than the fill and ends on the body's first row: with a title of
    // 20 rows it spans rows 1 to 20, and the body starts at row 20. The body is painted afterwards
    // and covers that bottom line, so the order matters.
    Image_Frame(image, 1, 1, button.width - 2, kListTitleHeight, kHoverLine);
    Image_TextCentred(image, face, 0, 0, button.width, kListTitleHeight, title, kText);
    const int bodyTop = kListTitleHeight;
    Image_Fill(image, 0, bodyTop, kListWidth, height - bodyTop, kWhite);
    Image_Frame(image, 0, bodyTop, kListWidth, height - bodyTop, kListLine);
    // Entries count from 1 to match image_index, so highlighted 0 matches none of them and the
    // label is found at k - 1.
    for (int k = 1; k <= int(entries.size()); ++k) {
        // Entry k's rows, inside the frame: the first entry starts below its top line.
        const int top = std::max(ListEntryTop(k), bodyTop + 1);
        // Row height - 1 is the frame's bottom line, so the last entry has to end above it.
        const int bottom = std::min(ListEntryBottom(k), height - 2);
        Colour text = kText;
        if (k == highlighted) {
            // Leaves one row free above and below: top 22 and bottom 42 fill rows 23 to 41.
            Image_Fill(image, 2, top + 1, kListWidth - 4, bottom - top - 1, kAccent);
            text = kWhite;
        }
        // Centres the line in the entry, rounding an odd gap up: 21 rows and a line height of 14
        // give (21 - 14 + 1) / 2 = 4 rows above the text.
        Image_Text(image, face, 12, top + (bottom - top + 1 - face.lineHeight + 1) / 2, entries[size_t(k - 1)], text);
    }
    return image;
}

// Frames: not selected, not selected and hovered, selected, selected and hovered.
Image ModeButton(const fontraster::Page& face, const Placement& at, const std::string& label, int frame)
{
    // Frame 2 is selected, frame 1 hovered and frame 3 both, so the frame number works as two
    // independent flags.
    const bool selected = frame >= 2;
    const bool hovered = frame % 2 == 1;
    Colour fill = hovered ? kHoverFill : kButton;
    Colour line = hovered ? kHoverLine : kButtonLine;
    if (selected) {
        fill = hovered ? kAccentHover : kAccent;
        line = kAccentLine;
    }
    Image image = Image_Make(at.width, at.height, fill);
    Image_Frame(image, 0, 0, at.width, at.height, line);
    Image_TextCentred(image, face, 0, 0, at.width, at.height, label, selected ? kWhite : kText);
    return image;
}

Image LoadButton(const fontraster::Page& face, const Placement& at, bool hovered)
{
    Image image = Image_Make(at.width, at.height, hovered ? kHoverFill : kButton);
    Image_Frame(image, 0, 0, at.width, at.height, hovered ? kAccent : kButtonLine);
    Image_TextCentred(image, face, 0, 0, at.width, at.height, "Load image...", kText);
    return image;
}

// The window behind the buttons: the menu bar, the mode panel with what each
// mode writes, and the Load row.
Image Backdrop(const fontraster::Page& face)
{
    Image image = Image_Make(kRoomWidth, kRoomHeight, kWindow);
    Image_Fill(image, 0, 0, kRoomWidth, kMenuBarHeight, kBar);
    Image_Fill(image, 0, kMenuBarHeight, kRoomWidth, 1, kBarLine);
    const std::string title = "Zandrel Data Generator";
    // Right-aligned: the measured text width is taken off so that the title ends 10 pixels before
    // the window's edge.
    Image_Text(image, face, kRoomWidth - 10 - Text_Width(face, title), (kMenuBarHeight - face.lineHeight + 1) / 2,
               title, kQuiet);

    // Keeps 12 pixels free at the left, right and bottom. With a room height of 300 the panel is
    // 300 - 34 - 12 = 254 rows high, from 34 to 287.
    const int panelX = 12, panelY = 34, panelW = kRoomWidth - 24, panelH = kRoomHeight - panelY - 12;
    Image_Fill(image, panelX, panelY, panelW, panelH, kPanel);
    Image_Frame(image, panelX, panelY, panelW, panelH, kPanelLine);
    Image_Text(image, face, kModeDist.x, kModeDist.y - face.lineHeight - 6, "Mode", kQuiet);
    // The heading and notes are placed relative to the Dist button, so they move with it when the
    // layout changes.
    const int notesY = kModeDist.y + kModeDist.height + 8;
    Image_Text(image, face, kModeDist.x, notesY, "Dist writes the row balance as a PNG.", kText);
    Image_Text(image, face, kModeDist.x, notesY + face.lineHeight + 2, "Hmp writes the column heights as text.", kText);
    Image_Fill(image, panelX + 8, kLoad.y - 10, panelW - 16, 1, kPanelLine);
    Image_Text(image, face, kLoad.x + kLoad.width + 12, kLoad.y + (kLoad.height - face.lineHeight + 1) / 2,
               "Pick a PNG image to convert.", kQuiet);
    return image;
}

// Takes the frames by value and moves them into the sprite. precise is off unless asked for; the
// lists ask for it because part of their image is clear.
SpriteArt Frames(const std::string& name, std::vector<Image> frames, bool precise = false)
{
    return SpriteArt{name, std::move(frames), precise};
}

}  // namespace

std::vector<std::optional<SpriteArt>> Art_Sprites(const fontraster::Page& face)
{
    // Starts with all slots empty; an index that is not assigned below stays without a sprite.
    std::vector<std::optional<SpriteArt>> sprites(kSpriteCount);
    auto menu = [&](const Placement& at, const std::string& label) {
        // Frame 0 is resting and frame 1 hovered, the two values menu_handle writes while the
        // button is closed.
        return Frames("spr_button_" + label, {MenuButton(face, at, label, false), MenuButton(face, at, label, true)});
    };
    auto list = [&](const Placement& button, const std::string& title, const auto& entries) {
        std::vector<Image> frames;
        // Runs from 0 to the entry count inclusive: three entries make four frames. Frame 0 has no
        // highlight and frame k highlights entry k, so the scripts can use an entry number
        // directly as image_index.
        for (int k = 0; k <= int(entries.size()); ++k)
            frames.push_back(List(face, button, title, entries, k));
        return Frames("spr_list_" + title, std::move(frames), true);
    };
    auto mode = [&](const Placement& at, const std::string& label) {
        std::vector<Image> frames;
        for (int frame = 0; frame < kModeButtonFrames; ++frame)
            frames.push_back(ModeButton(face, at, label, frame));
        return Frames("spr_mode_" + label, std::move(frames));
    };
    sprites[kSprFileButton] = menu(kFile, "File");
    sprites[kSprPixel] = Frames("spr_pixel", {Image_Make(1, 1, kWhite)});
    sprites[kSprViewButton] = menu(kView, "View");
    sprites[kSprHelpButton] = menu(kHelp, "Help");
    // Each list gets the placement of its own button, so its title row is as wide as the button it
    // replaces.
    sprites[kSprViewList] = list(kView, "View", kViewEntryLabels);
    sprites[kSprModeDist] = mode(kModeDist, "Dist");
    sprites[kSprModeHmp] = mode(kModeHmp, "Hmp");
    sprites[kSprController] = Frames("spr_window", {Backdrop(face)});
    sprites[kSprHelpList] = list(kHelp, "Help", kHelpEntryLabels);
    sprites[kSprLoadButton] = Frames("spr_load", {LoadButton(face, kLoad, false), LoadButton(face, kLoad, true)});
    sprites[kSprFileList] = list(kFile, "File", kFileEntryLabels);
    return sprites;
}

}  // namespace zandrel
