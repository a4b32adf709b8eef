// Line lookup with "#line" directives, the listing format, the call-stack
// builtin, the breakpoint table and the callable test.
#include <string>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_DebugInfo.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "tests/vm/VMTestSupport.h"

namespace {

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
    EXPECT_EQ(Listed("pushi 5"), "05000284                 push.i.i  5\n");
    EXPECT_EQ(Listed("add.i.v"), "0000520c                 add.i.v   \n");
    EXPECT_EQ(Listed("b there\nthere:\nexit"), "010000b6                 b         0x00000004\n");
    EXPECT_EQ(Listed("push.d 1.5"), "000000c0000000000000f83f push.d    1.500000\n");
}

TEST(VMDebugInfoTest, CallStackBuiltinTakesAtMostMaxRecords)
{
    int32_t id = -1;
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

TEST(VMBreakpointTest, OneRecordPerAddressAndAtMost256)
{
    VMBreakpoint_ResetAll();
    static uint32_t words[300];
    for (uint32_t i = 0; i < 300; ++i)
        words[i] = 0x84000000u | i;
    VMBreakpoint_Set(&words[0], 0, nullptr);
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
    g_VMBreakpointsOff = 0;
    VMBreakpoint_Remove(&words[1]);
    VMBreakpoint_ApplyAll();
    EXPECT_EQ(words[1], 0x84000001u);
    VMBreakpoint_RestoreAll();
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
