// Code without a locals count (an old-layout entry) counted from the
// locals its bytecode names, and its locals kept in stack slots by that
// count: the same values in each of the three loops as without the count.
#include <memory>
#include <string>

#include "Files/Code/VM/VM_Frame.h"
#include "tests/vm/VMTestSupport.h"

namespace {

int32_t LocalsOf(const std::string& text)
{
    std::unique_ptr<CCode> code(VMTest_MakeCode(text));
    return VM_LocalsUsed(code->bytecode->code, code->bytecode->size);
}

TEST(LocalsCount, OneMoreThanTheHighestLocalTheCodeNames)
{
    EXPECT_EQ(LocalsOf("push.d 1\nconv.d.v\nret.v"), 0);
    EXPECT_EQ(LocalsOf("pushl 3\nret.v"), 4);
    EXPECT_EQ(LocalsOf("push.d 1\nconv.d.v\npop.v.v -7 5\nexit"), 6);
    EXPECT_EQ(LocalsOf("push.i 0\npush.v -7 2 idx\nret.v"), 3);
    // Other scopes' ids are no locals.
    EXPECT_EQ(LocalsOf("push.v -1 9\npush.d 1\nconv.d.v\npop.v.v -5 12\npushl 1\nadd.v.v\nret.v"), 2);
    // Ids past the slots the stack keeps leave the code without a count.
    EXPECT_EQ(LocalsOf("pushl 100001\nret.v"), 0);
    EXPECT_EQ(LocalsOf("pushl 255\nret.v"), 256);
    EXPECT_EQ(LocalsOf("pushl 256\nret.v"), 0);
}

TEST(LocalsCount, ATruncatedLastInstructionIsNotRead)
{
    std::unique_ptr<CCode> code(VMTest_MakeCode("pushl 2\npushl 7\nret.v"));
    // The second pushl's operand cut off.
    EXPECT_EQ(VM_LocalsUsed(code->bytecode->code, 12), 3);
    EXPECT_EQ(VM_LocalsUsed(code->bytecode->code, 3), 0);
}

enum class CountLoop { Fast, Debug, Generic };

// s0(n): fib(n) with its two results kept in locals 1 and 2.
const char* kFibInLocals = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf recurse
    push.v -13 0
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100000 1
    pop.v.v -7 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100000 1
    pop.v.v -7 2
    pushl 1
    pushl 2
    add.v.v
    ret.v
)";

// Locals 1 to 3: a loop adding fib(i) for i below 12, a string among them.
const char* kLoopOverCalls = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
    push.s "fib"
    conv.s.v
    pop.v.v -7 3
loop:
    pushl 2
    push.d 12
    set.d.v 1
    bf done
    pushl 1
    pushl 2
    call 100000 1
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    pushl 3
    call string_length 1
    add.v.v
    ret.v
)";

class LocalsCountRun : public VMTest {
protected:
    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        VMTest::TearDown();
    }

    // The loop's value with every code's locals counted as a loader counts
    // an old-layout entry's, or left without a count.
    std::string Outcome(CountLoop loop, bool counted)
    {
        CCode* fib = VMTest_MakeCode(kFibInLocals, 1);
        std::unique_ptr<CCode> main(VMTest_MakeCode(kLoopOverCalls));
        for (CCode* code : {fib, main.get()}) {
            code->localsCount = counted ? VM_LocalsUsed(code->bytecode->code, code->bytecode->size) : 0;
            code->bytecode->localsCount = code->localsCount;
        }
        EXPECT_EQ(VM_FrameLocalSlots(fib, nullptr), counted ? 3 : 0);
        VMTest_SetScripts({fib});
        g_VMDebugLoop = loop == CountLoop::Debug;
        g_VMFastPaths = loop != CountLoop::Generic;
        Val result;
        const std::string thrown = VMTest_Thrown([&] { VMTest_Run(main.get(), &result.v); });
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        return thrown.empty() ? VMTest_MessageOf(&result.v) : "error " + thrown;
    }
};

TEST_F(LocalsCountRun, LocalsInSlotsByTheCountedLocalsEndAsWithoutACount)
{
    for (const CountLoop loop : {CountLoop::Fast, CountLoop::Debug, CountLoop::Generic}) {
        EXPECT_EQ(Outcome(loop, false), "235");
        EXPECT_EQ(Outcome(loop, true), "235");
    }
}

}  // namespace
