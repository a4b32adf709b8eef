// Bytecode from the data file: code indexes without a compiled row run
// their CODE entry in the interpreter, with FUNC resolving the calls; a
// malformed entry is refused when it is first prepared and never runs.
#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tools/vmasm/VMAsmChunks.h"

namespace {

using namespace lxdata;

class BytecodeRun : public ::testing::Test {
protected:
    void SetUp() override { ResetLoaderState(); }
    void TearDown() override { ResetLoaderState(); }
    ConsoleCapture consoles;
};

std::vector<uint8_t> FileWith(const std::vector<std::string>& programs)
{
    VMAsmChunks chunks;
    for (size_t i = 0; i < programs.size(); ++i) {
        std::string error;
        EXPECT_TRUE(VMAsm_AddText(&chunks, "code" + std::to_string(i), programs[i], &error)) << error;
    }
    GameDataFile file = GameWith();
    file.Add("CODE", BuildCode(chunks.code, true));
    file.Add("FUNC", BuildFunctions(chunks.functions));
    return file.Build();
}

TEST_F(BytecodeRun, EntriesWithoutACompiledRowRunAsBytecode)
{
    const std::vector<uint8_t> bytes = FileWith(
        {"push.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall max 2\nret.v", "push.d 7\nconv.d.v\nret.v"});
    LoadedImage image(bytes);
    ASSERT_TRUE(LoadImage(image));
    ASSERT_EQ(Code_EntryCount(), 2);
    RValue self;
    RValue_NewStruct(&self);
    for (const auto& [index, expected] : {std::pair{0, 3.0}, std::pair{1, 7.0}}) {
        CCode code(index, 0);
        ASSERT_NE(code.bytecode, nullptr);
        EXPECT_STREQ(code.name, ("code" + std::to_string(index)).c_str());
        RValue result;
        RValue_SetUndefined(&result);
        Code_Execute(self.obj, self.obj, &code, &result);
        EXPECT_EQ(result.real, expected) << index;
    }
}

// Locals 2 and 4 of a program, added.
const char* kTwoLocals = "push.d 2\nconv.d.v\npop.v.v -7 2\npush.d 5\nconv.d.v\npop.v.v -7 4\n"
                         "push.v -7 2\npush.v -7 4\nadd.v.v\nret.v";

// The words in the old layout's opcodes, which the loader converts back:
// the inverse of its conversion for the opcodes outside the comparisons.
void ToOldOpcodes(std::vector<uint32_t>* words)
{
    for (size_t at = 0; at < words->size(); at += size_t(VM_InstructionLength((*words)[at]) / 4)) {
        uint32_t& word = (*words)[at];
        const uint32_t top = word >> 24;
        const uint32_t slot = top & 0x1F;
        const uint32_t old = slot == 0 ? 0 : slot <= 20 ? slot - 4 : slot + 1;
        word = (((top & 0xE0) | old) << 24) | (word & 0x00FFFFFF);
    }
}

// The locals count the loader gives the program's entry in a layout; a
// new-layout entry carries a count of 6.
int32_t LoadedLocalsCount(bool newLayout)
{
    VMAsmChunks chunks;
    std::string error;
    EXPECT_TRUE(VMAsm_AddText(&chunks, "code0", kTwoLocals, &error, newLayout ? 6 : 0)) << error;
    if (!newLayout)
        ToOldOpcodes(&chunks.code[0].words);
    GameHeaderDesc header;
    header.formatVersion = newLayout ? 17 : 14;
    GameDataFile file = GameWith(header);
    file.Add("CODE", BuildCode(chunks.code, newLayout));
    const std::vector<uint8_t> bytes = file.Build();
    LoadedImage image(bytes);
    EXPECT_TRUE(LoadImage(image));
    CCode code(0, 0);
    EXPECT_NE(code.bytecode, nullptr);
    if (!code.bytecode)
        return -1;
    EXPECT_EQ(code.bytecode->localsCount, code.localsCount);
    RValue self;
    RValue_NewStruct(&self);
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(self.obj, self.obj, &code, &result);
    EXPECT_EQ(result.real, 7.0);
    return code.localsCount;
}

TEST_F(BytecodeRun, AnOldLayoutEntryIsCountedItsLocalsFromItsBytecode)
{
    EXPECT_EQ(LoadedLocalsCount(false), 5);
}

TEST_F(BytecodeRun, ANewLayoutEntryKeepsTheCountItCarries)
{
    EXPECT_EQ(LoadedLocalsCount(true), 6);
}

TEST_F(BytecodeRun, AMalformedEntryIsRefusedAndNeverRuns)
{
    const std::vector<uint8_t> bytes = FileWith({"popz.v\nexit"});
    LoadedImage image(bytes);
    ASSERT_TRUE(LoadImage(image));
    ErrorCapture errors;
    RValue self;
    RValue_NewStruct(&self);
    CCode code(0, 0);
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(self.obj, self.obj, &code, &result);
    EXPECT_EQ(errors.Last(), "Malformed bytecode at offset 0: pops below its frame");
    EXPECT_TRUE(code.bytecode->invalid);
}

// Entry 1's bytecode moved onto entry 0's, with the length given: entries
// over one body share its prepared tables.
std::vector<uint8_t> EntriesOverOneStart(int32_t secondLength)
{
    std::vector<uint8_t> bytes = FileWith(
        {"push.d 7\nconv.d.v\nret.v\npush.d 9\nconv.d.v\nret.v", "push.d 5\nconv.d.v\nret.v"});
    const uint32_t chunk = FindChunk(bytes, "CODE");
    const uint32_t first = ReadWord(bytes, chunk + 12);
    const uint32_t second = ReadWord(bytes, chunk + 16);
    // The new layout's bytecode follows a 20-byte header; byte 12 counts from itself.
    const int32_t offset = int32_t(first + 20) - int32_t(second + 12);
    memcpy(bytes.data() + second + 4, &secondLength, 4);
    memcpy(bytes.data() + second + 12, &offset, 4);
    return bytes;
}

TEST_F(BytecodeRun, EntriesOverOneStartWithOneLengthShareItsBody)
{
    const std::vector<uint8_t> bytes = EntriesOverOneStart(40);
    LoadedImage image(bytes);
    ASSERT_TRUE(LoadImage(image));
    RValue self;
    RValue_NewStruct(&self);
    CCode first(0, 0);
    CCode second(1, 0);
    ASSERT_EQ(first.bytecode->code, second.bytecode->code);
    for (CCode* code : {&first, &second}) {
        RValue result;
        RValue_SetUndefined(&result);
        Code_Execute(self.obj, self.obj, code, &result);
        EXPECT_EQ(result.real, 7.0);
    }
    EXPECT_EQ(first.bytecode->indexMap, second.bytecode->indexMap);
}

// The tables of the first would not reach the second's end, or would run
// the first past its own: the load ends with its message.
TEST(BytecodeRunDeath, EntriesOverOneStartWithTwoLengthsEndTheLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int32_t length : {20, 44}) {
        const std::vector<uint8_t> bytes = EntriesOverOneStart(length);
        EXPECT_EXIT(LoadOrExit(bytes), ::testing::ExitedWithCode(1),
                    "Corrupt game data \\(CODE\\): code entries 0 and 1 start at one byte with different lengths "
                    "\\(40 and " +
                        std::to_string(length) + "\\)")
            << length;
    }
}

}  // namespace
