// Bytecode from the data file: code indexes without a compiled row run
// their CODE entry in the interpreter, with FUNC resolving the calls; a
// malformed entry is refused when it is first prepared and never runs.
#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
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
