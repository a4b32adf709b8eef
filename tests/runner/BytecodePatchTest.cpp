// VARI, FUNC and CODE: ids written along the reference chains of the
// bytecode, and the opcode conversion of old bytecode.
#include "Files/Code/Code_Function.h"
#include "tests/support/DataFileTestSupport.h"
#include "tools/gamedata/Samples.h"

namespace {

using namespace lxdata;

// The tests assemble small game data files in memory, load them and compare words of the loaded
// image with the ids or opcodes expected there. Labels in the code entry mark the words that
// variable and function entries refer to, and the builder links these into chains that the loader
// follows. The tables the loader fills are process-wide, so they are reset before and after each
// test, and also between the two layouts where one test loads both.
class BytecodePatch : public ::testing::Test {
protected:
    void SetUp() override { ResetLoaderState(); }
    void TearDown() override { ResetLoaderState(); }

    // The loaded word at a label of the file.
    uint32_t WordAt(const std::vector<uint8_t>& bytes, const LoadedImage& image, const char* tag, uint32_t bodyAt)
    {
        return image.Word(FindChunk(bytes, tag) + 8 + bodyAt);
    }
    ConsoleCapture consoles;
};

// Three reads of one variable, the second before the first in the bytecode,
// so that the chain runs forward and back.
std::vector<uint8_t> ChainFile(bool newLayout, uint32_t flagBits)
{
    // Format 17 goes with the new chunk layout and 14 with the old one; the header and the
    // builders must agree.
    GameHeaderDesc header;
    header.formatVersion = newLayout ? 17 : 14;
    // Each reference word starts with only its flag bits. The distance to the next reference is
    // added when the file is built.
    const uint32_t var = flagBits;
    CodeEntryDesc code{
        "lxl_Script_main", {0xC0000000u, var, 0xC0000000u, var, 0xC0000000u, var}, {{0, "r0"}, {2, "r1"}, {4, "r2"}}};
    VariablesDesc variables;
    variables.newLayout = newLayout;
    // Beta's chain starts at word 4, goes back to word 0 and then forward to word 2. Its
    // neighbours have no references, so an id written from the wrong entry would show.
    variables.variables = {{"alpha", -1, 0, {}, {}}, {"beta", -1, 0, {"r2", "r0", "r1"}, {}}, {"gamma", -1, 0, {}, {}}};
    GameDataFile file = GameWith(header);
    file.Add("CODE", BuildCode({code}, newLayout));
    file.Add("VARI", BuildVariables(variables));
    return file.Build();
}

// The distance's sign reaches into the top five bits, which the patch keeps.
TEST_F(BytecodePatch, VariableIdsFollowTheChainAndKeepTheTopFiveBits)
{
    for (const bool newLayout : {true, false}) {
        ResetLoaderState();
        const std::vector<uint8_t> bytes = ChainFile(newLayout, 0xA0000000u);
        LoadedImage image(bytes);
        ASSERT_TRUE(LoadImage(image));
        const int32_t beta = Variable_FindSlotId("beta");
        // Ids start at a base value, so anything below it, such as the -1 of a failed lookup,
        // fails here.
        ASSERT_GE(beta, VARIABLE_ID_BASE);
        EXPECT_NE(beta, Variable_FindSlotId("alpha"));
        // Skips the 8-byte chunk header, two words and the entry's header of 20 bytes in the new
        // layout or 8 in the old: 36 or 24 bytes in total.
        const uint32_t bytecode = FindChunk(bytes, "CODE") + 8 + 4 + 4 + (newLayout ? 20 : 8);
        for (uint32_t word : {1u, 3u, 5u}) {
            const uint32_t before = ReadWord(bytes, bytecode + 4 * word);
            EXPECT_EQ(before & 0xE0000000u, 0xA0000000u);
            // The id replaces the low 27 bits and the rest stays. For a negative distance bits 27
            // and 28 are set as well, so the kept part is 0xB8000000 and not 0xA0000000.
            EXPECT_EQ(image.Word(bytecode + 4 * word), (before & 0xF8000000u) | uint32_t(beta)) << newLayout << word;
        }
    }
}

TEST_F(BytecodePatch, ZeroReferencesPatchNothingAndANullNameEndsTheNewLayout)
{
    GameDataFile file = GameWith();
    file.Add("CODE", BuildCode({{"lxl_Script_main", {0, 0x77u}, {{0, "r0"}}}}, true));
    VariablesDesc variables;
    // The first entry names a reference but claims a count of 0, so the word 0x77 must stay. The
    // empty name ends the list, and the third variable is not registered.
    variables.variables = {{"first", -1, 0, {"r0"}, 0}, {"", -1, 0, {}, {}}, {"third", -1, 0, {}, {}}};
    file.Add("VARI", BuildVariables(variables));
    const std::vector<uint8_t> bytes = file.Build();
    LoadedImage image(bytes);
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(image.Word(FindChunk(bytes, "CODE") + 8 + 8 + 20 + 4), 0x77u);
    // A variable without references still gets its slot.
    EXPECT_GE(Variable_FindSlotId("first"), VARIABLE_ID_BASE);
    EXPECT_EQ(Variable_FindSlotId("third"), -1);
}

TEST_F(BytecodePatch, SmallVariableChunkEmptiesTheTablesAndTheLoadGoesOn)
{
    // Registered before the load, so its absence afterwards shows that the tables were emptied
    // even though the chunk was too small to read.
    Variable_FindOrAllocSlot(nullptr, "earlier");
    GameDataFile file = GameWith();
    ChunkBody small;
    small.Zeros(28);
    file.Add("VARI", std::move(small));
    LoadedImage image(file.Build());
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(Variable_FindSlotId("earlier"), -1);
}

TEST_F(BytecodePatch, CountsBeyondTheEntriesAreBoundedByThem)
{
    GameDataFile file = GameWith();
    VariablesDesc variables;
    // The counts claim far more than the three entries present. Each is limited to 3, including
    // 0xFFFFFFFF, which would be -1 if read as signed.
    variables.globalCount = 0x7FFFFFFF;
    variables.instanceCount = 0xFFFFFFFF;
    variables.maxLocals = 1000000;
    variables.variables = {{"score", -1, 0, {}, {}}, {"lives", -1, 0, {}, {}}, {"health", -1, 0, {}, {}}};
    file.Add("VARI", BuildVariables(variables));
    LoadedImage image(file.Build());
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(g_VarGlobalCount, 3);
    EXPECT_EQ(g_VarInstanceCount, 3);
    EXPECT_EQ(g_VarMaxLocals, 3) << "each call's locals are sized by the entries";
    EXPECT_GE(Variable_FindSlotId("lives"), VARIABLE_ID_BASE);
}

TEST_F(BytecodePatch, FunctionIdsFollowTheChainInBothLayouts)
{
    for (const bool newLayout : {true, false}) {
        ResetLoaderState();
        GameHeaderDesc header;
        header.formatVersion = newLayout ? 17 : 14;
        FunctionsDesc functions;
        functions.newLayout = newLayout;
        functions.functions = {{"lxl_Script_main", {"c1", "c0"}, {}, {}}, {"lxl_Script_main", {}, {}, {}}};
        GameDataFile file = GameWith(header);
        // The script sits at index 1, so the expected id is the base plus 1 and cannot be confused
        // with a default of 0.
        file.Add("SCPT", BuildScripts({{"unused", 0, false}, {"lxl_Script_main", 0, false}}));
        // The call sites are the instruction (old layout) or the argument word (new).
        file.Add("CODE", BuildCode({{"lxl_Script_main", {0, 0, 0, 0}, {{0, "c0"}, {2, "c1"}}}}, newLayout));
        file.Add("FUNC", BuildFunctions(functions));
        const std::vector<uint8_t> bytes = file.Build();
        LoadedImage image(bytes);
        ASSERT_TRUE(LoadImage(image));
        const uint32_t bytecode = FindChunk(bytes, "CODE") + 8 + 8 + (newLayout ? 20 : 8);
        // An old label stands for the instruction, so the id lands in the word after it, 4 bytes
        // on. A new label is the argument word itself, at offset 0.
        const uint32_t argument = newLayout ? 0 : 4;
        EXPECT_EQ(image.Word(bytecode + argument), uint32_t(FUNCTION_ID_SCRIPT_BASE + 1));
        EXPECT_EQ(image.Word(bytecode + 8 + argument), uint32_t(FUNCTION_ID_SCRIPT_BASE + 1));
    }
}

TEST_F(BytecodePatch, OldOpcodesAreConvertedAndArgumentsSkipped)
{
    LoadedImage image(OldBytecodeGame());
    // Copied before the load, which rewrites the opcodes in the image.
    const std::vector<uint8_t> bytes(image.data, image.data + image.size);
    ASSERT_TRUE(LoadImage(image));
    const uint32_t bytecode = FindChunk(bytes, "CODE") + 8 + 8 + 8;
    // 0x13: a comparison of kind 3.
    EXPECT_EQ(image.Word(bytecode), 0x15000300u);
    // An argument of data type 0 is 8 bytes: the words after the push stay as they were.
    EXPECT_EQ(image.Word(bytecode + 4), 0x40000000u);
    EXPECT_EQ(image.Word(bytecode + 12), 0x22222222u);
    // 26 becomes 25.
    EXPECT_EQ(image.Word(bytecode + 20), 0x19000000u);
}

TEST_F(BytecodePatch, NewBytecodeIsNotConverted)
{
    GameDataFile file = GameWith();
    // In old bytecode the top byte 0x13 would be converted to 0x15; here the word must come
    // through unchanged.
    file.Add("CODE", BuildCode({{"lxl_Script_main", {0x13000000u}, {}}}, true));
    const std::vector<uint8_t> bytes = file.Build();
    LoadedImage image(bytes);
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(image.Word(FindChunk(bytes, "CODE") + 8 + 8 + 20), 0x13000000u);
}

}  // namespace
