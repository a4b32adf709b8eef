// Line lookup with "#line" directives, the listing format, the call-stack
// builtin, the debugger's call stack, the breakpoint table and the callable
// test.
#include <memory>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_DebugInfo.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ByteFields.h"
#include "tests/vm/VMTestSupport.h"

namespace {

// Drives the debugger-facing parts of the VM with small hand-made inputs and compares their output
// exactly. Source lookup works on a table of pc and text-offset pairs, listing on a freshly
// assembled instruction, and the call-stack checks on records pushed by scopes or on bytes that a
// registered builtin writes in the middle of a run, read back in the order they were written. The
// breakpoint test patches words in memory, so its steps build on one another, and it empties the
// global table at both ends.
TEST(VMDebugInfoTest, LinesCountOnFromALineDirective)
{
    static const char source[] = "a\nb\n#line other.lxl 40\nc";
    int32_t pairs[] = {0, 0, 8, 2, 16, 23};
    VMBuffer table(reinterpret_cast<uint8_t*>(pairs), int32_t(sizeof(pairs)), 0, 0);
    struct Case {
        int32_t pc;
        int32_t line;
        const char* text;
    } cases[] = {{4, 1, "a"}, {8, 2, "b"}, {40, 41, "c"}};
    for (const Case& c : cases) {
        const LineEntry* entry = DebugInfo_FindLineEntry(&table, c.pc);
        EXPECT_EQ(DebugInfo_GetLineNumber(entry, source, nullptr), c.line) << c.pc;
        EXPECT_STREQ(DebugInfo_GetSourceLineText(entry, source), c.text) << c.pc;
    }
    char* file = nullptr;
    DebugInfo_GetLineNumber(DebugInfo_FindLineEntry(&table, 16), source, &file);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "other.lxl");
    // The file name is handed to the caller, who frees it with the MemoryManager.
    MemoryManager_Free(file);
    EXPECT_EQ(DebugInfo_FindLineEntry(&table, -1), nullptr);
    EXPECT_EQ(DebugInfo_GetLineNumber(nullptr, source, nullptr), -1);
    EXPECT_STREQ(DebugInfo_GetSourceLineText(nullptr, source), "<unknown source line>");
}

// The part of a listing line after the address and the offset.
std::string Listed(const char* program)
{
    std::unique_ptr<CCode> code(VMTest_MakeCode(program));
    TErrStreamConsole console;
    VM_ListInstruction("test", code->bytecode->code, 0, &console);
    const std::string line = console.Text();
    return line.substr(line.find(" : ") + 3);
}

TEST(VMDebugInfoTest, ListingLines)
{
    // The leading hex shows the instruction's bytes in memory order: push.d 1.5 is its opcode word
    // followed by the eight bytes of the double.
    EXPECT_EQ(Listed("pushi 5"), "05000284                 push.i.i  5\n");
    EXPECT_EQ(Listed("add.i.v"), "0000520c                 add.i.v   \n");
    EXPECT_EQ(Listed("b there\nthere:\nexit"), "010000b6                 b         0x00000004\n");
    EXPECT_EQ(Listed("push.d 1.5"), "000000c0000000000000f83f push.d    1.500000\n");
}

TEST(VMDebugInfoTest, CallStackBuiltinTakesAtMostMaxRecords)
{
    int32_t id = -1;
    // Registered on demand: the function table outlives a test, and adding the rows is needed just
    // when nothing has done so yet.
    if (!Function_Find("debug_get_callstack", &id))
        Function_AddRows(g_MiscDebugRows);
    CallStackScope a("first", 4);
    CallStackScope b("second", -1);
    CallStackScope c("third", 0);
    const Val result = Call("debug_get_callstack", {Real(2)});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_GetLength(result.v.arr), 3);
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(result.v.arr, 0)), "third:1");
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(result.v.arr, 1)), "second");
    EXPECT_EQ(Array_GetItemPtr(result.v.arr, 2)->real, 0.0);
}

// The debugger's call stack as written from the innermost frame, read field by field.
std::string g_StackWritten;

void F_TestWriteStack(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    // Runs inside a builtin so that the script frames are still on the VM's stack when they are
    // written.
    Debug_WriteCallStack(&buffer, g_pCurrentVMState, true);
    g_StackWritten.assign(reinterpret_cast<const char*>(buffer.data), size_t(buffer.cursor));
    RValue_SetUndefined(&result);
}

// A real value of the stack.
double ReadReal(ByteFields& fields)
{
    EXPECT_EQ(fields.U32(), uint32_t(VALUE_REAL));
    return fields.F64();
}

// Skips a reference to self or other that is a struct.
void SkipStructRef(ByteFields& fields)
{
    fields.U32();
    EXPECT_EQ(fields.U32(), uint32_t(VALUE_OBJECT));
    fields.U64();
    fields.S32();
}

// Each script frame of a run gives its caller's code, the caller's pc and
// the caller's own arguments.
TEST_F(VMTest, TheDebuggersCallStackGivesEachCallerItsOwnArguments)
{
    int32_t id = -1;
    if (!Function_Find("test_write_stack", &id))
        Function_Add("test_write_stack", F_TestWriteStack, 0, false);
    // s0(a): s1(8, 9); s1(a, b): the stack written.
    CCode* outerScript = VMTest_MakeCode("push.d 9\nconv.d.v\npush.d 8\nconv.d.v\ncall 100001 2\nret.v", 1);
    CCode* innerScript = VMTest_MakeCode("call test_write_stack 0\nret.v", 2);
    VMTest_SetScripts({outerScript, innerScript});
    std::unique_ptr<CCode> top(VMTest_MakeCode("push.d 7\nconv.d.v\ncall 100000 1\nret.v"));
    Val result;
    VMTest_Run(top.get(), &result.v);
    ByteFields stack{g_StackWritten};
    ASSERT_EQ(stack.U32(), 2u) << "the running frame's arguments";
    EXPECT_EQ(ReadReal(stack), 8.0);
    EXPECT_EQ(ReadReal(stack), 9.0);
    ASSERT_EQ(stack.U32(), 2u) << "two script frames";
    // s1's frame: called by s0's call at byte 32, s0's argument 7.
    EXPECT_EQ(stack.U64(), uint64_t(uintptr_t(outerScript->bytecode->code)));
    // A push.d takes 12 bytes and a conv 4, so two arguments put the call at 32; the saved pc is
    // the one after it, 40. In the same way 16 + 8 = 24 for the run's call.
    EXPECT_EQ(stack.U32(), 40u);
    SkipStructRef(stack);
    SkipStructRef(stack);
    ASSERT_EQ(stack.U32(), 1u);
    EXPECT_EQ(ReadReal(stack), 7.0);
    EXPECT_EQ(stack.U32(), 0u) << "no locals object";
    // s0's frame: called by the run's call at byte 16; the run has no arguments.
    EXPECT_EQ(stack.U64(), uint64_t(uintptr_t(top->bytecode->code)));
    EXPECT_EQ(stack.U32(), 24u);
    SkipStructRef(stack);
    SkipStructRef(stack);
    EXPECT_EQ(stack.U32(), 0u);
    EXPECT_EQ(stack.U32(), 0u);
    // Nothing may follow: a third frame for the run itself would show here.
    EXPECT_TRUE(stack.AtEnd());
}

TEST(VMBreakpointTest, OneRecordPerAddressAndAtMost256)
{
    VMBreakpoint_ResetAll();
    static uint32_t words[300];
    for (uint32_t i = 0; i < 300; ++i)
        words[i] = 0x84000000u | i;
    VMBreakpoint_Set(&words[0], 0, nullptr);
    // Set twice on purpose. With a second record for the same address, the 256 places would end at
    // words[254] and words[255] would keep its instruction.
    VMBreakpoint_Set(&words[0], 0, nullptr);
    for (int i = 1; i < 300; ++i)
        VMBreakpoint_Set(&words[i], 0, nullptr);
    VMBreakpoint_ApplyAll();
    EXPECT_EQ(words[0], 0xFFFF0000u);
    EXPECT_EQ(words[255], 0xFFFF0000u);
    EXPECT_EQ(words[256], 0x84000100u);
    VMBreakpoint_RestoreAll();
    EXPECT_EQ(words[0], 0x84000000u);
    g_VMBreakpointsOff = 1;
    VMBreakpoint_ApplyAll();
    EXPECT_EQ(words[1], 0x84000001u);
    // Cleared before the removal is tested; with it set, ApplyAll leaves the words alone and the
    // next check would prove nothing.
    g_VMBreakpointsOff = 0;
    VMBreakpoint_Remove(&words[1]);
    VMBreakpoint_ApplyAll();
    EXPECT_EQ(words[1], 0x84000001u);
    VMBreakpoint_RestoreAll();
    // words is static and the table global: the records must not outlast the test and patch it
    // during another.
    VMBreakpoint_ClearAll();
}

TEST(VMBreakpointTest, CallableValues)
{
    VMTest_SetScripts({VMTest_MakeCode("exit")});
    CallableTarget target;
    RValue value;
    RValue_SetReal(&value, 100000);
    EXPECT_TRUE(Value_ToCallable(&value, &target));
    EXPECT_EQ(target.script, 0);
    RValue_SetReal(&value, -1);
    EXPECT_FALSE(Value_ToCallable(&value, &target));
    Val text;
    RValue_SetString(&text.v, "0");
    EXPECT_FALSE(Value_ToCallable(&text.v, &target));
    RValue plain;
    plain.obj = VMTest_Self();
    plain.flags = 0;
    plain.kind = VALUE_OBJECT;
    EXPECT_FALSE(Value_ToCallable(&plain, &target));
}

}  // namespace
