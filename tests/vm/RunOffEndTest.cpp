// Code that runs off its end by a branch past its last instruction from
// inside a with, holding on its stack a value the game made at run time,
// once under the with and once inside it: the string's count, or the
// array's copy-on-write count, is back where it was after every run, in a
// called script and in the run's own code, in the fast loop, the debug loop
// and the fast loop without its inline forms.
#include <memory>
#include <string>

#include "tests/vm/VMTestSupport.h"

namespace run_off_end_test {

enum class Loop { Fast, Debug, Generic };
constexpr Loop kLoops[] = {Loop::Fast, Loop::Debug, Loop::Generic};

// The member of self that holds the value.
constexpr int32_t kHeld = 100070;

const char* kRunsOffItsEnd = R"(
    push.v -1 100070
    pushi -1
    pushenv end
body:
    push.v -1 100070
    b past
end:
    popenv body
    popz.v
    exit
past:
)";

class RunOffEndTest : public VMTest {
protected:
    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        RValue_Free(VMTest_Self()->FindOrAllocMember(kHeld));
        RValue_SetUndefined(VMTest_Self()->FindOrAllocMember(kHeld));
        VMTest::TearDown();
    }
};

TEST_F(RunOffEndTest, WhatTheCodeHeldGoesAsItsFrameGoes)
{
    VMTest_SetScripts({VMTest_MakeCode(kRunsOffItsEnd)});
    const std::unique_ptr<CCode> caller(VMTest_MakeCode("call 100000 0\npopz.v\npush.d 0\nconv.d.v\nret.v"));
    const std::unique_ptr<CCode> own(VMTest_MakeCode(kRunsOffItsEnd));
    const struct {
        const char* name;
        Val value;
    } held[] = {
        {"a string", Str(std::string(40, 's').c_str())},
        {"an array", ArrayOf({Real(1)})},
    };
    for (const auto& entry : held) {
        const Val& value = entry.value;
        RValue_Copy(VMTest_Self()->FindOrAllocMember(kHeld), &value.v);
        const auto count = [&] { return value.Kind() == VALUE_STRING ? value.v.str->refCount : value.v.arr->refCount; };
        const int32_t before = count();
        for (const Loop loop : kLoops) {
            g_VMDebugLoop = loop == Loop::Debug;
            g_VMFastPaths = loop != Loop::Generic;
            for (CCode* code : {caller.get(), own.get()}) {
                const std::string where = std::string(entry.name) + (code == own.get() ? ", the run's own code" : "") +
                    ", loop " + std::to_string(int(loop));
                for (int i = 0; i < 1000; ++i) {
                    Val result;
                    VMTest_Run(code, &result.v);
                    ASSERT_EQ(count(), before) << where << ", run " << i;
                }
            }
        }
    }
}

}  // namespace run_off_end_test
