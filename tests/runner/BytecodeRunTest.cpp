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

}  // namespace
