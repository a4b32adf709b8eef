// Builtins whose rows do not bound what they read: those that take any
// number of arguments, which no call road pads, and one that reads an
// argument past its row's count. Each reads only the slots it was told were
// passed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Function_Families.h"

namespace {

// Rows whose call without arguments is a whole request that changes what
// later tests see (ends the game, makes a buffer, opens a format); none of
// them reads an argument when none is passed.
const std::set<std::string> kChangesState = {"game_end", "vertex_create_buffer", "vertex_format_begin"};

class VariadicArguments : public ::testing::Test {
protected:
    void SetUp() override
    {
        int32_t id;
        if (!Function_Find("vertex_float1", &id))
            InitLXLFunctions();
    }
};

// Calls row with argc values of -4 in a block of exactly that size: a read
// of a slot past them is a heap overflow the sanitizer tree reports. What
// the call reports for the missing arguments is its own affair here.
void CallWithExactly(RFunction* row, int32_t argc)
{
    std::unique_ptr<RValue[]> args(new RValue[size_t(argc)]);
    for (int32_t i = 0; i < argc; ++i)
        RValue_SetReal(&args[i], -4.0);
    RValue result;
    RValue_SetUndefined(&result);
    try {
        Builtin_CallRow(row, result, nullptr, nullptr, argc, args.get());
    } catch (...) {
        // An argument error raised as the runner raises it.
    }
    RValue_Free(&result);
}

// Each is called with none and with one argument.
TEST_F(VariadicArguments, EachReadsOnlyTheArgumentsPassed)
{
    std::set<std::string> called;
    for (int32_t id = 0; id < g_FunctionCount; ++id) {
        RFunction* row = &g_Functions[id];
        if (row->argc != BUILTIN_ANY_ARGUMENTS || kChangesState.contains(row->name))
            continue;
        for (int32_t argc = 0; argc <= 1; ++argc) {
            SCOPED_TRACE(std::string(row->name) + " with " + std::to_string(argc));
            CallWithExactly(row, argc);
        }
        called.insert(row->name);
    }
    for (const char* name : {"script_execute", "script_execute_ext", "min", "choose", "ds_list_add", "vertex_float4",
                             "gpu_set_fog", "time_source_create", "external_define", "audio_play_sound_at"})
        EXPECT_TRUE(called.contains(name)) << name;
}

// instance_position_list's row declares four arguments, x, y, the object
// and the list; the fifth, ordered, is read only when passed.
TEST_F(VariadicArguments, AnArgumentPastTheRowsCountIsReadOnlyWhenPassed)
{
    int32_t id;
    ASSERT_TRUE(Function_Find("instance_position_list", &id));
    ASSERT_EQ(g_Functions[id].argc, 4);
    CallWithExactly(&g_Functions[id], 4);
    CallWithExactly(&g_Functions[id], 5);
}

}  // namespace
