// Backgrounds and tile sets from BGND: the table's slots, names and sizes,
// which records carry a tile set, and corrupt records ending the load.
#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "tests/support/WorldTestSupport.h"
#include "tools/gamedata/Samples.h"

namespace {

using namespace lxdata;

// An empty entry name gives a background without a texture page entry. Otherwise the name must
// match one in the TPAG chunk, where BackgroundGame puts a single entry called image.
BackgroundDesc PlainBackground(const char* name, std::string entry = "")
{
    BackgroundDesc background;
    background.name = name;
    background.entry = std::move(entry);
    return background;
}

// Two tiles of two frames each: 8 x 4 pixels, one row of two columns.
BackgroundDesc TileSetBackground(const char* name)
{
    BackgroundDesc background = PlainBackground(name);
    background.tileWidth = 8;
    background.tileHeight = 4;
    background.borderX = 1;
    background.borderY = 2;
    background.columns = 2;
    background.framesPerTile = 2;
    background.tileCount = 2;
    background.frameTime = 250000;
    // The table holds framesPerTile numbers for each tile in turn, so its length is 2 * 2 = 4.
    // Frame f of tile t is at t * 2 + f: tile 1 has its frames at positions 2 and 3, which are 1
    // and 2.
    background.frameTable = {0, 0, 1, 2};
    return background;
}

// Builds a game with one 20 x 10 texture page entry and the given backgrounds. A nullopt becomes
// an empty slot, which still takes up an index.
GameDataFile BackgroundGame(std::vector<std::optional<BackgroundDesc>> backgrounds, int32_t majorVersion = 2)
{
    GameHeaderDesc header;
    header.majorVersion = majorVersion;
    GameDataFile file = GameWith(header);
    file.Add("TPAG", BuildTexturePages({{"image", 0, 0, 20, 10, 0, 0, 20, 10, 20, 10, 0}}));
    file.Add("BGND", BuildBackgrounds(backgrounds));
    return file;
}

// Finds a record's offset in the file: 8 bytes of chunk header and 4 of count are skipped, then
// one 4-byte offset is stored for each record. For record 0 that word is 12 bytes after the
// chunk's start. The result counts from the start of the file, so callers add a field's offset
// directly.
uint32_t BgndRecord(const std::vector<uint8_t>& bytes, uint32_t index)
{
    return ReadWord(bytes, FindChunk(bytes, "BGND") + 8 + 4 + 4 * index);
}

// Overwrites four bytes in place, leaving every other offset in the built file as it was. There
// must be four bytes at the given position, as nothing here checks it.
void BgndPatch(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

using Backgrounds = WorldTest;

// An empty slot counts towards Background_Count but does not exist. It shares the placeholder name
// with indices below zero and past the end.
TEST_F(Backgrounds, SlotsHoldTheirBackgroundsAndNamesAndAnEmptySlotHasNone)
{
    ASSERT_TRUE(Load(BackgroundGame({PlainBackground("sky", "image"), std::nullopt, PlainBackground("ground")})));
    ASSERT_EQ(Background_Count(), 3);
    EXPECT_TRUE(Background_Exists(0));
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Get(1), nullptr);
    EXPECT_STREQ(Background_GetName(0), "sky");
    EXPECT_STREQ(Background_GetName(2), "ground");
    for (int32_t absent : {1, -1, 3})
        EXPECT_STREQ(Background_GetName(absent), "<undefined>") << absent;
    EXPECT_EQ(Background_GetWidth(0), 20) << "the entry's original size";
    EXPECT_EQ(Background_GetHeight(0), 10);
    const CBackground* withoutEntry = Background_Get(2);
    EXPECT_EQ(withoutEntry->entry, nullptr);
    EXPECT_EQ(withoutEntry->GetWidth(), 0);
    EXPECT_EQ(withoutEntry->textureId, -1);
    EXPECT_EQ(withoutEntry->GetTexture(), -1);
    // The texture handle given to scripts is the address of the texture page entry as an integer,
    // with -1 standing for no entry.
    EXPECT_EQ(Background_Get(0)->GetTexture(), reinterpret_cast<intptr_t>(Background_Get(0)->entry));
    EXPECT_FALSE(GameData_Contains(reinterpret_cast<const uint8_t*>(Background_GetName(0)), 1)) << "names are copies";
}

// Slot 0 is empty, so the search has to step over it, and "Grass" is at both 1 and 3 so that a
// search from the end would be noticed.
TEST_F(Backgrounds, FindComparesNamesExactlyAndTakesTheLowestIndex)
{
    ASSERT_TRUE(Load(
        BackgroundGame({std::nullopt, PlainBackground("Grass"), PlainBackground("grass"), PlainBackground("Grass")})));
    EXPECT_EQ(Background_Find("Grass"), 1);
    EXPECT_EQ(Background_Find("grass"), 2);
    EXPECT_EQ(Background_Find("GRASS"), -1);
    // The placeholder that Background_GetName gives for the empty slot 0 must not be found as if
    // it were that slot's name.
    EXPECT_EQ(Background_Find("<undefined>"), -1);
}

// One variation of the tile set from TileSetBackground, with tileSet telling whether it should
// still load as one.
struct TileFieldCase {
    const char* name;
    int32_t majorVersion;
    int32_t tileSetVersion;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    void (*change)(BackgroundDesc&);
    bool tileSet;
};

// Every row expecting a plain image spoils just one condition, so a failure points at the check
// that went missing. The height row uses -3, which covers a negative size as well as the zero used
// for the width.
const TileFieldCase kTileFieldCases[] = {
    {"SecondVersionTileSet", 2, 2, [](BackgroundDesc&) {}, true},
    {"FirstVersionGameIgnoresTheFields", 1, 2, [](BackgroundDesc&) {}, false},
    {"FirstVersionRecordIsAPlainImage", 2, 1, [](BackgroundDesc&) {}, false},
    {"ZeroTileWidthIsAPlainImage", 2, 2, [](BackgroundDesc& b) { b.tileWidth = 0; }, false},
    {"ZeroTileHeightIsAPlainImage", 2, 2, [](BackgroundDesc& b) { b.tileHeight = -3; }, false},
    {"ZeroColumnsIsAPlainImage", 2, 2, [](BackgroundDesc& b) { b.columns = 0; }, false},
    {"ZeroFramesIsAPlainImage", 2, 2, [](BackgroundDesc& b) { b.framesPerTile = 0; }, false},
    {"NegativeTileCountIsAPlainImage", 2, 2, [](BackgroundDesc& b) { b.tileCount = -1; }, false},
};

// The parameter interface is added beside WorldTest, which already brings the test base class;
// TestWithParam would bring in a second one.
class BackgroundTileFields : public WorldTest, public ::testing::WithParamInterface<TileFieldCase> { };

TEST_P(BackgroundTileFields, AreReadOnlyFromUsableSecondVersionRecordsOfSecondVersionGames)
{
    const TileFieldCase& c = GetParam();
    BackgroundDesc background = TileSetBackground("tiles");
    background.tileSetVersion = c.tileSetVersion;
    // The change is applied after the version is set and before the file is built, so it has the
    // last word on the record's contents.
    c.change(background);
    ASSERT_TRUE(Load(BackgroundGame({background}, c.majorVersion)));
    const TileSetLayout& tiles = Background_Get(0)->tiles;
    // A record refused as a tile set still loads as a background. Its whole layout stays zero with
    // a null frame table, so tileCount 0 is enough to recognise a plain image.
    if (!c.tileSet) {
        EXPECT_EQ(tiles.tileCount, 0);
        EXPECT_EQ(tiles.tileWidth, 0);
        EXPECT_EQ(tiles.framesPerTile, 0);
        EXPECT_EQ(tiles.frameTable, nullptr);
        return;
    }
    EXPECT_EQ(tiles.tileWidth, 8);
    EXPECT_EQ(tiles.tileHeight, 4);
    EXPECT_EQ(tiles.borderX, 1);
    EXPECT_EQ(tiles.borderY, 2);
    EXPECT_EQ(tiles.columns, 2);
    EXPECT_EQ(tiles.framesPerTile, 2);
    EXPECT_EQ(tiles.tileCount, 2);
    EXPECT_EQ(tiles.frameTime, 250000);
    EXPECT_EQ(Background_Get(0)->GetTileFrame(1, 0), 1u);
    EXPECT_EQ(Background_Get(0)->GetTileFrame(1, 1), 2u);
    // The pointer must lie inside the loaded file, so the frame table can be used only as long as
    // that image is in memory.
    EXPECT_GE(tiles.frameTable, image->data) << "the frame table stays in the game data";
    EXPECT_LT(tiles.frameTable, image->data + image->size);
}

// The names are used as test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BackgroundTileFields, ::testing::ValuesIn(kTileFieldCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The corruption is done on the finished bytes, because the builder writes only consistent
// records. The message is the text expected right after "Corrupt game data ".
struct CorruptBackgroundCase {
    const char* name;
    void (*corrupt)(std::vector<uint8_t>&);
    const char* message;
};

// Offsets 8 and 12 are in the chunk, at the count and the first record's offset; 16, 44 and 48 are
// in the record. 0x7FFFFFF0 is the 2147483632 in the messages. The odd offset and the one into
// GEN8 both lie within the file, so they get past a bounds check and need checks of their own.
const CorruptBackgroundCase kCorruptBackgrounds[] = {
    {"CountPastTheChunk", [](std::vector<uint8_t>& b) { BgndPatch(b, FindChunk(b, "BGND") + 8, 1000); },
     "(BGND): background records: 1000 entries run past the end of the chunk"},
    {"RecordOutsideTheFile", [](std::vector<uint8_t>& b) { BgndPatch(b, FindChunk(b, "BGND") + 12, 0x7FFFFFF0u); },
     "(BGND): background 0 record at 2147483632 outside the file"},
    {"EntryOutsideTheFile", [](std::vector<uint8_t>& b) { BgndPatch(b, BgndRecord(b, 0) + 16, 0x7FFFFFF0u); },
     "(BGND): background 0 (tiles) texture page entry at 2147483632 outside the file"},
    {"EntryAtAnOddOffset",
     [](std::vector<uint8_t>& b) { BgndPatch(b, BgndRecord(b, 0) + 16, ReadWord(b, BgndRecord(b, 0) + 16) + 1); },
     "(BGND): background 0 (tiles) texture page entry at odd offset"},
    {"EntryOutsideTPAG", [](std::vector<uint8_t>& b) { BgndPatch(b, BgndRecord(b, 0) + 16, FindChunk(b, "GEN8") + 8); },
     "(BGND): background 0: its texture page entry at"},
    {"FrameTablePastTheFileEnd", [](std::vector<uint8_t>& b) { BgndPatch(b, BgndRecord(b, 0) + 48, 0x40000000u); },
     "(BGND): background 0 (tiles) tile set outside the file"},
    {"FrameTableCountedInSixtyFourBits",
     [](std::vector<uint8_t>& b) {
         // The frame table's length is a product of two counts. With both at 2147483647 the
         // product's low 32 bits are just 1, so a 32-bit count would seem to fit in the file; the
         // full value does not.
         BgndPatch(b, BgndRecord(b, 0) + 44, 0x7FFFFFFFu);
         BgndPatch(b, BgndRecord(b, 0) + 48, 0x7FFFFFFFu);
     },
     "(BGND): background 0 (tiles) tile set outside the file"},
};

class CorruptBackground : public WorldTest, public ::testing::WithParamInterface<CorruptBackgroundCase> { };

TEST_P(CorruptBackground, EndsTheLoadNamingTheBackground)
{
    const CorruptBackgroundCase& c = GetParam();
    BackgroundDesc background = TileSetBackground("tiles");
    // The record needs a real texture page entry, so that the rows which damage the entry's offset
    // start from a good one.
    background.entry = "image";
    std::vector<uint8_t> bytes = BackgroundGame({background}).Build();
    c.corrupt(bytes);
    image = std::make_unique<LoadedImage>(bytes);
    bool ended = false;
    // A load that meets corrupt data does not return false: it ends by throwing LoadEnded, which
    // is caught here so that the message can be checked as well.
    try {
        LoadImage(*image);
    } catch (const LoadEnded&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + c.message), std::string::npos)
        << consoles.error.Text();
}

// Loads the complete sample game in place of a built fragment. It mixes a tile set, an empty slot,
// an image and a first-version record in slots 0 to 3.
TEST_F(Backgrounds, TheSampleGameLoadsItsTileSetPlainImagesAndTilemapRoom)
{
    image = std::make_unique<LoadedImage>(BackgroundsGame());
    ASSERT_TRUE(LoadImage(*image));
    ASSERT_EQ(Background_Count(), 4);
    EXPECT_EQ(Background_Get(0)->tiles.tileCount, 3);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Get(2)->tiles.tileCount, 0);
    EXPECT_EQ(Background_Get(3)->tiles.tileCount, 0) << "a first-version record is a plain image";
    EXPECT_EQ(Background_Find("bg_sky"), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptBackground, ::testing::ValuesIn(kCorruptBackgrounds),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
