// A writer-made game with every chunk the loader reads itself loads whole:
// what each reader keeps, and what it patched in place.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Table.h"
#include "Files/Language/Language_Manager.h"
#include "Files/Script/Script.h"
#include "Files/Tags/TagManager.h"
#include "Lumbrix/Options.h"
#include "Platform/Support_Various.h"
#include "Window/MessagePump.h"
#include "tests/support/DataFileTestSupport.h"
#include "tools/gamedata/Samples.h"

namespace {

// The loader keeps what it reads in globals, so the state is reset before and after each test.
// Neither a game loaded earlier nor the one loaded here then shows up in another test.
class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override { ResetLoaderState(); }
    void TearDown() override { ResetLoaderState(); }
    ConsoleCapture consoles;
};

// The word after the label's instruction, found through the CODE chunk.
uint32_t BytecodeWord(const LoadedImage& image, uint32_t word)
{
    // Adding 8 steps over the chunk's tag and length to its body. The second word of the body is
    // the offset of the first code entry, and words are counted from 20 bytes into that entry, so
    // word 5 is read at entry + 40.
    const uint32_t code = FindChunk(std::vector<uint8_t>(image.data, image.data + image.size), "CODE") + 8;
    const uint32_t entry = image.Word(code + 4);
    return image.Word(entry + 20 + 4 * word);
}

TEST_F(RoundTrip, ScriptedGameLoadsEveryChunkItCarries)
{
    LoadedImage image(lxdata::ScriptedGame());
    ASSERT_TRUE(LoadImage(image));

    const int32_t scoreId = Variable_FindSlotId("score");
    ASSERT_GE(scoreId, VARIABLE_ID_BASE);
    // Words 1 and 5 must both have been patched to the id of "score", and word 3 to the first
    // script id. The mask keeps the low 27 bits of the id, so the comparison also requires the top
    // five bits of the patched word to be clear.
    EXPECT_EQ(BytecodeWord(image, 1), uint32_t(scoreId) & 0x07FFFFFF);
    EXPECT_EQ(BytecodeWord(image, 5), uint32_t(scoreId) & 0x07FFFFFF);
    EXPECT_EQ(BytecodeWord(image, 3), uint32_t(FUNCTION_ID_SCRIPT_BASE));
    EXPECT_EQ(g_VarGlobalCount, 1);
    ASSERT_EQ(g_CodeLocalsCount, 1);
    EXPECT_STREQ(g_CodeLocals[0].names[0], "i");

    EXPECT_EQ(Script_Find("lxl_Script_main"), 0);
    ASSERT_EQ(g_Chunks.globalInitCount, 1);
    EXPECT_EQ(g_Chunks.globalInit[0], 0);
    EXPECT_EQ(g_Chunks.gameEndCount, 0);
    ASSERT_EQ(g_Chunks.featureCount, 1);
    EXPECT_STREQ(g_Chunks.features[0], "Feature A");
    EXPECT_EQ(g_Chunks.textureCount, 1);
    EXPECT_EQ(Font_Find("fnt_main"), 0);
    EXPECT_EQ(Font_SlotCount(), 2);

    EXPECT_EQ(g_Options.versionMajor, 1);
    EXPECT_EQ(g_Options.versionMinor, 2);
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_EQ(g_Options.constantCount, 2);
    EXPECT_EQ(g_Languages.current, 0);
    EXPECT_STREQ(g_Languages.languages[1].texts[0], "Hallo");
    const char* enemy[] = {"enemy"};
    EXPECT_TRUE(TagManager_HasTags(3, 1, enemy, 1, true));
    EXPECT_STREQ(g_GameHeader.displayName, "Scripted Game");
    // The load left 4 in this global, so it is set to 10 by hand for whatever runs next in the
    // process.
    g_SleepMargin = 10;
}

TEST_F(RoundTrip, ChunksAreLoggedWithTheirSizes)
{
    LoadedImage image(lxdata::MinimalGame());
    ASSERT_TRUE(LoadImage(image));
    EXPECT_NE(consoles.debug.Text().find("Get Header Information\nInitLXLFunctions\n"), std::string::npos);
    EXPECT_NE(consoles.debug.Text().find("LoadGameData()\n"), std::string::npos);
    EXPECT_NE(consoles.debug.Text().find("Process Chunk: GEN8   180  (0.00MB)\n"), std::string::npos);
    EXPECT_NE(consoles.debug.Text().find("Process Chunk: STRG   20  (0.00MB)\n"), std::string::npos);
}

// The fuzz harness's committed seeds are what the writer makes now
// ("sampledata seeds tests/fuzz/corpus/game_data" writes them).
TEST(FuzzSeeds, CommittedCorpusMatchesTheWriter)
{
    const std::filesystem::path corpus = std::filesystem::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus" /
        "game_data";
    // Goes by the writer's list, so a file in the corpus that the writer doesn't make goes
    // unnoticed.
    for (const auto& [name, bytes] : lxdata::FuzzSeeds()) {
        std::ifstream in(corpus / name, std::ios::binary);
        // Stream buffer iterators copy the raw bytes, whitespace included. A missing file reads as
        // an empty vector, so it shows up as a mismatch under its name.
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << name;
    }
}

}  // namespace
