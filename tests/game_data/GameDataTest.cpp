// The built data.win loads through the runner's loader with the indexes the
// compiled game uses, and agrees with the layout that recordings click by.
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Variable/Variable_Rows.h"
#include "game/GameLink.h"
#include "game/data/Art.h"
#include "game/data/CodeTable.h"
#include "game/data/Layout.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using namespace zandrel;

std::vector<uint8_t> BuiltFile()
{
    std::ifstream in(LX_GAME_DATA_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sprites and textures a load made go with the test.
class GameDataWorld : public WorldTest {
protected:
    // Frees what the load added while the world is still up, then lets the base class take the
    // world down.
    void TearDown() override
    {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        WorldTest::TearDown();
    }
};

class GameData : public GameDataWorld {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Starts from an empty sprite table, so a sprite found or missing at an index speaks for
        // this file alone.
        Sprite_FreeAll();
        // Kept beside the loaded image because FindChunk searches these bytes, while words and
        // strings are read through image.
        bytes = BuiltFile();
        ASSERT_FALSE(bytes.empty()) << "no file at " << LX_GAME_DATA_PATH;
        image = std::make_unique<LoadedImage>(bytes);
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
    }

    // The C string at an offset of the loaded file.
    std::string StringAt(uint32_t offset) const { return reinterpret_cast<const char*>(image->data + offset); }

    // A frame's pixels as 0xAABBGGRR words, cut from its texture record's image.
    std::vector<uint32_t> FramePixels(const CSprite* sprite, int32_t frame) const
    {
        const TexturePageEntry* entry = sprite->GetFrameEntry(frame);
        // The frame's entry names its texture by id, so the record number in the file is found by
        // searching the loaded ids.
        int32_t record = 0;
        while (record < g_Chunks.textureCount && g_Chunks.texturePageIds[record] != entry->texture)
            ++record;
        // Skips the chunk's four-byte tag and four-byte length.
        const uint32_t txtr = FindChunk(bytes, "TXTR") + 8;
        // The chunk starts with a count, followed by one four-byte offset per record. Record 2,
        // for example, has its offset at txtr + 4 + 8.
        const uint32_t at = image->Word(txtr + 4 + 4 * uint32_t(record));
        // The record holds the blob's size at byte 8 and its offset, counted from the start of the
        // file, at byte 12.
        const uint8_t* blob = image->data + image->Word(at + 12);
        const uint32_t size = image->Word(at + 8);
        int32_t width = 0, height = 0;
        std::vector<uint32_t> page;
        // A raw page has a 16-byte header with the width at byte 4 and the height at byte 8, then
        // plain four-byte pixels. Any other blob is decoded as a PNG.
        if (memcmp(blob, "RAW ", 4) == 0) {
            width = int32_t(image->Word(uint32_t(blob - image->data) + 4));
            height = int32_t(image->Word(uint32_t(blob - image->data) + 8));
            page.resize(size_t(width) * size_t(height));
            memcpy(page.data(), blob + 16, page.size() * 4);
        } else {
            PNG_FreeDecoder();
            const uint8_t* pixels = PNG_Load(blob, size, false, &width, &height);
            EXPECT_NE(pixels, nullptr);
            page.resize(size_t(width) * size_t(height));
            // Copied out before the decoder that owns the pixels is released.
            memcpy(page.data(), pixels, page.size() * 4);
            PNG_FreeDecoder();
        }
        // Cuts the frame out row by row. In a page 256 wide with the frame at (10, 20), the
        // frame's pixel (1, 2) is word 22 * 256 + 11 = 5643.
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < entry->h; ++y)
            for (int32_t x = 0; x < entry->w; ++x)
                out.push_back(page[size_t(entry->y + y) * size_t(width) + size_t(entry->x + x)]);
        return out;
    }

    std::vector<uint8_t> bytes;
};

// What one object must look like in the file: its place in the object table, its name and its
// complete set of events.
struct ObjectRow {
    int32_t index;
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> events;  // type, subtype
};

TEST_F(GameData, ObjectsHaveTheIndexesNamesAndEventsTheCodeUses)
{
    const ObjectRow rows[] = {
        {kObjHelp, "bHelp", {{0, 0}, {8, 73}}},
        {kObjController, "objController", {{0, 0}, {8, 72}}},
        {kObjModeDist, "bModeDist", {{3, 1}}},
        {kObjModeHmp, "bModeHmp", {{3, 1}}},
        {kObjSublist, "b_sublist", {{8, 0}, {8, 73}}},
        {kObjFile, "bFile", {{0, 0}, {8, 73}}},
        {kObjLoad, "bLoad", {{3, 1}}},
        {kObjView, "bView", {{0, 0}, {8, 73}}},
    };
    // Indexed by event type, so Create is 0, Step is 3 and Draw is 8. The empty names belong to
    // types that no row above uses.
    const char* eventNames[] = {"Create", "", "", "Step", "", "", "", "", "Draw"};
    for (const ObjectRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_STREQ(Object_GetName(row.index), row.name);
        const CObject* object = Object_Find(row.index);
        // Equal counts rule out an extra event that the loop below would not look for.
        EXPECT_EQ(object->events.count, int32_t(row.events.size()));
        for (const auto& [type, subtype] : row.events) {
            // Builds the name of the compiled function: bFile with {8, 73} becomes
            // lxl_Object_bFile_Draw_73.
            const std::string code = std::string("lxl_Object_") + row.name + "_" + eventNames[type] + "_" +
                std::to_string(subtype);
            const CEvent* event = object->FindEvent(type, subtype);
            ASSERT_NE(event, nullptr) << code;
            ASSERT_NE(event->code, nullptr) << code;
            // Both index and name are checked, since the index is what picks the compiled function
            // and the name shows it is the intended one.
            EXPECT_EQ(event->code->index, CodeIndex(code)) << code;
            EXPECT_STREQ(event->code->name, code.c_str());
        }
    }
    EXPECT_EQ(Object_Find(kObjController)->spriteIndex, kSprController);
    EXPECT_TRUE(Object_Find(kObjController)->flags & OBJECT_VISIBLE);
    // The controller has no separate collision mask sprite.
    EXPECT_EQ(Object_Find(kObjController)->maskIndex, -1);
}

// Code entry i runs row i of the compiled game: the names agree with the
// game's own table, and the scripts and start-up code point at their rows.
TEST_F(GameData, CodeScriptsAndStartUpCodeFollowTheLinkTable)
{
    // The chunk's data is a count and then a table of entry offsets, and an entry's first word is
    // the offset of its name. That is why the loop nests two reads inside StringAt.
    const uint32_t code = FindChunk(bytes, "CODE") + 8;
    ASSERT_EQ(image->Word(code), kCodeNames.size());
    for (uint32_t i = 0; i < kCodeNames.size(); ++i)
        EXPECT_EQ(StringAt(image->Word(image->Word(code + 4 + 4 * i))), kCodeNames[i]) << i;

    // A local record is enough here: the names are compared and nothing is linked to the loaded
    // file.
    GameLinkRecord link{};
    Game_FillLinkRecord(&link);
    for (int32_t i = 0; i < link.codeCount; ++i)
        EXPECT_EQ(link.code[i].name, kCodeNames[size_t(i)]) << i;

    ASSERT_EQ(Script_Count(), int32_t(kScriptNames.size()));
    std::vector<int32_t> globals;
    // A script has two code entries: its body, found under lxl_Script_, and a start-up entry under
    // lxl_GlobalScript_. The start-up entries are collected in script order to compare with the
    // loaded list.
    for (size_t i = 0; i < kScriptNames.size(); ++i) {
        const std::string body = "lxl_Script_" + std::string(kScriptNames[i]);
        EXPECT_EQ(Script_Find(body.c_str()), int32_t(i));
        EXPECT_EQ(Script_Get(int32_t(i))->codeIndex, CodeIndex(body)) << body;
        globals.push_back(CodeIndex("lxl_GlobalScript_" + std::string(kScriptNames[i])));
    }
    // The length is settled first, so the range built from the raw array on the next line has the
    // expected size.
    ASSERT_EQ(g_Chunks.globalInitCount, int32_t(globals.size()));
    EXPECT_EQ(std::vector<int32_t>(g_Chunks.globalInit, g_Chunks.globalInit + g_Chunks.globalInitCount), globals);
}

TEST_F(GameData, HeaderIsFormatMajorTwoWithTheWindowOfTheRoom)
{
    EXPECT_TRUE(g_GameVersion2);
    // The window must match the room because the tests and recordings use room points as window
    // points.
    EXPECT_EQ(g_GameHeader.windowWidth, kRoomWidth);
    EXPECT_EQ(g_GameHeader.windowHeight, kRoomHeight);
}

TEST_F(GameData, PixelSpriteIsOneOpaqueWhitePixelAtTheOrigin)
{
    const CSprite* pixel = Sprite_Get(kSprPixel);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->width, 1);
    EXPECT_EQ(pixel->height, 1);
    EXPECT_EQ(pixel->xoffset, 0);
    EXPECT_EQ(pixel->yoffset, 0);
    // Asserted before the pixels are read, because FramePixels needs frame 0 to exist.
    ASSERT_EQ(pixel->num_subimages, 1);
    // All four bytes are full: white in each colour channel, and opaque.
    EXPECT_EQ(FramePixels(pixel, 0), std::vector<uint32_t>{0xFFFFFFFFu});
}

// Every placed instance shows a sprite of the size the layout gives, with the
// frames its code picks from.
TEST_F(GameData, SpritesOfThePlacedInstancesHaveTheLayoutsSizes)
{
    const std::pair<Placement, int32_t> rows[] = {
        {kController, 1},           {kFile, kMenuButtonFrames},     {kView, kMenuButtonFrames},
        {kHelp, kMenuButtonFrames}, {kModeDist, kModeButtonFrames}, {kModeHmp, kModeButtonFrames},
        {kLoad, kLoadButtonFrames},
    };
    for (const auto& [placement, frames] : rows) {
        SCOPED_TRACE(Object_GetName(placement.object));
        EXPECT_EQ(Object_Find(placement.object)->spriteIndex, placement.sprite);
        const CSprite* sprite = Sprite_Get(placement.sprite);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->width, placement.width);
        EXPECT_EQ(sprite->height, placement.height);
        // With the origin at the top left corner, a placement's x and y are the sprite's corner,
        // and the click points computed from the layout fall where the sprite is drawn.
        EXPECT_EQ(sprite->xoffset, 0);
        EXPECT_EQ(sprite->yoffset, 0);
        EXPECT_EQ(sprite->num_subimages, frames);
    }
    // Index 10 holds no sprite, so the file adds none there beyond those the code knows.
    EXPECT_EQ(Sprite_Get(10), nullptr);
    EXPECT_EQ(Sprite_Get(kSprController)->width, kRoomWidth);
}

// Joins a list sprite with its number of entries and the button it opens from.
struct ListRow {
    int32_t sprite;
    int32_t entries;
    Placement button;
};

// Frame k highlights entry k and nothing outside its rows; the list is
// solid where it is drawn, and clear beside its button in the title row.
TEST_F(GameData, ListSpritesHighlightEntryKWithinItsRowsInFrameK)
{
    const ListRow rows[] = {
        {kSprFileList, kFileEntries, kFile},
        {kSprViewList, kViewEntries, kView},
        {kSprHelpList, kHelpEntries, kHelp},
    };
    for (const ListRow& row : rows) {
        SCOPED_TRACE(row.sprite);
        const CSprite* list = Sprite_Get(row.sprite);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->width, kListWidth);
        EXPECT_EQ(list->height, ListHeight(row.entries));
        // One frame per entry, plus frame 0 with nothing highlighted.
        ASSERT_EQ(list->num_subimages, row.entries + 1);
        // Frame 0 is the base the highlighted frames are compared with.
        const std::vector<uint32_t> rest = FramePixels(list, 0);
        for (int32_t k = 1; k <= row.entries; ++k) {
            const std::vector<uint32_t> lit = FramePixels(list, k);
            // Collects the pixel rows that differ from frame 0. Pixels are stored row by row, so
            // index / kListWidth is the row, and the set's order puts the topmost first and the
            // lowest last.
            std::set<int32_t> changed;
            for (size_t i = 0; i < lit.size(); ++i)
                if (lit[i] != rest[i])
                    changed.insert(int32_t(i) / kListWidth);
            // An entry without a highlight fails here, before the set's ends are read.
            ASSERT_FALSE(changed.empty()) << "entry " << k;
            EXPECT_GE(*changed.begin(), ListEntryTop(k)) << "entry " << k;
            EXPECT_LE(*changed.rbegin(), ListEntryBottom(k)) << "entry " << k;
        }
        // The mask decides which pointer positions count as being on the list, so it is probed at
        // four points.
        const uint8_t* mask = list->GetMaskBits(0);
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(list->TestMaskBit(row.button.width / 2, ListEntryMiddle(0), mask));
        // The title row is solid under the button and clear at the list's right edge, so a pointer
        // beside the button is not on the list.
        EXPECT_FALSE(list->TestMaskBit(kListWidth - 1, ListEntryMiddle(0), mask));
        EXPECT_TRUE(list->TestMaskBit(kListWidth / 2, ListEntryMiddle(row.entries), mask));
        // The bottom right corner is solid, so the entries reach the full width and height of the
        // list.
        EXPECT_TRUE(list->TestMaskBit(kListWidth - 1, ListHeight(row.entries) - 1, mask));
    }
}

TEST_F(GameData, RoomPlacesEveryInstanceOnTheInstancesLayer)
{
    const CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->width, kRoomWidth);
    EXPECT_EQ(room->height, kRoomHeight);
    // Equal counts keep kPlacements[i] in range. The order is compared too, as entry i of the room
    // must be placement i.
    ASSERT_EQ(room->instances.count, int32_t(std::size(kPlacements)));
    std::set<int32_t> ids;
    for (int32_t i = 0; i < room->instances.count; ++i) {
        RoomInstanceDefinition d;
        // The record is copied out of the file's bytes, which works whatever its alignment there.
        memcpy(&d, room->instances.entries[i], sizeof(d));
        const Placement& p = kPlacements[i];
        SCOPED_TRACE(Object_GetName(p.object));
        EXPECT_EQ(d.objectIndex, p.object);
        EXPECT_EQ(d.id, p.id);
        EXPECT_EQ(d.x, p.x);
        EXPECT_EQ(d.y, p.y);
        EXPECT_EQ(d.xscale, 1.0f);
        EXPECT_EQ(d.yscale, 1.0f);
        EXPECT_EQ(d.angle, 0.0f);
        // With an image speed of 0 the frames do not advance by themselves, so a frame stays where
        // the game's code puts it.
        EXPECT_EQ(d.imageSpeed, 0.0f);
        // Placed ids may not go past the last id the layout declares.
        EXPECT_LE(d.id, kLastInstanceId);
        ids.insert(d.id);
    }
    // The controller comes first and starts at the room's corner; with its sprite as wide as the
    // room, it spans the full width.
    EXPECT_EQ(kPlacements[0].object, kObjController);
    EXPECT_EQ(kController.x, 0);
    EXPECT_EQ(kController.y, 0);

    const CLayer* layer = Layer_FindByName(room, "Instances");
    ASSERT_NE(layer, nullptr);
    // The ids are compared as sets: an instance missing from the layer fails, and so does an extra
    // one, but their order on the layer is free.
    std::set<int32_t> onLayer;
    for (const CLayerElement* e = layer->elementHead; e; e = e->next)
        onLayer.insert(static_cast<const CLayerInstanceElement*>(e)->instanceId);
    EXPECT_EQ(onLayer, ids);
}

TEST_F(GameData, FontZeroHasTheInterfaceFacesPrintableCharacters)
{
    ASSERT_TRUE(Font_Exists(kFont));
    EXPECT_STREQ(Font_GetName(kFont), "fnt_ui");
    const CFontLX* font = Font_Get(kFont);
    EXPECT_EQ(font->first, uint32_t(' '));
    EXPECT_EQ(font->last, int32_t('~'));
    // Both ends count: 126 - 32 + 1 = 95 glyphs, with no gaps in the range.
    EXPECT_EQ(font->glyphCount, '~' - ' ' + 1);
}

// The file with the compiled game's own link record, as the runner loads it
// (the loader frees the record with the game).
class GameDataLinked : public GameDataWorld {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The builtin variables and the link record are set up before the load, which the test
        // body starts itself.
        Variable_BuiltIn_Init();
        g_pGameLink = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
        Game_FillLinkRecord(g_pGameLink);
        image = std::make_unique<LoadedImage>(BuiltFile());
    }
};

// Format major version 2 registers every builtin the game calls; each event
// runs its compiled row, and the script bodies take their scripts' ids.
TEST_F(GameDataLinked, EveryLinkRowResolvesAgainstTheFile)
{
    ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
    ASSERT_EQ(g_pGameLink->codeCount, int32_t(kCodeNames.size()));
    // The list of builtins ends with a null pointer and has no count.
    for (LinkBuiltin* const* row = g_pGameLink->builtins; *row; ++row) {
        SCOPED_TRACE((*row)->name);
        // An index of 0 is rejected along with negative ones, so a row left at zero does not pass
        // as resolved.
        ASSERT_GT((*row)->index, 0);
        // The upper bound is asserted before the index is used on the function table.
        ASSERT_LT((*row)->index, g_FunctionCount);
        EXPECT_STREQ(g_Functions[(*row)->index].name, (*row)->name);
    }
    for (int32_t i = 0; i < kObjectCount; ++i) {
        for (int32_t type : {0, 3, 8}) {
            // These types and subtypes cover the events the objects have. Combinations an object
            // lacks are skipped.
            for (int32_t subtype : {0, 1, 72, 73}) {
                const CEvent* event = Object_Find(i)->FindEvent(type, subtype);
                if (!event)
                    continue;
                ASSERT_NE(event->code, nullptr);
                // Compares addresses: the event must point at the very row of the installed record
                // that its code index names, and not at a copy.
                EXPECT_EQ(event->code->compiled, &g_pGameLink->code[event->code->index]) << event->code->name;
            }
        }
    }
    for (size_t i = 0; i < kScriptNames.size(); ++i) {
        const int32_t row = CodeIndex("lxl_Script_" + std::string(kScriptNames[i]));
        // Script ids follow the script order from a fixed base, so the third script's body must
        // carry the base plus 2.
        EXPECT_EQ(g_pGameLink->code[row].idRecord->id, FUNCTION_ID_SCRIPT_BASE + int32_t(i)) << kScriptNames[i];
    }
}

}  // namespace
