// The fast loop's inline forms against their twins: each program runs in the
// fast loop, in the debug loop and in the fast loop with the inline forms
// off (every instruction through its handler), and all three must leave the
// same value or raise the same error. The programs reach each inline form
// both with values it takes and with values it leaves to the handler.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/VM/VM_FastOps.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Instance.h"
#include "Files/Script/Script.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/LongText.h"
#include "tests/vm/VMTestSupport.h"

namespace {

// A run's outcome as text: the value's kind and contents, or the error.
std::string FastPath_Describe(const RValue& v)
{
    // Holds the number cases alone; the longest, a %.17g real, takes about two dozen characters
    // after its prefix. String values go through std::string below and may be of any length.
    char text[128];
    switch (RValue_Kind(&v)) {
    case VALUE_REAL:
        // Seventeen significant digits tell any two different doubles apart, so a result that
        // differs between the loops in its last bit gives a different text. The sign of zero and
        // the infinities show as well: -0, inf and -inf have texts of their own, which rows
        // expecting "real -inf" count on.
        snprintf(text, sizeof(text), "real %.17g", v.real);
        return text;
    case VALUE_INT32:
        return "int32 " + std::to_string(v.v32);
    case VALUE_INT64:
        // The kind goes in front so that an integer and a real of the same value do not pass for
        // each other: 7 + 8 kept as int64 gives "int64 15", and a form that added them as doubles
        // would give "real 15".
        return "int64 " + std::to_string(v.v64);
    case VALUE_BOOL:
        // A bool keeps its value in the real member. Printing it, not reducing it to true or
        // false, lets a loop that leaves 5 where another leaves 1 be noticed.
        snprintf(text, sizeof(text), "bool %g", v.real);
        return text;
    case VALUE_STRING:
        // A std::string must not be built from a null pointer, so a string value without text is
        // described as an empty one. The prefix with nothing after it still sets it apart from
        // undefined, which is described as kind 5.
        return "string " + std::string(RValue_Text(&v) ? RValue_Text(&v) : "");
    default:
        // Arrays, structs and undefined are told by the number of their kind and nothing of their
        // contents; a program that wants an array compared has to read its elements into a number
        // or string first. "kind 5" in the table is the undefined result of a run that ends
        // without a ret.
        return "kind " + std::to_string(RValue_Kind(&v));
    }
}

// Selects one of three ways to execute the same bytecode. The enumerators count from 0 and the
// branch-count test uses them as indexes into an array of three, so a new one needs a larger array
// there; the failure messages print the same numbers, loop 0 being Fast, 1 Debug and 2 Generic.
enum class Loop { Fast, Debug, Generic };

// Runs one program text under a chosen loop and reduces what happened to a string, so that a value
// and an error can be compared the same way. The loop is chosen by two global switches:
// g_VMDebugLoop takes the debug loop, and g_VMFastPaths turns the inline forms on. Their resting
// state, outside a run, is false and true.
class FastPathTest : public VMTest {
protected:
    void TearDown() override
    {
        // Two tests set the switches by hand, because they keep one piece of code over several
        // runs, and leave them as the last loop set them; an error that escapes a test has the
        // same effect. Put back here, the next test starts in the fast loop with its forms.
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        VMTest::TearDown();
    }

    // Sets the switches, runs the program inside VMTest_Thrown and sets them back before anything
    // is compared. An empty text from VMTest_Thrown means that the run finished, and then the
    // value is described; otherwise the error's text is returned behind "error ". A string result
    // cannot be mistaken for an error, since it carries the prefix "string ".
    std::string Outcome(const char* program, Loop loop)
    {
        g_VMDebugLoop = loop == Loop::Debug;
        // Debug leaves the forms switched on: the debug loop is picked by the other switch, and
        // Generic alone turns them off, which sends the fast loop through the handlers.
        g_VMFastPaths = loop != Loop::Generic;
        Val result;
        const std::string thrown = VMTest_Thrown([&] { Run(program, &result.v); });
        // Reached after an error too, because VMTest_Thrown has already turned it into text.
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        return thrown.empty() ? FastPath_Describe(result.v) : "error " + thrown;
    }
};

// s0(n): fib(n), its argument read by the argument form.
const char* kFastFib = R"(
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
    push.v -13 0
    push.d 2
    sub.d.v
    call 100000 1
    add.v.v
    ret.v
)";

// s1(x): x * 2 + 1 for any argument the handlers take (a string argument
// leaves the argument form to its handler).
const char* kFastTwice = R"(
    push.v -13 0
    push.d 2
    mul.d.v
    push.d 1
    add.d.v
    ret.v
)";

// s2(x): x.
const char* kFastEcho = "push.v -13 0\nret.v";

// s3(n): 0 when n < 1, else s3(n - 1) + 1, deep enough to grow the stack.
const char* kFastDepth = R"(
    push.v -13 0
    push.d 1
    set.d.v 1
    bf deeper
    push.d 0
    conv.d.v
    ret.v
deeper:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100003 1
    push.d 1
    add.d.v
    ret.v
)";

// s5(): self's member 100012.
const char* kFastSelfMember = "push.v -1 100012\nret.v";

// s6(n): self's member 100012 plus n, kept in the member and returned.
const char* kFastSelfAdd = R"(
    push.v -1 100012
    push.v -13 0
    add.v.v
    pop.v.v -1 100012
    push.v -1 100012
    ret.v
)";

// s7(x, y): x - y, each argument pushed alone.
const char* kFastDifference = "push.v -13 0\npush.v -13 1\nsub.v.v\nret.v";

// s8(n): self's member 100012 plus n, kept in the member, and the member
// plus 0 returned.
const char* kFastSelfAddThen = R"(
    push.v -1 100012
    push.v -13 0
    add.v.v
    pop.v.v -1 100012
    push.v -1 100012
    push.d 0
    add.d.v
    ret.v
)";

// s10(x, y): y when x < 2, else 0.
const char* kFastPick = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf other
    push.v -13 1
    ret.v
other:
    push.d 0
    conv.d.v
    ret.v
)";

// s9(x): s1(x + 1).
const char* kFastTwiceNext = R"(
    push.v -13 0
    push.d 1
    add.d.v
    call 100001 1
    ret.v
)";

// s11(n): fib(n) with the two results kept in its locals 1 and 2.
const char* kFastFibLocals = R"(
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
    call 100011 1
    pop.v.v -7 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100011 1
    pop.v.v -7 2
    pushl 1
    pushl 2
    add.v.v
    ret.v
)";

// s12(a): a kept in local 1, 9 stored at its index 0, and local 1 returned.
const char* kFastStoreFirst = R"(
    push.v -13 0
    pop.v.v -7 1
    push.d 9
    conv.d.v
    push.i 0
    pop.v.v -7 1 idx
    pushl 1
    ret.v
)";

// s13(n): local 1 holds n and local 2 a string; at n < 1 it throws 100,
// else it returns s13(n - 1) + local 1.
const char* kFastThrowDeep = R"(
    push.v -13 0
    pop.v.v -7 1
    push.s "held"
    conv.s.v
    pop.v.v -7 2
    push.v -13 0
    push.d 1
    set.d.v 1
    bf deeper
    push.d 100
    conv.d.v
    call @@throw@@ 1
    popz.v
    push.d 0
    conv.d.v
    ret.v
deeper:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100013 1
    pushl 1
    add.v.v
    ret.v
)";

// s14(n): local 1 holds n * 2; s13(n) is called in a try, and its catch
// returns what was thrown plus local 1 plus n.
const char* kFastCatchOuter = R"(
    push.v -13 0
    push.d 2
    mul.d.v
    pop.v.v -7 1
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    push.v -13 0
    call 100013 1
    popz.v
    call @@try_unhook@@ 0
    popz.v
    push.d 0
    conv.d.v
    ret.v
caught:
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    pushl 1
    add.v.v
    push.v -13 0
    add.v.v
    ret.v
)";

// s15(n): n where n < 3; otherwise a branch to its end, which returns 0.
const char* kFastEndBranch = R"(
    push.v -13 0
    push.d 3
    set.d.v 1
    bf end
    push.v -13 0
    ret.v
end:
)";

// s17(x): 1 + x, the argument added to the variable on top.
const char* kFastOnePlus = "push.d 1\nconv.d.v\npush.v -13 0\nadd.v.v\nret.v";

// s18(a, b): t = a and u = t + b in locals; 1 when u <= a, else u.
const char* kFastArguments = R"(
    push.v -13 0
    pop.v.v -7 1
    pushl 1
    push.v -13 1
    add.v.v
    pop.v.v -7 2
    pushl 2
    push.v -13 0
    set.v.v 2
    bf above
    push.d 1
    conv.d.v
    ret.v
above:
    pushl 2
    ret.v
)";

// s19(a, n): array_resize(a, n), then 1.
const char* kFastResizeArgument = R"(
    push.v -13 1
    push.v -13 0
    call array_resize 2
    popz.v
    push.d 1
    conv.d.v
    ret.v
)";

// The code of a program that starts at its end: the words before it never run.
CCode* WithEntryAtEnd(CCode* code)
{
    // With the entry at the size of the code, a run begins where the code ends, as if the program
    // were empty. Script 16 is made this way from a program that returns 7: the row that adds up
    // its results five times expects 3, the sum 0 + 1 + 2 from script 15, and would show 38 if the
    // 7 were returned each time.
    code->bytecode->entry = code->bytecode->size;
    return code;
}

// Stores into self's member id a method over a script, bound to self when
// asked, with a "length" when length is not negative.
void SetSelfMethod(int32_t id, int32_t script, bool bound, double length)
{
    // The function of a method is given as a script number, 100000 plus the index, the same number
    // a call instruction carries: script 1 is 100001.
    RValue number;
    RValue_SetReal(&number, 100000 + script);
    RValue method;
    // Initialised first, because Method_Create fills an existing value instead of returning one.
    RValue_SetUndefined(&method);
    // A null self makes an unbound method, which runs on whatever struct it is called on. A bound
    // one keeps the fixture's self, and the forms for method calls leave it to the handler.
    Method_Create(method, &number, bound ? VMTest_Self() : nullptr);
    // A negative length adds no "length" member at all, the state the inline method call works
    // with. With one, as in member 100022, the call goes to the handler, which fills up the
    // arguments to that number: one argument given and a length of 3 make three.
    if (length >= 0)
        method.obj->AddReal("length", length, 0);
    // The cell of self's member is fetched by its id and written over, so calling the helper again
    // for the same id replaces the method instead of adding a second one.
    RValue* cell = VMTest_Self()->GetSlot(id);
    // Assigned before the free: the local value has to be intact while the cell takes it over, and
    // the free then gives up the local's hold. In the other order the cell would receive a dead
    // value.
    RValue_Assign(cell, &method);
    RValue_Free(&method);
}

// (id, value) -> undefined, the global id set to the value.
void F_TestSetGlobal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // args[0] is the last value pushed, so a program pushes the value first and the id second. The
    // write goes round the VM's own store instructions, which is the point: the row with global
    // 100030 reads 2, lets this builtin store 5, and reads twice more, 2 + 5 + 5 = 12. A read that
    // kept the old value would bring the sum down to 6.
    Variable_SetGlobal(Arg_GetInt32(args, 0), ARRAY_INDEX_NO_INDEX, &args[1]);
    RValue_SetUndefined(&result);
}

// The code of a program whose locals 0 to count - 1 live in its frame's slots.
CCode* WithLocalSlots(CCode* code, int32_t count)
{
    // count has to exceed the highest local id the program uses, as slots are numbered from 0:
    // scripts 11 and 13 use ids 1 and 2 and get 3, scripts 12 and 14 use id 1 and get 2. Code made
    // without this helper keeps its locals in a locals object made on first use, so the same
    // program can be tested in both layouts.
    code->localsCount = count;
    return code;
}

// Scripts 0 to 19 of the table's programs, and the methods on self: 100020
// over s1, 100021 the same bound to self, 100022 with a length of 3, 100023
// over s5, 100024 over s6, 100025 over s8, 100026 over s12.
void SetTableScripts()
{
    // The function table outlives a single test, and four of the tests call this helper, so the
    // builtin is added when the first of them runs and found afterwards.
    int32_t id;
    if (!Function_Find("test_set_global", &id))
        Function_Add("test_set_global", F_TestSetGlobal, 2, false);
    // The position in the list is the script's number, and the programs call it as 100000 plus
    // that position. The numbers are written out in the texts, so a new script goes at the end;
    // one put in the middle would shift those behind it, recursive scripts such as 3, 11 and 13
    // among them, and break the rows that call them. The second argument of VMTest_MakeCode
    // matches the number of parameters: 2 for scripts 7, 10, 18 and 19.
    VMTest_SetScripts({VMTest_MakeCode(kFastFib, 1),
                       VMTest_MakeCode(kFastTwice, 1),
                       VMTest_MakeCode(kFastEcho, 1),
                       VMTest_MakeCode(kFastDepth, 1),
                       VMTest_MakeCode("push.d 5\npopz.d", 0),
                       VMTest_MakeCode(kFastSelfMember, 0),
                       VMTest_MakeCode(kFastSelfAdd, 1),
                       VMTest_MakeCode(kFastDifference, 2),
                       VMTest_MakeCode(kFastSelfAddThen, 1),
                       VMTest_MakeCode(kFastTwiceNext, 1),
                       VMTest_MakeCode(kFastPick, 2),
                       WithLocalSlots(VMTest_MakeCode(kFastFibLocals, 1), 3),
                       WithLocalSlots(VMTest_MakeCode(kFastStoreFirst, 1), 2),
                       WithLocalSlots(VMTest_MakeCode(kFastThrowDeep, 1), 3),
                       WithLocalSlots(VMTest_MakeCode(kFastCatchOuter, 1), 2),
                       VMTest_MakeCode(kFastEndBranch, 1),
                       WithEntryAtEnd(VMTest_MakeCode("push.d 7\nconv.d.v\nret.v", 0)),
                       VMTest_MakeCode(kFastOnePlus, 1),
                       VMTest_MakeCode(kFastArguments, 2),
                       VMTest_MakeCode(kFastResizeArgument, 2)});
    // Member 100020, the plain unbound method over script 1, serves the rows that call x * 2 + 1
    // on a struct: 20 gives 41. Another row copies it into a member of a struct and calls it 300
    // times from there, the last call with 299 giving 599.
    SetSelfMethod(100020, 1, false, -1);
    // The same script bound to self: the call still gives 41 for 20, but by way of the handler.
    SetSelfMethod(100021, 1, true, -1);
    // The length of 3 is more than the script's single parameter. Script 1 reads argument 0 alone,
    // so the padding does not change its result and 20 gives 41 once more.
    SetSelfMethod(100022, 1, false, 3);
    // Script 5 reads a member of its self. The row calls it on a struct whose member 100012 is 9
    // and adds the member read directly: 9 + 9 = 18, which fails if the caller's self stays in
    // force during the method, or if the caller loses its local 1 that holds the struct.
    SetSelfMethod(100023, 5, false, -1);
    // Script 6 adds its argument into the member and returns it. From 4, calls with 3 and 5 make 7
    // and then 12; the second call shows that the first one's store reached the struct.
    SetSelfMethod(100024, 6, false, -1);
    // Script 8 does the same and returns the member plus 0, so the load after the store is
    // followed by another operation. From 4 and 3 it returns 7, and adding the member gives 14.
    SetSelfMethod(100025, 8, false, -1);
    // Script 12 stores 9 at index 0 of an array it was passed, after keeping the array in a local.
    // The array is still held by the caller, so the store has to work on a copy: the row computes
    // 9 * 10 + 7 = 97, where the 7 is the caller's untouched element. Written in place it would be
    // 99.
    SetSelfMethod(100026, 12, false, -1);
}

// Locals 1 (the text), 2 (a position), 3 (the total), 4 (a step) and 5 (a
// weight): an ASCII text read forwards, then a text of wide characters read
// forwards, backwards and at scattered positions, past both ends too; each
// character's code, times the weight, which grows by one a read, adds to the
// total.
std::string IndexingProgram()
{
    // total += ord(string_char_at(text, position)) * weight; weight += 1.
    const std::string read = R"(
        pushl 2
        pushl 1
        call string_char_at 2
        call ord 1
        pushl 5
        mul.v.v
        pushl 3
        add.v.v
        pop.v.v -7 3
        pushl 5
        push.d 1
        add.d.v
        pop.v.v -7 5
)";
    // In all 53 reads: positions 0 to 12 of the 11-character ASCII text, 0 to 9 and back again
    // over the eight wide characters, then 20 at (7 * i + 3) mod 11, which runs 3, 10, 6, 2, 9 and
    // so on. Positions count from 1; position 0 reads the first character, and one past the end
    // adds 0. The growing weight makes the total depend on the order of the reads, so two
    // characters swapped by a wrong step between positions change it. The whole comes to 21833666.
    return R"(
        push.s "plain ASCII"
        conv.s.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 3
        push.d 1
        conv.d.v
        pop.v.v -7 5
        push.d 0
        conv.d.v
        pop.v.v -7 2
    ascii:
        pushl 2
        push.d 13
        set.d.v 1
        bf wide
)" + read +
        R"(        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b ascii
    wide:
        push.s ")"
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xC3\x9F\xE6\x9D\xB1x"
        R"("
        conv.s.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
    forward:
        pushl 2
        push.d 10
        set.d.v 1
        bf backwardFrom
)" + read +
        R"(        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b forward
    backwardFrom:
        push.d 9
        conv.d.v
        pop.v.v -7 2
    backward:
        pushl 2
        push.d 0
        set.d.v 5
        bf randomFrom
)" + read +
        R"(        pushl 2
        push.d 1
        sub.d.v
        pop.v.v -7 2
        b backward
    randomFrom:
        push.d 0
        conv.d.v
        pop.v.v -7 4
    random:
        pushl 4
        push.d 20
        set.d.v 1
        bf done
        pushl 4
        push.d 7
        mul.d.v
        push.d 3
        add.d.v
        push.d 11
        mod.d.v
        pop.v.v -7 2
)" + read +
        R"(        pushl 4
        push.d 1
        add.d.v
        pop.v.v -7 4
        b random
    done:
        pushl 3
        ret.v
    )";
}

// Defined above the table on purpose. Objects of one source file are initialised in the order they
// stand, and a row of kCases takes this string's c_str(): below the table, the pointer would be
// taken from a string not yet built. It stays valid because the string is const and lives as long
// as the program.
const std::string kIndexingProgram = IndexingProgram();

struct TwinCase {
    // Printed with a failure, and used as a key by the test of failed stores while instances are
    // read-only, which looks up one row by this exact text; renaming that row breaks the lookup.
    const char* name;
    // Assembly text, run as the outermost code of a run with no arguments and the fixture's self.
    // Scripts, methods and test_set_global that it names have to be set up by SetTableScripts
    // first.
    const char* program;
    // In the form FastPath_Describe and Outcome produce, kind first: "real 41", "string ab", "kind
    // 5" or "error " with the full message.
    const char* expected;
};

// Many rows fold several checks into one number, a decimal place for each, so a wrong digit names
// the step. The row on appends from another owner returns 23204: element 1 is 2 (20000), element 2
// is 3 (3000), the first local's array still has length 2 (200) and the second's has 4. Three
// tests walk the table, for outcomes, branch counts and the forms it binds, so a new inline form
// needs a row here or a program in the coverage test. No row may store into self's member 100016,
// which one row expects unset.
const TwinCase kCases[] = {
    {"a loop over locals past the slot array, 5000 times", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 100001
        push.d 0
        conv.d.v
        pop.v.v -7 100002
    loop:
        pushl 100002
        push.d 5000
        set.d.v 1
        bf done
        pushl 100001
        pushl 100002
        add.v.v
        pop.v.v -7 100001
        pushl 100002
        push.d 1
        add.d.v
        pop.v.v -7 100002
        b loop
    done:
        pushl 100001
        ret.v
    )",
     "real 12497500"},
    {"the same loop on locals of the slot array, 50000 times", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 50000
        set.d.v 1
        bf done
        pushl 1
        pushl 2
        add.v.v
        pop.v.v -7 1
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        pushl 1
        ret.v
    )",
     "real 1249975000"},
    {"a local times a constant stored into another, then read", R"(
        push.d 2
        conv.d.v
        pop.v.v -7 1
        pushl 1
        push.d 3
        mul.d.v
        pop.v.v -7 2
        pushl 2
        ret.v
    )",
     "real 6"},
    {"a string local plus a constant is left to the handlers", R"(
        push.s "a"
        conv.s.v
        pop.v.v -7 1
        pushl 1
        push.d 3
        add.d.v
        pop.v.v -7 2
        pushl 2
        ret.v
    )",
     "error DoAdd :: Execution Error"},
    {"string locals loaded and stored", R"(
        push.s "a"
        conv.s.v
        pop.v.v -7 100001
        pushl 100001
        push.s "b"
        conv.s.v
        add.v.v
        pop.v.v -7 100001
        pushl 100001
        ret.v
    )",
     "string ab"},
    {"builtin string results joined: a shared one copies, a fresh one appends in place", R"(
        push.d 65
        conv.d.v
        call chr 1
        pop.v.v -7 1
        pushl 1
        push.s "b"
        conv.s.v
        add.v.v
        pop.v.v -7 2
        push.d 66
        conv.d.v
        call chr 1
        pushl 2
        add.v.v
        pushl 1
        add.v.v
        ret.v
    )",
     "string BAbA"},
    {"a real stored over a string local", R"(
        push.s "a"
        conv.s.v
        pop.v.v -7 100001
        push.d 3
        conv.d.v
        pop.v.v -7 100001
        pushl 100001
        ret.v
    )",
     "real 3"},
    {"a struct in a local, loaded twice and compared", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        pushl 1
        pushl 1
        set.v.v 3
        ret.b
    )",
     "bool 1"},
    {"structs stored over a string local, over a struct local and twice into self", R"(
        push.s "a"
        conv.s.v
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 4
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        pop.v.v -1 100017
        pushl 1
        pop.v.v -1 100017
        push.s "b"
        conv.s.v
        pop.v.v -7 1
        push.v -1 100017
        push.v -9 100012
        ret.v
    )",
     "real 4"},
    {"a store over an array local is left to the handler", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        pop.v.v -7 1
        pushl 1
        ret.v
    )",
     "real 5"},
    {"int64 variables are added by the handler", "push.l 7\nconv.l.v\npush.l 8\nconv.l.v\nadd.v.v\nret.v", "int64 15"},
    {"a real and an int32 variable", "push.d 1.5\nconv.d.v\npush.i 2\nconv.i.v\nsub.v.v\nret.v", "real -0.5"},
    {"a double below a variable", "push.d 10\npush.d 4\nconv.d.v\nsub.v.d\nret.v", "real 6"},
    {"a double on top of a variable", "push.d 10\nconv.d.v\npush.d 4\nmul.d.v\nret.v", "real 40"},
    {"a string variable plus a double", "push.s \"2\"\nconv.s.v\npush.d 3\nadd.d.v\nret.v",
     "error DoAdd :: Execution Error"},
    {"undefined plus a double", "pop.v.u -12 100001\npushl 100001\npush.d 1\nadd.d.v\nret.v",
     "error DoAdd :2: undefined value"},
    // An id no name has: the names of ids in use depend on the order tests ran in.
    {"a set local and an unset one pushed together", "pop.v.u -12 100001\npushl 100001\npushl 199999\nadd.v.v\nret.v",
     "error local variable <unknown variable>(199999) not set before reading it."},
    {"reading an unset local", "pushl 199999\nret.v",
     "error local variable <unknown variable>(199999) not set before reading it."},
    {"set 1 on two variables", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v 1\nret.b", "bool 1"},
    {"set 2 with a double on top", "push.d 2\nconv.d.v\npush.d 2\nset.d.v 2\nret.b", "bool 1"},
    {"set 3 within the epsilon, a double below", "push.d 2\npush.d 2.000001\nconv.d.v\nset.v.d 3\nret.b", "bool 1"},
    {"set 3 beyond the epsilon", "push.d 2\npush.d 2.1\nconv.d.v\nset.v.d 3\nret.b", "bool 0"},
    {"set 4 on two variables", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v 4\nret.b", "bool 1"},
    {"set 5 with a double on top", "push.d 1\nconv.d.v\npush.d 2\nset.d.v 5\nret.b", "bool 0"},
    {"set 6 with a double on top", "push.d 3\nconv.d.v\npush.d 2\nset.d.v 6\nret.b", "bool 1"},
    {"a NaN difference is settled by the handler", R"(
        push.d 0
        push.d 0
        div.d.d
        conv.d.v
        push.d 1
        set.d.v 4
        ret.b
    )",
     "bool 0"},
    {"infinities compare equal through the handler", R"(
        push.d 1
        push.d 0
        div.d.d
        conv.d.v
        push.d 1
        push.d 0
        div.d.d
        set.d.v 3
        ret.b
    )",
     "bool 1"},
    {"a string compared with a real", "push.s \"5\"\nconv.s.v\npush.d 5\nset.d.v 3\nret.b", "bool 1"},
    {"bt and bf on int32 constants", R"(
        push.i 0
        bt wrong
        pushi 1
        bf wrong
        push.d 1
        conv.d.v
        ret.v
    wrong:
        push.d 0
        conv.d.v
        ret.v
    )",
     "real 1"},
    {"popz of a real and of a string", R"(
        push.d 1
        conv.d.v
        popz.v
        push.s "x"
        conv.s.v
        popz.v
        push.b 1
        ret.b
    )",
     "bool 1"},
    {"argument reads in recursive calls", "push.d 15\nconv.d.v\ncall 100000 1\nret.v", "real 610"},
    {"a real argument", "push.d 20\nconv.d.v\ncall 100001 1\nret.v", "real 41"},
    {"a string argument is left to the handler", "push.s \"4\"\nconv.s.v\ncall 100002 1\nret.v", "string 4"},
    {"a string argument compared and returned by the handlers", "push.s \"1\"\nconv.s.v\ncall 100000 1\nret.v",
     "string 1"},
    {"a string argument multiplied by the handlers", "push.s \"4\"\nconv.s.v\ncall 100001 1\nret.v",
     "error DoMul :: Execution Error"},
    {"a missing argument is undefined", "call 100001 0\nret.v", "error undefined value"},
    {"one call site run 300 times in a loop", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 300
        set.d.v 1
        bf done
        pushl 1
        pushl 2
        call 100001 1
        add.v.v
        pop.v.v -7 1
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        pushl 1
        ret.v
    )",
     "real 90000"},
    {"recursion that grows the stack", "push.d 3000\nconv.d.v\ncall 100003 1\nret.v", "real 3000"},
    {"a script that runs off its end returns 0", "call 100004 0\npush.d 1\nadd.d.v\nret.v", "real 1"},
    {"called scripts that branch to their end or start there return 0, and their caller goes on", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 5
        set.d.v 1
        bf done
        pushl 1
        pushl 2
        call 100015 1
        add.v.v
        call 100016 0
        add.v.v
        pop.v.v -7 1
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        pushl 1
        ret.v
    )",
     "real 3"},
    {"a call as the code's last instruction, after which the run ends undefined", "push.d 2\nconv.d.v\ncall 100015 1",
     "kind 5"},
    {"branches forward, back and to the code's end (which leaves undefined), from plain and joined forms", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 5
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 1
        push.d 1
        add.d.v
        pop.v.v -7 1
        b test
    back:
        b loop
    test:
        pushl 1
        pushl 2
        set.v.v 1
        bt back
        pushl 1
        pushl 1
        push.d 5
        set.d.v 3
        bt end
        push.d 99
        conv.d.v
        ret.v
    end:
    )",
     "kind 5"},
    {"a method called on a struct", R"(
        push.d 20
        conv.d.v
        call @@NewObject@@ 0
        push.v -1 100020
        callv 1
        ret.v
    )",
     "real 41"},
    {"a method runs with the struct it is called on as self, and the caller's locals stay", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 9
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -1 100023
        callv 0
        pushl 1
        push.v -9 100012
        add.v.v
        ret.v
    )",
     "real 18"},
    {"a method bound to self is left to the handler", R"(
        push.d 20
        conv.d.v
        call @@NewObject@@ 0
        push.v -1 100021
        callv 1
        ret.v
    )",
     "real 41"},
    {"a method with a length is left to the handler, which pads the arguments", R"(
        push.d 20
        conv.d.v
        call @@NewObject@@ 0
        push.v -1 100022
        callv 1
        ret.v
    )",
     "real 41"},
    {"a method called on a number is left to the handler", R"(
        push.d 20
        conv.d.v
        push.d 5
        conv.d.v
        push.v -1 100020
        callv 1
        ret.v
    )",
     "real 41"},
    {"a script number as the function is left to the handler", R"(
        push.d 20
        conv.d.v
        call @@NewObject@@ 0
        push.d 100001
        conv.d.v
        callv 1
        ret.v
    )",
     "real 41"},
    {"a method called without its argument", R"(
        call @@NewObject@@ 0
        push.v -1 100020
        callv 0
        ret.v
    )",
     "error undefined value"},
    {"a method adds its argument into a real member of its self, twice", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 4
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.d 3
        conv.d.v
        pushl 1
        push.v -1 100024
        callv 1
        popz.v
        push.d 5
        conv.d.v
        pushl 1
        push.v -1 100024
        callv 1
        ret.v
    )",
     "real 12"},
    {"a string member and a string argument are added by the handlers", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.s "a"
        conv.s.v
        pushl 1
        pop.v.v -9 100012
        push.s "b"
        conv.s.v
        pushl 1
        push.v -1 100024
        callv 1
        ret.v
    )",
     "string ab"},
    {"a real member and a string argument are left to the handlers", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 4
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.s "b"
        conv.s.v
        pushl 1
        push.v -1 100024
        callv 1
        ret.v
    )",
     "error unable to convert string \"b\" to float"},
    {"call results dropped at once, a string among them", R"(
        push.d 2
        conv.d.v
        call 100001 1
        popz.v
        push.s "x"
        conv.s.v
        call 100002 1
        popz.v
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.s "s"
        conv.s.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -1 100023
        callv 0
        popz.v
        push.d 3
        conv.d.v
        call 100002 1
        ret.v
    )",
     "real 3"},
    {"a method adds its argument into a real member and returns the member plus 0", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 4
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.d 3
        conv.d.v
        pushl 1
        push.v -1 100025
        callv 1
        pushl 1
        push.v -9 100012
        add.v.v
        ret.v
    )",
     "real 14"},
    {"a method read from a local's struct and called on it, 300 times", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.v -1 100020
        pushl 1
        pop.v.v -9 100018
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 300
        set.d.v 1
        bf done
        pushl 2
        pushl 1
        pushl 1
        push.v -9 100018
        callv 1
        pop.v.v -7 3
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        pushl 3
        ret.v
    )",
     "real 599"},
    {"a script number read from a local's struct is called by the handler", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 100001
        conv.d.v
        pushl 1
        pop.v.v -9 100018
        push.d 20
        conv.d.v
        pushl 1
        pushl 1
        push.v -9 100018
        callv 1
        ret.v
    )",
     "real 41"},
    {"the second argument returned after a test on the first, or 0", R"(
        push.d 5
        conv.d.v
        push.d 1
        conv.d.v
        call 100010 2
        push.s "s"
        conv.s.v
        push.d 3
        conv.d.v
        call 100010 2
        add.v.v
        ret.v
    )",
     "real 5"},
    {"a string second argument returned after a test on the first", R"(
        push.s "s"
        conv.s.v
        push.d 1
        conv.d.v
        call 100010 2
        ret.v
    )",
     "string s"},
    {"an argument plus one passed on in a call", "push.d 20\nconv.d.v\ncall 100009 1\nret.v", "real 43"},
    {"a string argument plus one is left to the handlers before the call", R"(
        push.s "4"
        conv.s.v
        call 100009 1
        ret.v
    )",
     "error DoAdd :: Execution Error"},
    {"a difference of two arguments returned", "push.d 9\nconv.d.v\npush.d 4\nconv.d.v\ncall 100007 2\nret.v",
     "real -5"},
    {"conv.v.i truncates reals towards zero", R"(
        push.d 3.7
        conv.d.v
        conv.v.i
        push.d -2.7
        conv.d.v
        conv.v.i
        add.i.i
        conv.i.v
        ret.v
    )",
     "real 1"},
    {"conv.v.i leaves large reals and strings to the handler", R"(
        push.d 3000000000.5
        conv.d.v
        conv.v.i
        push.s "12"
        conv.s.v
        conv.v.i
        add.i.i
        conv.i.v
        ret.v
    )",
     "real -1294967284"},
    // Reals past the int64 range and NaN take INT64_MIN in bitwise operators.
    {"and, or and xor of reals past the int64 range and of NaN", R"(
        push.d 1e300
        push.d -1
        and.d.d
        push.d 0
        push.d 0
        div.d.d
        push.d 1
        or.d.d
        add.d.d
        push.d -1e19
        conv.d.v
        push.d 5
        conv.d.v
        xor.v.v
        add.v.d
        ret.v
    )",
     "real -2.7670116110564327e+19"},
    {"not of reals past the int64 range and of NaN, as doubles and as a variable", R"(
        push.d 1e300
        not.d
        push.d -1e300
        conv.d.v
        not.v
        add.v.d
        push.d 0
        push.d 0
        div.d.d
        not.d
        add.d.v
        ret.v
    )",
     "real 2.7670116110564327e+19"},
    {"a real past the int64 range shifted right, its bits read unsigned", "push.d 1e300\npush.d 1\nshr.d.d\nret.d",
     "real 1.3835058055282164e+19"},
    {"shift counts past the int64 range and NaN shift by 0", R"(
        push.d 3
        push.d -1e300
        shl.d.d
        push.d 0
        push.d 0
        div.d.d
        shl.d.d
        ret.d
    )",
     "real 3"},
    {"one member read, method read and update meet structs of two shapes, each growing between", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 1
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.d 2
        conv.d.v
        pushl 1
        pop.v.v -9 100013
        call @@NewObject@@ 0
        pop.v.v -7 2
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100014
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100015
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100016
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100017
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100018
        push.d 0
        conv.d.v
        pushl 2
        pop.v.v -9 100019
        push.d 10
        conv.d.v
        pushl 2
        pop.v.v -9 100013
        push.d 100
        conv.d.v
        pushl 2
        pop.v.v -9 100012
        push.d 0
        conv.d.v
        pop.v.v -7 3
        push.d 0
        conv.d.v
        pop.v.v -7 4
    loop:
        pushl 4
        push.d 6
        set.d.v 1
        bf done
        pushl 3
        pushl 1
        push.v -9 100013
        add.v.v
        pushl 1
        push.v -1 100023
        callv 0
        add.v.v
        pop.v.v -7 3
        push.d 1
        conv.d.v
        pushl 1
        push.v -1 100024
        callv 1
        popz.v
        pushl 4
        pushl 1
        pop.v.v -9 100030
        pushl 4
        pushl 1
        pop.v.v -9 100031
        pushl 4
        pushl 1
        pop.v.v -9 100032
        pushl 4
        pushl 1
        pop.v.v -9 100033
        pushl 1
        pop.v.v -7 5
        pushl 2
        pop.v.v -7 1
        pushl 5
        pop.v.v -7 2
        pushl 4
        push.d 1
        add.d.v
        pop.v.v -7 4
        b loop
    done:
        pushl 3
        ret.v
    )",
     "real 345"},
    {"members of a struct on top read twice", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 3
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -9 100012
        pushl 1
        push.v -9 100012
        add.v.v
        ret.v
    )",
     "real 6"},
    {"a string member read from a struct on top", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.s "ab"
        conv.s.v
        pushl 1
        pop.v.v -9 100013
        pushl 1
        push.v -9 100013
        pushl 1
        push.v -9 100013
        add.v.v
        ret.v
    )",
     "string abab"},
    {"a member of a member, the inner struct read from the stack", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 2
        push.d 6
        conv.d.v
        pushl 2
        pop.v.v -9 100013
        pushl 2
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -9 100012
        push.v -9 100013
        ret.v
    )",
     "real 6"},
    {"members made on a struct on top, stored over with a string, a struct and a real", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 2
        push.d 4
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.s "s"
        conv.s.v
        pushl 1
        pop.v.v -9 100012
        pushl 2
        pushl 1
        pop.v.v -9 100012
        push.d 5
        conv.d.v
        pushl 1
        pop.v.v -9 100013
        pushl 1
        push.v -9 100013
        pushl 1
        push.v -9 100012
        pop.v.v -7 3
        push.d 1
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -9 100012
        add.v.v
        ret.v
    )",
     "real 6"},
    {"a member holding an array is stored over by the handler", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        pushl 1
        pop.v.v -9 100012
        push.d 2
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.v -9 100012
        ret.v
    )",
     "real 2"},
    {"a member stored on a real on top is left to the handler", R"(
        push.d 1
        conv.d.v
        push.d 2
        conv.d.v
        pop.v.v -9 100012
        push.d 3
        ret.d
    )",
     "error Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?"},
    {"a member of a real local is left to the handler", R"(
        push.d 2
        conv.d.v
        pop.v.v -7 1
        pushl 1
        push.v -9 100012
        ret.v
    )",
     "error Unable to find instance for object index 2"},
    {"a member the struct lacks is left to the handler", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        pushl 1
        push.v -9 100012
        ret.v
    )",
     "error Push :: Execution Error - Variable Get -9.<unknown variable>(100012, -2147483648)"},
    {"a member of a real on top is left to the handler", R"(
        push.d 2
        conv.d.v
        push.v -9 100012
        ret.v
    )",
     "error Unable to find instance for object index 2"},
    {"self's members stored over and read", R"(
        push.d 5
        conv.d.v
        pop.v.v -1 100014
        push.v -1 100014
        push.d 1
        add.d.v
        pop.v.v -1 100014
        push.s "z"
        conv.s.v
        pop.v.v -1 100015
        push.v -1 100015
        pop.v.v -1 100015
        push.v -1 100015
        push.v -1 100014
        conv.v.s
        add.s.v
        ret.v
    )",
     "string z6"},
    {"a local struct's member combined into locals: a real, over a string, a string member, over the struct", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 3
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.s "y"
        conv.s.v
        pushl 1
        pop.v.v -9 100013
        push.d 10
        conv.d.v
        pushl 1
        push.v -9 100012
        add.v.v
        pop.v.v -7 2
        push.s "a"
        conv.s.v
        pop.v.v -7 3
        pushl 2
        pushl 1
        push.v -9 100012
        mul.v.v
        pop.v.v -7 3
        push.s "x"
        conv.s.v
        pushl 1
        push.v -9 100013
        add.v.v
        pop.v.v -7 4
        pushl 3
        pushl 1
        push.v -9 100012
        sub.v.v
        pop.v.v -7 1
        pushl 4
        pushl 1
        conv.v.s
        add.s.v
        ret.v
    )",
     "string xy36"},
    {"a local and a local struct's member combined: reals, and a string local", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 3
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.s "y"
        conv.s.v
        pushl 1
        pop.v.v -9 100013
        push.d 10
        conv.d.v
        pop.v.v -7 2
        push.s "x"
        conv.s.v
        pop.v.v -7 3
        pushl 3
        pushl 1
        push.v -9 100013
        add.v.v
        pop.v.v -7 4
        pushl 2
        pushl 1
        push.v -9 100012
        sub.v.v
        pop.v.v -7 5
        pushl 4
        pushl 5
        conv.v.s
        add.s.v
        ret.v
    )",
     "string xy7"},
    {"a real local times a string member of a local struct is left to the handlers", R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.s "y"
        conv.s.v
        pushl 1
        pop.v.v -9 100013
        push.d 10
        conv.d.v
        pop.v.v -7 2
        pushl 2
        pushl 1
        push.v -9 100013
        mul.v.v
        ret.v
    )",
     "string yyyyyyyyyy"},
    {"an unset member of self is left to the handler", "push.v -1 100016\nret.v",
     "error Push :: Execution Error - Variable Get -1.<unknown variable>(100016, -2147483648)"},
    {"elements of a local array read, in and out of range", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 7
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.s "s"
        conv.s.v
        push.i 1
        pop.v.v -7 1 idx
        push.i 0
        push.v -7 1 idx
        push.i 0
        push.v -7 1 idx
        add.v.v
        push.i 1
        push.v -7 1 idx
        popz.v
        ret.v
    )",
     "real 14"},
    {"elements of a local array read at a local's value, a string one and a fraction", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 7
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.s "s"
        conv.s.v
        push.i 1
        pop.v.v -7 1 idx
        push.d 1
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        push.d 0.5
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pushl 2
        conv.v.i
        push.v -7 1 idx
        add.v.v
        conv.v.s
        add.s.v
        ret.v
    )",
     "string s14"},
    {"elements at a local's value stored into locals: a struct, a string over it, a real, over the array", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.s "s"
        conv.s.v
        push.i 1
        pop.v.v -7 1 idx
        push.d 2
        conv.d.v
        push.i 2
        pop.v.v -7 1 idx
        push.d 0
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pop.v.v -7 3
        push.d 7
        conv.d.v
        pushl 3
        pop.v.v -9 100012
        pushl 3
        push.v -9 100012
        pop.v.v -7 5
        push.d 1
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pop.v.v -7 3
        push.d 2
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pop.v.v -7 4
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pop.v.v -7 1
        pushl 3
        pushl 1
        pushl 4
        add.v.v
        pushl 5
        add.v.v
        conv.v.s
        add.s.v
        ret.v
    )",
     "string s11"},
    {"an element at a local's value past the end is left to the handler", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 7
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.d 3
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        ret.v
    )",
     "error Push :: Execution Error - Variable Index [3] out of range [1] - -7.y(1,3)"},
    {"an element past a local array's end is left to the handler", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 7
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.i 5
        push.v -7 1 idx
        ret.v
    )",
     "error Push :: Execution Error - Variable Index [5] out of range [1] - -7.y(1,5)"},
    {"fib with its results in the frames' local slots", R"(
        push.d 15
        conv.d.v
        call 100011 1
        ret.v
    )",
     "real 610"},
    {"an array shared with a method of another self: the method's element store copies it", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 7
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        pushl 1
        call @@NewObject@@ 0
        push.v -1 100026
        callv 1
        pop.v.v -7 2
        push.i 0
        push.v -7 2 idx
        push.d 10
        mul.d.v
        push.i 0
        push.v -7 1 idx
        add.v.v
        ret.v
    )",
     "real 97"},
    {"a row written through a cell reference, then read after the 2-D array lost it", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        pop.v.v -7 2
        push.d 3
        conv.d.v
        push.i 0
        pop.v.v -7 2 idx
        pushl 2
        push.i 0
        pop.v.v -7 1 idx
        push.d 4
        conv.d.v
        pushl 1
        push.i 0
        pushac
        push.i 1
        popaf
        push.i 0
        push.v -7 1 idx
        call @@NewLXLArray@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.i 1
        pushaf
        push.i 0
        push.v -7 2 idx
        add.v.v
        ret.v
    )",
     "real 7"},
    {"elements of rows at locals' values: a real index, and a string one left to the handlers", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        pop.v.v -7 2
        push.d 8
        conv.d.v
        push.i 1
        pop.v.v -7 2 idx
        pushl 2
        push.i 0
        pop.v.v -7 1 idx
        push.d 0
        conv.d.v
        pop.v.v -7 3
        push.d 1
        conv.d.v
        pop.v.v -7 4
        push.s "1"
        conv.s.v
        pop.v.v -7 5
        pushl 3
        conv.v.i
        push.v -7 1 idx
        pushl 4
        conv.v.i
        pushaf
        pushl 3
        conv.v.i
        push.v -7 1 idx
        pushl 5
        conv.v.i
        pushaf
        add.v.v
        ret.v
    )",
     "real 16"},
    {"stores past a local array's end grow it, stores within it replace a string", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.s "a"
        conv.s.v
        push.i 2
        pop.v.v -7 1 idx
        push.d 5
        conv.d.v
        push.i 2
        pop.v.v -7 1 idx
        push.d 6
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.i 2
        push.v -7 1 idx
        push.i 0
        push.v -7 1 idx
        add.v.v
        ret.v
    )",
     "real 11"},
    {"an element past a row's end is left to the handler", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.i 0
        push.v -7 1 idx
        push.i 2
        pushaf
        ret.v
    )",
     "error Variable Index [2] out of range [0]"},
    {"reals divided and taken modulo, on either side of a variable", R"(
        push.d 7
        conv.d.v
        pop.v.v -7 1
        pushl 1
        push.d 2
        div.d.v
        push.d -9
        pushl 1
        mod.v.d
        add.v.v
        pushl 1
        pushl 1
        div.v.v
        add.v.v
        ret.v
    )",
     "real 2.5"},
    {"a loop to a bound held in a local, with sums of locals and constants on the stack", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 5
        conv.d.v
        pop.v.v -7 2
        push.d 0
        conv.d.v
        pop.v.v -7 3
    loop:
        pushl 1
        pushl 2
        set.v.v 1
        bf done
        pushl 3
        pushl 1
        push.d 2
        mul.d.v
        add.v.v
        pop.v.v -7 3
        pushl 1
        push.d 1
        add.d.v
        pop.v.v -7 1
        b loop
    done:
        pushl 1
        push.d 10
        mul.d.v
        pushl 3
        pushl 2
        add.v.v
        add.v.v
        ret.v
    )",
     "real 75"},
    {"a string local compared with a real local is left to the handler", R"(
        push.s "a"
        conv.s.v
        pop.v.v -7 1
        push.d 1
        conv.d.v
        pop.v.v -7 2
        pushl 1
        pushl 2
        set.v.v 1
        bf no
        push.d 1
        conv.d.v
        ret.v
    no:
        push.d 0
        conv.d.v
        ret.v
    )",
     "error unable to convert string \"a\" to float"},
    {"a global read and stored, and written by a builtin between reads", R"(
        push.d 1
        conv.d.v
        pop.v.v -5 100030
        push.d 2
        conv.d.v
        pop.v.v -5 100030
        push.v -5 100030
        push.d 5
        conv.d.v
        push.d 100030
        conv.d.v
        call test_set_global 2
        popz.v
        pushg 100030
        add.v.v
        push.v -5 100030
        add.v.v
        ret.v
    )",
     "real 12"},
    {"a modulo by zero is left to the handler", R"(
        push.d 7
        conv.d.v
        push.d 0
        mod.d.v
        ret.v
    )",
     "error DoMod :: Divide by zero"},
    {"an element of a real local is left to the handler", R"(
        push.d 7
        conv.d.v
        pop.v.v -7 1
        push.i 0
        push.v -7 1 idx
        ret.v
    )",
     "error trying to index a variable which is not an array"},
    {"whole reals taken modulo by integers, the remainder's sign the dividend's, and a fraction", R"(
        push.d -7
        conv.d.v
        push.d 3
        mod.d.v
        push.d 10
        mul.d.v
        push.d 7
        conv.d.v
        push.d -3
        mod.d.v
        add.v.v
        push.d 10
        mul.d.v
        push.d 5.5
        conv.d.v
        push.d 2
        mod.d.v
        add.v.v
        ret.v
    )",
     "real -88.5"},
    {"a zero remainder of a negative dividend is a negative zero", R"(
        push.d 1
        conv.d.v
        push.d -4
        conv.d.v
        push.d 2
        mod.d.v
        div.v.v
        ret.v
    )",
     "real -inf"},
    {"strings joined in place where nothing else holds the left, copied where a local does", R"(
        push.s "ab"
        conv.s.v
        pop.v.v -7 1
        pushl 1
        push.s "c"
        conv.s.v
        add.v.v
        pop.v.v -7 2
        push.s "wx"
        conv.s.v
        push.s "y"
        conv.s.v
        add.v.v
        push.s "!"
        conv.s.v
        add.v.v
        push.s "?"
        conv.s.v
        add.v.v
        push.s "0123456789012345678901234567890123456789"
        conv.s.v
        add.v.v
        pop.v.v -7 3
        pushl 1
        push.s "|"
        conv.s.v
        add.v.v
        pushl 2
        add.v.v
        push.s "|"
        conv.s.v
        add.v.v
        pushl 3
        add.v.v
        ret.v
    )",
     "string ab|abc|wxy!?0123456789012345678901234567890123456789"},
    {"reals and an integer duplicated on the stack, and a string left to the handler", R"(
        push.d 3
        conv.d.v
        push.d 4
        conv.d.v
        dup.v 1
        sub.v.v
        add.v.v
        mul.v.v
        pushi 2
        dup.i 0
        popz.i
        conv.i.v
        add.v.v
        push.s "x"
        conv.s.v
        dup.v 0
        add.v.v
        popz.v
        ret.v
    )",
     "real 11"},
    {"a throw through script frames with locals, caught in an outer script frame that goes on", R"(
        push.d 7
        conv.d.v
        pop.v.v -7 1
        push.d 4
        conv.d.v
        call 100014 1
        pushl 1
        add.v.v
        ret.v
    )",
     "real 119"},
    {"an element of a real where a row should be, and past a 2-D array's end, is left to the handler", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 3
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.d 0
        conv.d.v
        pop.v.v -7 2
        pushl 2
        conv.v.i
        push.v -7 1 idx
        pushl 2
        conv.v.i
        pushaf
        ret.v
    )",
     "error trying to index a variable which is not an array"},
    {"indexes checked and the array owner set around element stores, one into a shared array", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 10
        set.d.v 1
        bf done
        pushi 7
        setowner
        pushl 2
        push.d 2
        mul.d.v
        pushl 2
        conv.v.i
        chkindex
        pop.v.v -7 1 idx
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        pushl 1
        pop.v.v -7 3
        pushi 8
        setowner
        push.d 100
        conv.d.v
        push.i 3
        chkindex
        pop.v.v -7 3 idx
        pushi 9
        chkindex
        push.v -7 1 idx
        push.i 3
        push.v -7 1 idx
        add.v.v
        push.i 3
        push.v -7 3 idx
        add.v.v
        ret.v
    )",
     "real 124"},
    {"an index out of range stops at its check", R"(
        push.d 1
        conv.d.v
        push.i 32000
        chkindex
        popz.i
        ret.v
    )",
     "error Array index must be < 32000"},
    {"rem truncating negative, fractional and large operands, an int32 divisor among them", R"(
        push.d -7.9
        conv.d.v
        push.d 2.1
        rem.d.v
        push.d 7.9
        conv.d.v
        push.d -2.1
        conv.d.v
        rem.v.v
        push.d 10
        mul.d.v
        add.v.v
        push.d -17
        conv.d.v
        pushi 5
        rem.i.v
        push.d 100
        mul.d.v
        add.v.v
        push.d 1000000000000000
        conv.d.v
        pushi 7
        rem.i.v
        add.v.v
        ret.v
    )",
     "real 142857142856809"},
    {"mod with the left operand's sign: fractional, integral past the exact range, huge, an int32 on the left", R"(
        push.d -7
        conv.d.v
        push.d 3
        mod.d.v
        push.d 7.5
        conv.d.v
        pushi 2
        mod.i.v
        add.v.v
        push.d -7.5
        conv.d.v
        push.d -2
        conv.d.v
        mod.v.v
        add.v.v
        push.d 1152921504606846976
        conv.d.v
        push.d 3
        mod.d.v
        push.d 1000
        mul.d.v
        add.v.v
        push.d 1e300
        conv.d.v
        push.d 7
        mod.d.v
        add.v.v
        pushi 17
        push.d -5
        conv.d.v
        mod.v.i
        push.d 10000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 21000"},
    {"mod leaving a zero of the left operand's sign", R"(
        push.d 1
        conv.d.v
        push.d -6
        conv.d.v
        pushi 3
        mod.i.v
        div.v.v
        ret.v
    )",
     "real -inf"},
    {"rem by a divisor below one", R"(
        push.d 5
        conv.d.v
        push.d 0.5
        rem.d.v
        ret.v
    )",
     "error DoRem :: Divide by zero"},
    {"rem by an int32 zero", R"(
        push.d 5
        conv.d.v
        pushi 0
        rem.i.v
        ret.v
    )",
     "error DoRem :: Divide by zero"},
    {"mod by a divisor within 1e-10 of zero", R"(
        push.d 5
        conv.d.v
        push.d 0.00000000001
        conv.d.v
        mod.v.v
        ret.v
    )",
     "error DoMod :: Divide by zero"},
    {"div by an int32 zero, which is no error", R"(
        push.d -1
        conv.d.v
        pushi 0
        div.i.v
        ret.v
    )",
     "real -inf"},
    {"a bool variable divided, left to the handler", R"(
        push.b 1
        conv.b.v
        pushi 2
        mod.i.v
        push.b 1
        conv.b.v
        push.d 3
        rem.d.v
        add.v.v
        ret.v
    )",
     "real 1"},
    {"int32 constants added, subtracted and compared with a local, either on top", R"(
        push.d 2.5
        conv.d.v
        pop.v.v -7 1
        pushl 1
        pushi 3
        add.i.v
        pushi 10
        pushl 1
        sub.v.i
        mul.v.v
        pushl 1
        pushi 3
        set.i.v 1
        conv.b.v
        add.v.v
        pushi 3
        pushl 1
        set.v.i 1
        conv.b.v
        add.v.v
        ret.v
    )",
     "real 42.25"},
    {"bools made into variables and read back, undefined as false", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 2
        push.b 5
        conv.b.v
        pop.v.v -7 1
        pushl 1
        conv.v.b
        bf half
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
    half:
        push.d 0.5
        conv.d.v
        conv.v.b
        bt none
        pushl 2
        push.d 10
        add.d.v
        pop.v.v -7 2
    none:
        push.v -13 5
        conv.v.b
        bt done
        pushl 2
        push.d 100
        add.d.v
        pop.v.v -7 2
    done:
        pushl 2
        pushl 1
        add.v.v
        ret.v
    )",
     "real 112"},
    {"an array read as a bool", R"(
        call @@NewLXLArray@@ 0
        conv.v.b
        popz.b
        push.d 1
        conv.d.v
        ret.v
    )",
     "error DoConv :1: illegal array use"},
    {"appends to an array two locals share, from another owner: the first copies", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 1
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.d 2
        conv.d.v
        push.i 1
        pop.v.v -7 1 idx
        pushl 1
        pop.v.v -7 2
        push.d 3
        conv.d.v
        pushl 2
        call array_length 1
        conv.v.i
        pushi 7
        setowner
        pop.v.v -7 2 idx
        push.d 4
        conv.d.v
        push.i 3
        pop.v.v -7 2 idx
        pushl 1
        call array_length 1
        push.d 100
        mul.d.v
        pushl 2
        call array_length 1
        add.v.v
        push.i 2
        push.v -7 2 idx
        push.d 1000
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 2 idx
        push.d 10000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 23204"},
    {"2-D writes through a row reference at a pushed index: rows made, grown, shared by two locals and written "
     "from another owner, over a real in a row and in the local",
     R"(
        push.d 1
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 0
        popaf
        push.d 2
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 1
        popaf
        push.d 3
        conv.d.v
        push.i 1
        push.v -7 1 write
        push.i 0
        popaf
        pushl 1
        pop.v.v -7 2
        push.d 4
        conv.d.v
        push.i 1
        push.v -7 1 write
        push.i 1
        popaf
        pushi 7
        setowner
        push.d 10
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 0
        popaf
        push.d 20
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 1
        popaf
        push.d 5
        conv.d.v
        push.i 2
        pop.v.v -7 1 idx
        push.d 6
        conv.d.v
        push.i 2
        push.v -7 1 write
        push.i 0
        popaf
        push.d 5
        conv.d.v
        pop.v.v -7 3
        push.d 1
        conv.d.v
        push.i 0
        push.v -7 3 write
        push.i 0
        popaf
        push.i 0
        push.v -7 1 idx
        push.i 0
        pushaf
        push.d 1
        mul.d.v
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        push.d 10
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 2 idx
        push.i 0
        pushaf
        push.d 1000
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 2 idx
        push.i 1
        pushaf
        push.d 10000
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 2 idx
        push.i 1
        pushaf
        push.d 100000
        mul.d.v
        add.v.v
        push.i 2
        push.v -7 1 idx
        push.i 0
        pushaf
        push.d 1000000
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 3 idx
        push.i 0
        pushaf
        push.d 10000000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 16421210"},
    {"compound assignments through a copied row reference: a[1][0] += 10 with the reference and index copied as "
     "integers, a[0][1] *= 5 with the reference copied as a variable, a[1][1] += 1 three times in a loop; then "
     "variables exchanged by dupswap of 16, 32, 64 and 80 bytes",
     R"(
        push.d 1
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 0
        popaf
        push.d 2
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 1
        popaf
        push.d 3
        conv.d.v
        push.i 1
        push.v -7 1 write
        push.i 0
        popaf
        push.d 4
        conv.d.v
        push.i 1
        push.v -7 1 write
        push.i 1
        popaf
        push.i 1
        push.v -7 1 write
        push.i 0
        dup.i 4
        savearef
        pushaf
        push.d 10
        add.d.v
        restorearef
        dupswap.i 4 5
        popaf
        push.i 0
        push.v -7 1 write
        dup.v 0
        push.i 1
        pushaf
        push.d 5
        mul.d.v
        dupswap.v 1 1
        push.i 1
        popaf
        push.d 0
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 3
        set.d.v 1
        bf done
        push.i 1
        push.v -7 1 write
        push.i 1
        dup.i 4
        pushaf
        pushi 1
        add.i.v
        dupswap.i 4 5
        popaf
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        push.d 1
        conv.d.v
        push.d 2
        conv.d.v
        push.d 3
        conv.d.v
        push.d 4
        conv.d.v
        push.d 5
        conv.d.v
        dupswap.v 2 3
        dupswap.v 1 1
        dupswap.v 4 1
        push.d 6
        conv.d.v
        dupswap.v 5 1
        push.d 10
        mul.d.v
        add.v.v
        push.d 10
        mul.d.v
        add.v.v
        push.d 10
        mul.d.v
        add.v.v
        push.d 10
        mul.d.v
        add.v.v
        push.d 10
        mul.d.v
        add.v.v
        push.d 10000
        mul.d.v
        push.i 0
        push.v -7 1 idx
        push.i 0
        pushaf
        add.v.v
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        push.d 10
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 1 idx
        push.i 0
        pushaf
        push.d 100
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 1 idx
        push.i 1
        pushaf
        push.d 1000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 5642318401"},
    {"2-D writes through a row reference at a local's index, with and without growth: rows shared by two locals "
     "and written from another owner, a bool index and a string local",
     R"(
        push.d 0
        conv.d.v
        pop.v.v -7 4
        push.d 1
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 write
        push.i 0
        popaf
        push.d 2
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 write
        push.i 1
        popaf
        push.d 1
        conv.d.v
        pop.v.v -7 4
        push.d 3
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 write
        push.i 0
        popaf
        pushl 1
        pop.v.v -7 2
        push.d 4
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 idx write
        push.i 1
        popaf
        push.b 1
        conv.b.v
        pop.v.v -7 4
        push.d 5
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 idx write
        push.i 0
        popaf
        pushi 7
        setowner
        push.d 0
        conv.d.v
        pop.v.v -7 4
        push.d 10
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 write
        push.i 0
        popaf
        push.d 20
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 idx write
        push.i 1
        popaf
        push.d 1
        conv.d.v
        pop.v.v -7 4
        push.d 30
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 1 idx write
        push.i 1
        popaf
        push.s "text"
        conv.s.v
        pop.v.v -7 3
        push.d 1
        conv.d.v
        pushl 4
        conv.v.i
        push.v -7 3 write
        push.i 0
        popaf
        push.i 0
        push.v -7 1 idx
        push.i 0
        pushaf
        push.d 1
        mul.d.v
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        push.d 10
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 1 idx
        push.i 1
        pushaf
        push.d 100
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 2 idx
        push.i 0
        pushaf
        push.d 10000
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 2 idx
        push.i 0
        pushaf
        push.d 100000
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 2 idx
        push.i 1
        pushaf
        push.d 1000000
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 3 idx
        push.i 0
        pushaf
        push.d 10000000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 14513210"},
    {"an array that holds itself as its row 0 appended to forty times through 2-D writes at a local's row index, "
     "each append moving the block that holds the row",
     R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        pushl 1
        push.i 0
        pop.v.v -7 1 idx
        push.d 0
        conv.d.v
        pop.v.v -7 2
        push.d 0
        conv.d.v
        pop.v.v -7 3
    loop:
        pushl 2
        push.d 40
        set.d.v 1
        bf done
        call @@NewObject@@ 0
        pushl 3
        conv.v.i
        push.v -7 1 write
        push.i 0
        push.v -7 1 idx
        call array_length 1
        conv.v.i
        popaf
        pushl 2
        push.d 1
        add.d.v
        pop.v.v -7 2
        b loop
    done:
        push.i 0
        push.v -7 1 idx
        call array_length 1
        ret.v
    )",
     "real 41"},
    {"a 2-D write whose column index grows the outer array, moving the block that holds the row", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.d 5
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.d 1000
        conv.d.v
        pushl 1
        call 100019 2
        conv.v.i
        popaf
        pushl 1
        call array_length 1
        push.i 0
        push.v -7 1 idx
        call array_length 1
        push.d 100
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        add.v.v
        ret.v
    )",
     "real 1205"},
    {"a 3-D write whose index grows the row that holds its cell", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.d 5
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 1
        pushac
        push.d 1000
        conv.d.v
        push.i 0
        push.v -7 1 idx
        call 100019 2
        conv.v.i
        popaf
        push.i 0
        push.v -7 1 idx
        call array_length 1
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        call array_length 1
        push.d 100
        mul.d.v
        add.v.v
        push.i 0
        push.v -7 1 idx
        push.i 1
        pushaf
        push.i 1
        pushaf
        add.v.v
        ret.v
    )",
     "real 1205"},
    {"a read through a row reference whose column index grows the outer array", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 9
        conv.d.v
        push.d 7
        conv.d.v
        call @@NewLXLArray@@ 2
        push.i 0
        pop.v.v -7 1 idx
        push.i 0
        push.v -7 1 write
        push.d 1000
        conv.d.v
        pushl 1
        call 100019 2
        conv.v.i
        pushaf
        pushl 1
        call array_length 1
        add.v.v
        ret.v
    )",
     "real 1009"},
    {"a 3-D write at the largest index, which no array reaches", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.i 2147483647
        pushac
        push.i 0
        popaf
        pushl 1
        call array_length 1
        ret.v
    )",
     "error Variable Index [2147483647] out of range [0]"},
    {"a 2-D write whose column index empties the outer array: the row is gone", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        push.i 0
        pop.v.v -7 1 idx
        push.d 5
        conv.d.v
        push.i 0
        push.v -7 1 write
        push.d 0
        conv.d.v
        pushl 1
        call 100019 2
        conv.v.i
        popaf
        pushl 1
        call array_length 1
        ret.v
    )",
     "error Variable Index [0] out of range [0]"},
    {"3,000 appends, through a local and through a row's cell, growing across the allocator's buckets", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        pop.v.v -7 2
        pushl 2
        push.i 0
        pop.v.v -7 3 idx
        push.d 0
        conv.d.v
        pop.v.v -7 4
    loop:
        pushl 4
        push.d 3000
        set.d.v 1
        bf sum
        pushl 4
        pushl 4
        conv.v.i
        pop.v.v -7 1 idx
        pushl 4
        push.d 2
        mul.d.v
        pushl 3
        push.i 0
        pushac
        pushl 4
        conv.v.i
        popaf
        pushl 4
        push.d 1
        add.d.v
        pop.v.v -7 4
        b loop
    sum:
        push.d 0
        conv.d.v
        pop.v.v -7 5
        push.d 0
        conv.d.v
        pop.v.v -7 4
    sumLoop:
        pushl 4
        pushl 1
        call array_length 1
        set.v.v 1
        bf done
        pushl 5
        pushl 4
        conv.v.i
        push.v -7 1 idx
        add.v.v
        push.i 0
        push.v -7 3 idx
        pushl 4
        conv.v.i
        pushaf
        add.v.v
        pop.v.v -7 5
        pushl 4
        push.d 1
        add.d.v
        pop.v.v -7 4
        b sumLoop
    done:
        pushl 5
        push.i 0
        push.v -7 3 idx
        call array_length 1
        add.v.v
        ret.v
    )",
     "real 13498500"},
    {"light builtins between the forms: mathematics, lengths, type tests, geometry", R"(
        push.d 10
        conv.d.v
        call sqrt 1
        call floor 1
        push.d 7
        conv.d.v
        push.d -2
        conv.d.v
        push.d 5
        conv.d.v
        call min 3
        add.v.v
        call @@NewLXLArray@@ 0
        call array_length 1
        add.v.v
        call @@NewObject@@ 0
        call is_struct 1
        add.v.v
        push.d 4
        conv.d.v
        push.d 3
        conv.d.v
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        call point_distance 4
        add.v.v
        ret.v
    )",
     "real 7"},
    {"a light builtin failing on its argument", R"(
        push.d 1
        conv.d.v
        call @@NewLXLArray@@ 0
        call sqrt 1
        add.v.v
        ret.v
    )",
     "error sqrt argument 1 incorrect type (array) expecting a Number (VXGR)"},
    {"a light builtin's own error caught in its frame, the frame going on", R"(
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        push.d -4
        conv.d.v
        call sqrt 1
        ret.v
    caught:
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        popz.v
        push.d 9
        conv.d.v
        call sqrt 1
        ret.v
    )",
     "real 3"},
    {"joined forms whose values leave them to their first instruction's own form", R"(
        push.b 1
        conv.b.v
        pop.v.v -7 1
        pushl 1
        pushi 2
        mod.i.v
        pop.v.v -7 2
        push.s "x"
        conv.s.v
        push.d 1
        set.d.v 3
        bt equal
        pushl 2
        push.d 10
        add.d.v
        pop.v.v -7 2
    equal:
        push.s "b"
        conv.s.v
        push.s "a"
        conv.s.v
        set.v.v 6
        bf before
        pushl 2
        push.d 100
        add.d.v
        pop.v.v -7 2
    before:
        call @@NewLXLArray@@ 0
        pop.v.v -7 3
        push.d 5
        conv.d.v
        push.i 0
        pop.v.v -7 3 idx
        pushl 3
        pop.v.v -7 4
        push.d 1
        conv.d.v
        pop.v.v -7 5
        pushi 7
        setowner
        push.d 6
        conv.d.v
        pushl 5
        conv.v.i
        pop.v.v -7 4 idx
        pushl 3
        call array_length 1
        push.d 1000
        mul.d.v
        pushl 4
        call array_length 1
        push.d 10000
        mul.d.v
        add.v.v
        pushl 2
        add.v.v
        pop.v.v -7 2
        push.s "s"
        conv.s.v
        pop.v.v -7 6
        push.d 4
        conv.d.v
        call sqrt 1
        push.d 9
        conv.d.v
        call sqrt 1
        add.v.v
        pop.v.v -7 6
        push.s "2"
        conv.s.v
        pop.v.v -7 7
        push.d 1
        conv.d.v
        pushl 7
        add.v.v
        pushl 6
        add.v.v
        push.d 100000
        mul.d.v
        pushl 2
        add.v.v
        push.s "5"
        conv.s.v
        call 100017 1
        push.d 2
        conv.d.v
        call 100017 1
        mul.v.v
        push.d 1000000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 18821111"},
    {"a local's remainder stored into another, and light builtins on locals read in place or copied", R"(
        push.d 17
        conv.d.v
        pop.v.v -7 1
        pushl 1
        pushi 5
        rem.i.v
        pop.v.v -7 2
        call @@NewObject@@ 0
        pop.v.v -7 3
        push.s "abc"
        conv.s.v
        pop.v.v -7 4
        call @@NewLXLArray@@ 0
        pop.v.v -7 5
        pushl 2
        pushl 3
        call is_struct 1
        add.v.v
        pushl 4
        call is_string 1
        add.v.v
        pushl 4
        call string_length 1
        add.v.v
        pushl 5
        call array_length 1
        add.v.v
        pushl 1
        call sqrt 1
        call floor 1
        add.v.v
        ret.v
    )",
     "real 12"},
    {"a light builtin failing on a local read in place, caught, the local intact", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 3
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        pushl 1
        call sqrt 1
        ret.v
    caught:
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        popz.v
        pushl 1
        call array_length 1
        push.i 0
        push.v -7 1 idx
        add.v.v
        ret.v
    )",
     "real 4"},
    {"members and light builtins of elements at a local's value, read in place, copied or left to the handlers", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 2
        push.d 7
        conv.d.v
        pushl 2
        pop.v.v -9 100030
        pushl 2
        push.i 0
        pop.v.v -7 1 idx
        call @@NewLXLArray@@ 0
        push.i 1
        pop.v.v -7 1 idx
        push.s "xyz"
        conv.s.v
        push.i 2
        pop.v.v -7 1 idx
        push.d 0
        conv.d.v
        pop.v.v -7 3
        push.s "0"
        conv.s.v
        pop.v.v -7 4
        pushl 3
        conv.v.i
        push.v -7 1 idx
        push.v -9 100030
        pushl 4
        conv.v.i
        push.v -7 1 idx
        push.v -9 100030
        add.v.v
        pushl 3
        conv.v.i
        push.v -7 1 idx
        call is_struct 1
        add.v.v
        push.d 1
        conv.d.v
        pop.v.v -7 3
        pushl 3
        conv.v.i
        push.v -7 1 idx
        call array_length 1
        push.d 2
        conv.d.v
        pop.v.v -7 3
        pushl 3
        conv.v.i
        push.v -7 1 idx
        call string_length 1
        add.v.v
        add.v.v
        pushl 3
        conv.v.i
        push.v -7 1 idx
        call is_string 1
        push.d 100
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 118"},
    {"constants stored, bools branched on, elements stored at the index on top and locals compared: values the forms "
     "leave to the handlers among them",
     R"(
        push.s "true"
        conv.s.v
        conv.v.b
        bf notTrue
        push.d 1
        conv.d.v
        pop.v.v -7 5
    notTrue:
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 4
        conv.d.v
        pop.v.v -7 1
        call @@NewLXLArray@@ 0
        pop.v.v -7 2
        push.d 9
        conv.d.v
        push.s "0"
        conv.s.v
        conv.v.i
        pop.v.v -7 2 idx
        push.d 8
        conv.d.v
        push.d 1
        conv.d.v
        conv.v.i
        pop.v.v -7 2 idx
        push.s "b"
        conv.s.v
        pop.v.v -7 3
        push.s "a"
        conv.s.v
        pushl 3
        set.v.v 1
        bf notBefore
        pushl 1
        push.d 10
        add.d.v
        pop.v.v -7 1
    notBefore:
        push.d 3
        conv.d.v
        pushl 1
        set.v.v 1
        bf notBelow
        pushl 1
        push.d 10000
        add.d.v
        pop.v.v -7 1
    notBelow:
        pushl 1
        push.i 0
        push.v -7 2 idx
        push.d 10
        mul.d.v
        add.v.v
        push.i 1
        push.v -7 2 idx
        push.d 100
        mul.d.v
        add.v.v
        pushl 5
        push.d 1000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 11904"},
    {"arguments copied, combined into and compared with locals, reals and strings", R"(
        push.d 4
        conv.d.v
        push.d 3
        conv.d.v
        call 100018 2
        push.d -1
        conv.d.v
        push.d 3
        conv.d.v
        call 100018 2
        push.d 10
        mul.d.v
        add.v.v
        push.s "y"
        conv.s.v
        push.s "x"
        conv.s.v
        call 100018 2
        call string_length 1
        push.d 100
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 217"},
    {"digits summed by a local's remainder and quotient by an int32, the last of a string", R"(
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 9075
        conv.d.v
        pop.v.v -7 2
    loop:
        pushl 2
        push.d 0
        set.d.v 6
        bf done
        pushl 1
        pushl 2
        pushi 10
        mod.i.v
        add.v.v
        pop.v.v -7 1
        pushl 2
        pushi 10
        rem.i.v
        pop.v.v -7 2
        b loop
    done:
        push.s "17"
        conv.s.v
        pop.v.v -7 2
        pushl 1
        pushl 2
        pushi 10
        mod.i.v
        add.v.v
        ret.v
    )",
     "real 28"},
    {"two variables combined into a local: reals, strings, an int64 and a bool, over an array two locals hold", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        pushl 1
        pop.v.v -7 2
        push.d 2
        conv.d.v
        push.d 3
        conv.d.v
        mul.v.v
        pop.v.v -7 3
        push.s "ab"
        conv.s.v
        push.s "c"
        conv.s.v
        add.v.v
        pop.v.v -7 4
        push.l 7
        conv.l.v
        push.d 0.5
        conv.d.v
        add.v.v
        pop.v.v -7 5
        push.b 1
        conv.b.v
        push.d 2
        conv.d.v
        mul.v.v
        pop.v.v -7 6
        push.s "9"
        conv.s.v
        push.d 4
        conv.d.v
        sub.v.v
        pop.v.v -7 7
        push.d 4
        conv.d.v
        push.d 1
        conv.d.v
        sub.v.v
        pop.v.v -7 1
        pushl 1
        pushl 3
        push.d 10
        mul.d.v
        add.v.v
        pushl 5
        push.d 100
        mul.d.v
        add.v.v
        pushl 6
        push.d 10000
        mul.d.v
        add.v.v
        pushl 7
        push.d 100000
        mul.d.v
        add.v.v
        pushl 2
        call array_length 1
        push.d 1000000
        mul.d.v
        add.v.v
        pushl 4
        call string_length 1
        push.d 10000000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 31520813"},
    {"two variables combined into a local over an array two locals hold, from another owner", R"(
        call @@NewLXLArray@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        pushl 1
        pop.v.v -7 2
        pushi 7
        setowner
        push.d 4
        conv.d.v
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v -7 2
        push.i 0
        push.v -7 1 idx
        pushl 2
        push.d 10
        mul.d.v
        add.v.v
        ret.v
    )",
     "real 55"},
    {"undefined combined into a local is left to the handler", R"(
        pop.v.u -12 100001
        pushl 100001
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v -7 1
        pushl 1
        ret.v
    )",
     "error DoAdd :2: undefined value"},
    {"reals taken modulo and divided by int32 constants through locals: negative, minus one, fractions", R"(
        push.d -7.5
        conv.d.v
        pop.v.v -7 1
        push.d -17
        conv.d.v
        pop.v.v -7 3
        pushl 3
        pushi -1
        rem.i.v
        pop.v.v -7 4
        pushl 4
        pushl 3
        pushi -5
        mod.i.v
        add.v.v
        pushl 1
        pushi -2
        mod.i.v
        push.d 100
        mul.d.v
        add.v.v
        push.d 9.9
        conv.d.v
        pushi -4
        rem.i.v
        push.d 1000
        mul.d.v
        add.v.v
        pushl 1
        pushi 4
        rem.i.v
        push.d 10000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real -12135"},
    {"reals past the exact range, infinite and negative zero taken modulo and divided by int32 constants", R"(
        push.d 1152921504606846976
        conv.d.v
        pop.v.v -7 1
        push.d -0
        conv.d.v
        pop.v.v -7 2
        push.d 1e300
        conv.d.v
        push.d 1e300
        mul.d.v
        pop.v.v -7 3
        pushl 1
        pushi 7
        mod.i.v
        pushl 1
        pushi -1024
        rem.i.v
        pushl 1
        push.d -1024
        div.d.v
        sub.v.v
        add.v.v
        push.d 1
        conv.d.v
        pushl 2
        pushi 3
        mod.i.v
        div.v.v
        push.d 0
        set.d.v 1
        conv.b.v
        push.d 10
        mul.d.v
        add.v.v
        pushl 3
        pushi 3
        mod.i.v
        pop.v.v -7 4
        pushl 4
        pushl 4
        set.v.v 3
        conv.b.v
        push.d 100
        mul.d.v
        add.v.v
        push.d -1152921504606846976
        conv.d.v
        pushi 10
        mod.i.v
        push.d 1000
        mul.d.v
        add.v.v
        ret.v
    )",
     "real -5989"},
    {"string and number builtins called between the forms", R"(
        push.s "abcdef"
        conv.s.v
        pop.v.v -7 1
        push.d 3
        conv.d.v
        push.d 2
        conv.d.v
        pushl 1
        call string_copy 3
        call string_length 1
        push.d 2
        conv.d.v
        call power 2
        pushl 1
        call ord 1
        add.v.v
        ret.v
    )",
     "real 105"},
    {"a text of wide characters indexed forwards, backwards and at random after an ASCII one", kIndexingProgram.c_str(),
     "real 21833666"},
    {"an owned string walked to its end, then appended to in place, reads its new characters",
     R"(
        push.d 10
        conv.d.v
        push.d 1
        conv.d.v
        push.s ")"
     "\xC3\xA9\xE2\x82"
     R"("
        conv.s.v
        call string_copy 3
        pop.v.v -7 1
        push.d 3
        conv.d.v
        pushl 1
        call string_char_at 2
        pop.v.v -7 3
        push.s ")"
     "\xAC"
     "z"
     R"("
        conv.s.v
        pop.v.v -7 2
        pushl 1
        pushl 2
        add.v.v
        pop.v.v -7 1
        pushl 3
        push.d 3
        conv.d.v
        pushl 1
        call string_char_at 2
        add.v.v
        push.d 2
        conv.d.v
        pushl 1
        call string_char_at 2
        add.v.v
        pushl 1
        call string_length 1
        call string 1
        add.v.v
        ret.v
    )",
     "string z"
     "\xE2\x82\xAC"
     "3"},
    {"string + onto an owned string, a constant's, one held twice and a joined one", R"(
        push.s "c"
        conv.s.v
        pop.v.v -7 2
        push.d 5
        conv.d.v
        push.d 1
        conv.d.v
        push.s "ab"
        conv.s.v
        call string_copy 3
        pop.v.v -7 1
        pushl 1
        pushl 2
        add.v.v
        pop.v.v -7 1
        push.s "xy"
        conv.s.v
        pop.v.v -7 3
        pushl 3
        pushl 2
        add.v.v
        pop.v.v -7 3
        push.d 5
        conv.d.v
        push.d 1
        conv.d.v
        push.s "pq"
        conv.s.v
        call string_copy 3
        pop.v.v -7 4
        pushl 4
        pop.v.v -7 5
        pushl 4
        pushl 2
        add.v.v
        pop.v.v -7 4
        pushl 1
        push.s "|"
        conv.s.v
        add.v.v
        pushl 3
        add.v.v
        push.s "|"
        conv.s.v
        add.v.v
        push.s "xy"
        conv.s.v
        add.v.v
        push.s "|"
        conv.s.v
        add.v.v
        pushl 4
        add.v.v
        push.s "|"
        conv.s.v
        add.v.v
        pushl 5
        add.v.v
        pushl 1
        pushl 1
        add.v.v
        pop.v.v -7 1
        push.s "|"
        conv.s.v
        add.v.v
        pushl 1
        add.v.v
        ret.v
    )",
     "string abc|xyc|xy|pqc|pq|abcabc"},
    {"a string local plus a real local fails as the handler fails", R"(
        push.d 2
        conv.d.v
        pop.v.v -7 1
        push.s "5.5"
        conv.s.v
        pop.v.v -7 2
        pushl 1
        pushl 2
        add.v.v
        pop.v.v -7 1
        pushl 2
        pushl 1
        add.v.v
        pop.v.v -7 2
        pushl 2
        ret.v
    )",
     "error DoAdd :: Execution Error"},
    {"a real local plus a string local reads the string as a number", R"(
        push.d 2
        conv.d.v
        pop.v.v -7 1
        push.s "5.5"
        conv.s.v
        pop.v.v -7 2
        pushl 1
        pushl 2
        add.v.v
        pop.v.v -7 1
        pushl 1
        ret.v
    )",
     "real 7"},
    {"a string builtin failing on its argument", R"(
        push.d 1
        conv.d.v
        call @@NewLXLArray@@ 0
        call string_length 1
        add.v.v
        ret.v
    )",
     "error string_length argument 1 incorrect type (array) expecting a String (VXGS)"},
};

// Compares each program's outcome in the fast loop with the table and the other two loops with the
// fast one. A failure of the first check alone points at something the loops share or at the
// expected text, while a failure of the others points at a form or a loop that went its own way.
TEST_F(FastPathTest, EveryProgramEndsAlikeInAllThreeLoops)
{
    // One set of scripts serves the whole table, so a call site inside a script, such as fib's
    // recursion, runs again for later rows and in the other loops instead of being made anew each
    // time.
    SetTableScripts();
    // A row whose number comes from state carried round a loop: the two structs of different shape
    // swap places after each of six passes. One contributes 2 + 1, 2 + 2 and 2 + 3, the other 10 +
    // 100, 10 + 101 and 10 + 102, as its member grows by one a visit; together 345. A member
    // position remembered from the first struct and used on the second would change the sum.
    for (const TwinCase& c : kCases) {
        // Compared in full with the expected text first, since equal outcomes from three loops
        // could still be equally wrong. The row with 3,000 appends shows how much one number can
        // carry: 4498500 from the local's elements i, 8997000 from the row's elements 2 * i, and
        // the row's length of 3000, in all 13498500.
        const std::string fast = Outcome(c.program, Loop::Fast);
        EXPECT_EQ(fast, c.expected) << c.name;
        // Rows that fail have to fail at the same instruction here as in the fast loop: the
        // message of an index past the end names the index, the length and the variable, as in
        // "Index [3] out of range [1]", so a loop that stopped elsewhere would give another text.
        EXPECT_EQ(Outcome(c.program, Loop::Debug), fast) << c.name;
        // With the forms off the handlers do all the work, which makes this outcome the reference
        // for what a form has to reproduce. A throw through script frames is such a case: 100
        // thrown, 4 * 2 = 8 in the catching script's local, its argument 4 and the run's local 7
        // add up to 119, and a frame or local lost on the way changes the total.
        EXPECT_EQ(Outcome(c.program, Loop::Generic), fast) << c.name;
    }
}

// Every branch counts towards the draining of the window messages, the
// fast forms' as the handlers'.
TEST_F(FastPathTest, EveryProgramCountsItsBranchesAlikeInAllThreeLoops)
{
    SetTableScripts();
    for (const TwinCase& c : kCases) {
        // One count per loop, indexed by the enumerator. An initialiser is not needed because the
        // loop below writes all three before they are read.
        int32_t counted[3];
        for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
            // The counter is global and runs on from earlier programs and tests, so the program's
            // own share is the difference between the two readings.
            const int32_t before = g_VMBranchCount;
            // The outcome is dropped, as the test before this one checks it. Programs that end in
            // an error take part too: their branches up to the error have to be counted alike.
            Outcome(c.program, loop);
            // A joined form that does a comparison and its branch in one step still has to add one
            // for the branch. The loop row with 50000 passes takes a branch back in each pass, so
            // a form that forgot to count would miss by tens of thousands.
            counted[int(loop)] = g_VMBranchCount - before;
        }
        // The fast loop is the common measure, so the two checks together say that all three
        // counts are equal. No absolute number is expected, which leaves the table free to change.
        EXPECT_EQ(counted[int(Loop::Debug)], counted[int(Loop::Fast)]) << c.name;
        EXPECT_EQ(counted[int(Loop::Generic)], counted[int(Loop::Fast)]) << c.name;
    }
}

// Each compare kind on two variables whose difference lies below, within
// and above the epsilon band: the fast form's outcome is the handler's.
TEST_F(FastPathTest, EveryCompareKindDecidesAlikeAroundTheEpsilon)
{
    // The left operand is 2, so the differences are -0.1, -0.000001 and 0.1. The middle one lies
    // within the epsilon: kind 3 gives 1 for it, as a row of the table also expects, although the
    // doubles differ.
    for (const char* right : {"2.1", "2.000001", "1.9"}) {
        // Kinds 1 to 6 are less, less or equal, equal, unequal, greater or equal and greater.
        for (int kind = 1; kind <= 6; ++kind) {
            // The right operand is pushed last, so set sees 2 on the left: with "2.1" and kind 1
            // the text asks whether 2 < 2.1.
            const std::string program = "push.d 2\nconv.d.v\npush.d " + std::string(right) + "\nconv.d.v\nset.v.v " +
                std::to_string(kind) + "\nret.b";
            // The fast loop is compared with itself, forms on and forms off: the question is
            // whether the form decides as the handler does, and both runs come from the same text.
            const std::string fast = Outcome(program.c_str(), Loop::Fast);
            EXPECT_EQ(Outcome(program.c_str(), Loop::Generic), fast) << program;
        }
    }
}

// The same kinds before a bt and a bf, through the joined forms that
// compare a local with a constant or a local, a variable with a constant
// and two variables: each branches where the handlers do.
TEST_F(FastPathTest, EveryCompareKindBranchesAlikeAroundTheEpsilon)
{
    // Puts 2 into local 1, the left operand of the first two shapes. The other two push it as a
    // variable instead, which keeps a form that starts with a local from being chosen.
    const std::string locals = "push.d 2\nconv.d.v\npop.v.v -7 1\n";
    // The tail answers which way the branch went: falling through returns 0, reaching the label
    // goes returns 1.
    const std::string ends = "push.d 0\nconv.d.v\nret.v\ngoes:\npush.d 1\nconv.d.v\nret.v";
    for (const char* right : {"2.1", "2.000001", "1.9"}) {
        const std::string constant = "push.d " + std::string(right) + "\n";
        // Each text stops right before the kind, with a trailing space, so that the number and the
        // branch can be appended. With three right operands, four shapes, six kinds and two
        // branches the test runs 144 programs in each of two loops.
        const std::string tests[] = {
            locals + "pushl 1\n" + constant + "set.d.v ",
            locals + constant + "conv.d.v\npop.v.v -7 2\npushl 1\npushl 2\nset.v.v ",
            "push.d 2\nconv.d.v\n" + constant + "set.d.v ",
            "push.d 2\nconv.d.v\n" + constant + "conv.d.v\nset.v.v ",
        };
        for (const std::string& test : tests) {
            for (int kind = 1; kind <= 6; ++kind) {
                // The two branches decide in opposite ways on the same condition, and a joined
                // form has to keep them apart, above all within the epsilon and for kinds 3 and 4,
                // where the sign of the difference is not what counts.
                for (const char* branch : {"bt", "bf"}) {
                    // For the first shape with "2.1", kind 1 and bt the text reads pushl 1, push.d
                    // 2.1, set.d.v 1, bt goes: 2 < 2.1 holds, the branch is taken and the run
                    // returns 1. With bf it falls through and returns 0.
                    const std::string program = test + std::to_string(kind) + "\n" + branch + " goes\n" + ends;
                    const std::string fast = Outcome(program.c_str(), Loop::Fast);
                    EXPECT_EQ(Outcome(program.c_str(), Loop::Generic), fast) << program;
                }
            }
        }
    }
}

// rem, mod and div of reals by divisors from 2^31 to 2^62, either sign, and
// by NaN, and of dividends past the int64 range: the handler tests the
// divisor's range before it converts anything (the sanitizer tree halts on
// a conversion out of range), and every loop gives its result.
TEST_F(FastPathTest, DivisionsByLargeRealsAgreeInAllThreeLoops)
{
    // NaN is computed as 0 / 0, with the first zero made a variable so that the quotient on the
    // stack is a variable too.
    const std::string nan = "push.d 0\nconv.d.v\npush.d 0\ndiv.d.v\n";
    // The rem results follow from 64-bit integer arithmetic. A dividend past the range is taken as
    // the smallest int64, -2^63: 1e300 rem 1099511627776, which is 2^40, gives -2^23 = -8388608,
    // and -1e300 rem -3e9 gives 3074457345. div works on the doubles themselves, so 1e18 /
    // 2147483648 keeps its fraction, 465661287.30773926, where rem gives 465661287.
    const struct {
        const char* left;
        const char* op;
        // A null pointer asks for NaN; the one row that has it expects 0 from rem, not an error
        // about a zero divisor.
        const char* right;
        // Written out, not taken from the fast loop as in the tests above, so that a slip in
        // converting large values that all loops share cannot pass.
        const char* expected;
    } cases[] = {
        {"1e18", "rem", "2147483648", "real 465661287"},
        {"-7e15", "rem", "3e9", "real -2333333"},
        {"1e18", "rem", "-4611686018427387904", "real 0"},
        {"5e18", "rem", "4611686018427387904", "real 1"},
        {"1e300", "rem", "1099511627776", "real -8388608"},
        {"-1e300", "rem", "-3e9", "real 3074457345"},
        {"7.5", "rem", nullptr, "real 0"},
        {"1e18", "mod", "2147483648", "real 660865024"},
        {"-7e15", "mod", "3e9", "real -1000000000"},
        {"1e18", "mod", "4611686018427387904", "real 1e+18"},
        {"1e300", "mod", "-1099511627776", "real 0"},
        {"1e18", "div", "2147483648", "real 465661287.30773926"},
        {"-7e15", "div", "-4611686018427387904", "real 0.0015178830414797062"},
    };
    for (const auto& c : cases) {
        // A divisor given as a double, or NaN computed into a variable.
        const std::string divisor = c.right ? "push.d " + std::string(c.right) + "\n" + c.op + ".d.v\n"
                                            : nan + c.op + ".v.v\n";
        // The dividend goes below as a variable in either case. A divisor text keeps the double on
        // top, so op.d.v runs; the NaN text leaves a variable, hence op.v.v. For 1e18 and rem the
        // program is push.d 1e18, conv.d.v, push.d 2147483648, rem.d.v, ret.v.
        const std::string program = "push.d " + std::string(c.left) + "\nconv.d.v\n" + divisor + "ret.v";
        // The loop number in the message tells which one strayed: 0 fast, 1 debug, 2 with the
        // forms off.
        for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
            EXPECT_EQ(Outcome(program.c_str(), loop), c.expected) << program << " loop " << int(loop);
    }
}

// t = s + "x" and s = s + "x", typed and in the JS-style mode, with s as
// long as a string may be, while errors are held back (as in the debugger's
// evaluation): no string without text is made, and every loop reports the
// join once through the add handler and gives its result, undefined; s is
// left as it was by the first.
TEST_F(FastPathTest, AJoinPastTheStringLimitLeavesItsOperandsAlikeInAllThreeLoops)
{
    // Takes s from argument 0 into local 1 and puts "x" into local 2, then leaves both on the
    // stack for the add that each case appends. With both operands in locals, the add and the
    // store after it can run as joined forms.
    const std::string head = R"(
        push.v -13 0
        pop.v.v -7 1
        push.s "x"
        conv.s.v
        pop.v.v -7 2
        pushl 1
        pushl 2
    )";
    // A string of the greatest permitted length, so that joining a single character passes the
    // limit by one byte: 2147483646 + 1 = 2147483647. It is made once and shared by the cases, as
    // it takes about 2 GB.
    LongText longest(STRING_MAX_BYTES, 'a');
    Val text(longest.Value());
    // The number of holders before any run. After a run has ended and its result is gone, the
    // count has to be back here: higher means that a failed join kept a reference to its operand,
    // lower that it released one it did not own.
    const int32_t held = text.v.str->refCount;
    const struct {
        std::string program;
        // Tells the cases apart by what they return: t and the overwritten s are undefined, and
        // the second case, which returns s after storing the failed join elsewhere, has to return
        // the very record passed in, compared by address and not by its 2 GB of text.
        const RefString* record;  // null for undefined
    } cases[] = {
        {head + "add.v.v\npop.v.v -7 3\npushl 3\nret.v", nullptr},
        {head + "add.v.v\npop.v.v -7 3\npushl 1\nret.v", text.v.str},
        {head + "add.v.v\npop.v.v -7 1\npushl 1\nret.v", nullptr},
        {head + "add.v.v mode=1\npop.v.v -7 3\npushl 3\nret.v", nullptr},
    };
    for (const auto& c : cases) {
        // One piece of code for the three loops and for both runs in each, so what one loop has
        // already run is run again by the next.
        std::unique_ptr<CCode> code(VMTest_MakeCode(c.program));
        for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
            // Set by hand because Outcome takes a program text and passes no arguments, and the
            // string has to arrive as argument 0.
            g_VMDebugLoop = loop == Loop::Debug;
            g_VMFastPaths = loop != Loop::Generic;
            {
                // Holds errors back for the block: a failed join sets g_ErrorPending, and the run
                // carries on to its ret. The block's end matters twice, as it lifts the
                // suppression for the throwing run below and destroys result, which in the second
                // case holds the long string, before the count is checked.
                const ErrorSuppressScope suppressed;
                Val result;
                VMTest_Run(code.get(), &result.v, 1, &text.v);
                EXPECT_TRUE(g_ErrorPending) << c.program << " loop " << int(loop);
                // Address and kind are checked by turns: an undefined value has no str to compare.
                if (c.record)
                    EXPECT_EQ(result.v.str, c.record) << c.program << " loop " << int(loop);
                else
                    EXPECT_EQ(result.Kind(), uint32_t(VALUE_UNDEFINED)) << c.program << " loop " << int(loop);
            }
            // Checked after the block, when the run's locals and the result are gone.
            EXPECT_EQ(text.v.str->refCount, held) << c.program << " loop " << int(loop);
            // The same code once more with errors let through. The failed join now ends the run,
            // and leaving it has to release the locals and the two operands on the stack as the
            // normal end does; the second count check shows it.
            const std::string thrown = VMTest_Thrown([&] {
                Val result;
                VMTest_Run(code.get(), &result.v, 1, &text.v);
            });
            // The length in the message is the one the join would have had, one byte more than the
            // limit it names.
            EXPECT_EQ(thrown,
                      "string :: resulting string of 2147483647 bytes is longer than the limit of 2147483646 bytes")
                << c.program << " loop " << int(loop);
            EXPECT_EQ(text.v.str->refCount, held) << c.program << " loop " << int(loop);
        }
    }
    g_VMDebugLoop = false;
    g_VMFastPaths = true;
}

// While managed instances are read-only a store that fails gives the reason.
TEST_F(FastPathTest, AFailedStoreWhileManagedInstancesAreReadOnlyGivesTheReason)
{
    // Borrows the program from the table by its name, so the two tests stay on the same store: 2
    // where the struct should be on top, 1 as the value for member 100012.
    const auto failing = std::find_if(std::begin(kCases), std::end(kCases), [](const TwinCase& c) {
        return std::string(c.name) == "a member stored on a real on top is left to the handler";
    });
    // Fatal, since an iterator at the end must not be dereferenced in the next line; it fires when
    // the row has been renamed.
    ASSERT_NE(failing, std::end(kCases));
    const char* const program = failing->program;
    // A depth above 0 marks managed instances as read-only. It is a plain global, set to 1 here
    // and cleared again below.
    Rollback_ReadOnlyDepth = 1;
    // The buffer has a fixed size, and snprintf cuts a longer reason and ends it with a zero. The
    // "%s" keeps a percent sign in a reason from being taken as a format.
    snprintf(Rollback_ReadOnlyReason, sizeof(Rollback_ReadOnlyReason), "%s", "the reason");
    const std::string outcome = Outcome(program, Loop::Fast);
    // Back to 0 before the check, so a mismatch cannot leave later tests with read-only instances.
    // Outcome turns the expected error into text, which is why this line is reached at all.
    Rollback_ReadOnlyDepth = 0;
    // Against the table's row, the ending "- read only variable?" gives way to a full stop and the
    // reason; the part up to the variable's name stays.
    EXPECT_EQ(outcome, "error Pop :: Execution Error - Variable set failed <unknown variable>. the reason");
}

// The event type, a builtin variable, read twice by pushb and added up.
std::string EventTypeSum()
{
    // The number of a builtin variable is looked up by name when the text is made, so the test
    // does not depend on where event_type stands among the builtins.
    const std::string read = "pushb " + std::to_string(Variable_BuiltIn_Find("event_type")) + "\n";
    // Two reads and an add show that a read leaves one whole variable on the stack and can be
    // repeated: 7 + 7 = 14.
    return read + read + "add.v.v\nret.v";
}

TEST_F(FastPathTest, ABuiltinVariableReadsAlikeInAllThreeLoops)
{
    // The variable is global state that other tests share; its old value is kept and put back at
    // the end.
    const int32_t saved = Run_CurrentEventType;
    // A value other than 0 is wanted here; a read that gave 0 could then not pass for the right
    // one.
    Run_CurrentEventType = 7;
    const std::string program = EventTypeSum();
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome(program.c_str(), loop), "real 14");
    Run_CurrentEventType = saved;
}

// The argument variables, read by pushb, name the running frame's
// arguments: in a callee, after a catch in the frame that caught, in a run
// that script_execute starts and in the run's own frame after its calls
// returned.
std::string ArgumentVariablesProgram(const char* name)
{
    // Gives one line of assembly with its line break, so it can be put in front of further
    // instructions by plain concatenation.
    return "pushb " + std::to_string(Variable_BuiltIn_Find(name)) + "\n";
}

TEST_F(FastPathTest, ArgumentVariablesReadTheRunningFrameAlikeInAllThreeLoops)
{
    const std::string count = ArgumentVariablesProgram("argument_count");
    const std::string first = ArgumentVariablesProgram("argument0");
    // s0(a, b): argument_count + argument1.
    const std::string countPlusSecond = count + ArgumentVariablesProgram("argument1") + "add.v.v\nret.v";
    // s1(x) throws x.
    const char* const throwing = "push.v -13 0\ncall @@throw@@ 1\npopz.v\npush.d 0\nconv.d.v\nret.v";
    // s2(n): 7 thrown by s1 and caught, plus argument0.
    const std::string catching = "push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n"
                                 "push.d 7\nconv.d.v\ncall 100001 1\npopz.v\npush.d 0\nconv.d.v\nret.v\n"
                                 "caught:\ncall @@finish_catch@@ 0\npopz.v\ncall @@try_unhook@@ 0\npopz.v\n" +
        first + "add.v.v\nret.v";
    // script_execute comes with this group of rows; the first row's name stands for the group,
    // which is added as a whole or not at all.
    int32_t id;
    if (!Function_Find(g_ResourceScriptRows[0].name, &id))
        Function_AddRows(g_ResourceScriptRows);
    // The texts are built with the variables' numbers in them, hence c_str() on strings that live
    // to the end of the test. The parameter counts are 2, 1 and 1.
    VMTest_SetScripts({VMTest_MakeCode(countPlusSecond.c_str(), 2), VMTest_MakeCode(throwing, 1),
                       VMTest_MakeCode(catching.c_str(), 1)});
    // s2(5) + s0(3, 4) + script_execute(s0, 8, 9) + the run's own
    // argument_count, 0.
    const std::string program = "push.d 5\nconv.d.v\ncall 100002 1\npush.d 4\nconv.d.v\npush.d 3\nconv.d.v\n"
                                "call 100000 2\nadd.v.v\npush.d 9\nconv.d.v\npush.d 8\nconv.d.v\npush.d 100000\n"
                                "conv.d.v\ncall script_execute 3\nadd.v.v\n" +
        count + "add.v.v\nret.v";
    // The parts in numbers: s2(5) catches 7 and adds its own argument 5, which gives 12 and would
    // be 14 if argument0 still meant the 7 passed to s1. s0(3, 4) gives 2 + 4 = 6, and through
    // script_execute 2 + 9 = 11, the script itself not counted among the arguments. The run adds
    // its own count of 0, and 12 + 6 + 11 + 0 = 29.
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome(program.c_str(), loop), "real 29");
}

// The twins above test every inline form: each is bound by some program of
// the table or by the builtin variable's.
TEST_F(FastPathTest, EveryInlineFormIsBoundByAProgramOfTheTable)
{
    // One row calls test_set_global by name, and it has to be registered before that text is
    // assembled.
    SetTableScripts();
    bool bound[FASTOP_COUNT] = {};
    // Kept in a variable of its own: the list below stores a pointer into it, which a temporary
    // string would leave dangling.
    const std::string eventTypeSum = EventTypeSum();
    // The table's rows reach the scripts by a call, so the scripts' instructions do not appear in
    // the rows' own code and twelve of the scripts are listed here themselves. Scripts 4, 11 to 16
    // and 19 are not: a form that occurs in one of these alone needs an entry here or a row.
    std::vector<const char*> programs = {
        kFastFib,     kFastTwice,      kFastEcho,           kFastDepth,     kFastSelfMember,
        kFastSelfAdd, kFastDifference, kFastSelfAddThen,    kFastTwiceNext, kFastPick,
        kFastOnePlus, kFastArguments,  eventTypeSum.c_str()};
    for (const TwinCase& c : kCases)
        programs.push_back(c.program);
    for (const char* program : programs) {
        std::unique_ptr<CCode> code(VMTest_MakeCode(program));
        // Preparing fills fastOps with the form chosen for each instruction, without running
        // anything. Fatal, as the array would be no use after a failure.
        ASSERT_TRUE(VMBuffer_Prepare(code->bytecode)) << program;
        const VMBuffer* buffer = code->bytecode;
        // Two positions go along together: at is a byte offset into the code, n the instruction's
        // number, which is how fastOps is indexed. Instructions differ in length, so n cannot be
        // worked out from at: push.d 1, conv.d.v and ret.v stand at bytes 0, 12 and 16 with
        // numbers 0, 1 and 2.
        for (int32_t at = 0, n = 0; at < buffer->size; ++n) {
            bound[buffer->fastOps[n]] = true;
            // The length comes from the instruction word itself; a wrong one would put the walk in
            // the middle of an operand and take that for the next instruction.
            at += VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at));
        }
    }
    // Starts at FASTOP_PUSH8; the values before it are not checked. An EXPECT inside the loop
    // lists all forms without a program in one go, by number, not just the first.
    for (int op = FASTOP_PUSH8; op < FASTOP_COUNT; ++op)
        EXPECT_TRUE(bound[op]) << "form " << op;
}

// The fib twins above test the fast loop alone only while every one of
// fib's instructions has an inline form, its calls and returns too.
TEST_F(FastPathTest, FibRunsInlineThroughout)
{
    // The calls in fib name script 100000, so fib is installed as script 0 before a second copy is
    // prepared and inspected.
    VMTest_SetScripts({VMTest_MakeCode(kFastFib, 1)});
    std::unique_ptr<CCode> code(VMTest_MakeCode(kFastFib, 1));
    ASSERT_TRUE(VMBuffer_Prepare(code->bytecode));
    const VMBuffer* buffer = code->bytecode;
    // The same walk as in the coverage test: at counts bytes and n instructions.
    for (int32_t at = 0, n = 0; at < buffer->size; ++n) {
        // FASTOP_NONE marks an instruction without a form, which the fast loop passes to its
        // handler. None of fib's sixteen instructions may have it: with one of them left out, the
        // fib rows would compare the handler with itself at that place.
        EXPECT_NE(buffer->fastOps[n], FASTOP_NONE) << "instruction " << n;
        at += VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at));
    }
}

// A body deeper than the stack's margin, run at the bottom of a stack that
// recursion has grown: its frame's room is made before it runs.
TEST_F(FastPathTest, ABodyDeeperThanTheMarginRunsAlikeOnAGrownStack)
{
    // The body of s1, built to need much stack at once: 70 variables are pushed before the first
    // add takes two away.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "push.d 1\nconv.d.v\n";
    // Each add leaves one value for two, so 69 of them bring the 70 ones down to a single 70. A
    // slot overwritten or lost while the stack moved would change the sum.
    for (int i = 0; i < 69; ++i)
        deep += "add.v.v\n";
    deep += "ret.v";
    // s0(n): s1() when n < 1, else s0(n - 1) + 1.
    const char* recurse = R"(
        push.v -13 0
        push.d 1
        set.d.v 1
        bf deeper
        call 100001 0
        ret.v
    deeper:
        push.v -13 0
        push.d 1
        sub.d.v
        call 100000 1
        push.d 1
        add.d.v
        ret.v
    )";
    // s0 counts down from 300 to 0, which puts 301 of its frames on the stack before s1 starts.
    // s1's own need of 70 variables then comes on top of what the recursion already takes.
    VMTest_SetScripts({VMTest_MakeCode(recurse, 1), VMTest_MakeCode(deep)});
    // s1 returns 70, and 300 of the returns above it add 1 each: 370.
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome("push.d 300\nconv.d.v\ncall 100000 1\nret.v", loop), "real 370");
}

// A call site that has run goes to the script's code of the moment: after
// the script's code is swapped, its bytes prepared anew and the script
// table loaded again, in each loop.
TEST_F(FastPathTest, ACallFollowsItsScriptThroughEveryChange)
{
    // The argument is 4 throughout, and each state of the script answers it differently: 9 for x *
    // 2 + 1, 4 for the echo, 3 for fib, 7 for the last script. A stale target therefore shows by
    // its number which script was run.
    const char* caller = "push.d 4\nconv.d.v\ncall 100000 1\nret.v";
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
        // Set by hand, since Outcome takes a text and not a piece of code, and the call site here
        // has to be one that has run before. TearDown puts the switches back.
        g_VMDebugLoop = loop == Loop::Debug;
        g_VMFastPaths = loop != Loop::Generic;
        // Installed anew for each loop, because the steps below leave a different script in the
        // table.
        VMTest_SetScripts({VMTest_MakeCode(kFastTwice, 1), VMTest_MakeCode(kFastEcho, 1)});
        // The caller is assembled once per loop and kept through all the changes: its call site is
        // the thing under test.
        std::unique_ptr<CCode> code(VMTest_MakeCode(caller));
        // Like Outcome, but on the kept code. The lambda takes code by reference, and the value or
        // the error is turned into a string before result goes.
        const auto outcome = [&] {
            Val result;
            const std::string thrown = VMTest_Thrown([&] { VMTest_Run(code.get(), &result.v); });
            return thrown.empty() ? FastPath_Describe(result.v) : "error " + thrown;
        };
        EXPECT_EQ(outcome(), "real 9");
        // The second run goes through the same site again, so whatever the first one left there is
        // now in use. The later checks build on this state.
        EXPECT_EQ(outcome(), "real 9");
        // Exchanges the two scripts' code pointers: the call still says 100000, but script 0 is
        // now the echo and returns the 4 itself.
        std::swap(Script_Get(0)->code, Script_Get(1)->code);
        EXPECT_EQ(outcome(), "real 4");
        std::unique_ptr<CCode> fib(VMTest_MakeCode(kFastFib, 1));
        // Goes one level deeper: the script keeps its CCode and gets another bytecode inside it. A
        // site that compared the CCode's address alone would run the echo again and give 4. fib
        // calls 100000, that is, itself, and fib(4) = 3.
        std::swap(Script_Get(0)->code->bytecode, fib->bytecode);
        EXPECT_EQ(outcome(), "real 3");
        // Undone before fib goes out of scope, so each CCode is left with the bytecode it was made
        // with.
        std::swap(Script_Get(0)->code->bytecode, fib->bytecode);
        // Replaces the whole table, now with one script in place of two. The kept caller has to
        // find the new script 0, which returns 7 whatever it is given.
        VMTest_SetScripts({VMTest_MakeCode("push.d 7\nconv.d.v\nret.v", 1)});
        EXPECT_EQ(outcome(), "real 7");
    }
}

// Objects the test_collect calls freed.
int32_t g_Collected = 0;

// () -> undefined, after a whole collection with the freeing done here.
void F_TestCollect(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Taken right before the collection, so that the difference below counts what this collection
    // freed and nothing that went earlier.
    const int32_t before = g_GC.table.liveCount;
    GC_Collect(GC_LOAD_GENERATION);
    // The count is read after the collector's thread is done; read earlier it could still include
    // objects about to go.
    GC_WaitForThread();
    // Added up, because a program may call the builtin more than once, directly and through script
    // 0. The test sets the total to 0 before each program whose frees it checks.
    g_Collected += before - g_GC.table.liveCount;
    RValue_SetUndefined(&result);
}

// A struct whose only reference is a local survives a collection, in the
// running frame's slots and in the slots or locals object of the frames out
// from it, while an unreferenced one goes.
TEST_F(FastPathTest, ALocalHoldingTheOnlyReferenceKeepsItsStructAcrossACollection)
{
    Function_Add("test_collect", F_TestCollect, 0, false);
    // The collector's settings are global; the old state is kept for the last line of the test.
    const bool enabled = g_GCSettings.enabled;
    GC_Enable(true);
    // Frees during the collection instead of on the thread, so liveCount has dropped by the time
    // the builtin returns and the checks on it do not depend on timing.
    GC_SetThreadedFreeing(false);
    // What the tests keep stays: the global object and the roots' container.
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, g_pGlobalObject);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, g_pGlobalContainer);
    // s0(): a collection from a frame with local slots of its own.
    const char* collect = "call test_collect 0\nret.v";
    // s1(): a struct kept only in its local 1 across s0's collection, and
    // the struct's member 6 returned.
    const char* holdAcross = R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 6
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        call 100000 0
        popz.v
        pushl 1
        push.v -9 100012
        ret.v
    )";
    // s2(): s1 with its locals in a locals object made on first use.
    VMTest_SetScripts({WithLocalSlots(VMTest_MakeCode(collect), 1), WithLocalSlots(VMTest_MakeCode(holdAcross), 2),
                       VMTest_MakeCode(holdAcross)});
    // The struct in local 1 has to live, the second one, popped off at once, has to go. The
    // collection runs twice, from this frame and from script 0's, which has a slot array of its
    // own, so the caller's local is then one frame out. Reading member 100012 afterwards gives 5
    // if the struct is still whole.
    const char* program = R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        call @@NewObject@@ 0
        popz.v
        call test_collect 0
        popz.v
        call 100000 0
        popz.v
        pushl 1
        push.v -9 100012
        ret.v
    )";
    // Two frames out of the collecting one, each with its struct in a local.
    const char* nested = R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 5
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        call @@NewObject@@ 0
        popz.v
        call 100001 0
        pushl 1
        push.v -9 100012
        add.v.v
        ret.v
    )";
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
        // Each of the two programs must free something of its own, so the total starts again.
        g_Collected = 0;
        EXPECT_EQ(Outcome(program, loop), "real 5");
        // Without this check the survival would prove little: a collection that freed nothing at
        // all would pass as well.
        EXPECT_GT(g_Collected, 0);
        g_Collected = 0;
        // The script gives 6 from its own struct and the caller adds 5 from the struct in its
        // local, 11 in all; both frames were waiting while script 0 collected.
        EXPECT_EQ(Outcome(nested, loop), "real 11");
        EXPECT_GT(g_Collected, 0);
        // Script 2 is the same text as script 1 without slots. Its value alone is checked, because
        // the program drops no struct for the collection to find.
        EXPECT_EQ(Outcome("call 100002 0\nret.v", loop), "real 6") << "a caller's locals object";
    }
    // The borrowed root slots are emptied and the settings put back, in the reverse order of the
    // setup. These lines are reached after failed checks too, since EXPECT does not leave the
    // test.
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, nullptr);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, nullptr);
    GC_SetThreadedFreeing(true);
    GC_Enable(enabled);
}

// The self and other of every running frame, and those its try records
// hold, stay across a collection.
TEST_F(FastPathTest, TheStructAWithBlockOrItsCatchCodeRunsAsSurvivesACollection)
{
    // Looked up first, because the test before this one adds the same builtin and either may be
    // run alone.
    int32_t id;
    if (!Function_Find("test_collect", &id))
        Function_Add("test_collect", F_TestCollect, 0, false);
    // The same preparation as in the test before: collector on, freeing on this thread, the global
    // object and the roots' container held by borrowed slots.
    const bool enabled = g_GCSettings.enabled;
    GC_Enable(true);
    GC_SetThreadedFreeing(false);
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, g_pGlobalObject);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, g_pGlobalContainer);
    // A new struct, referenced by nothing but the running frame, as self
    // across a collection: in a with-block over it, and in the catch code of
    // a throw in such a block, whose block is gone by then.
    const char* inWith = R"(
        call @@NewObject@@ 0
        pushenv.struct end
    body:
        push.d 4
        conv.d.v
        pop.v.v -1 100005
        call test_collect 0
        popz.v
        push.v -1 100005
        pop.v.v -7 0
    end:
        popenv body
        pushl 0
        ret.v
    )";
    // The thrown 5 is dropped first; the block that held the struct is gone, and the struct
    // remains self by way of the try record. After the collection the member is pushed while the
    // hook still stands, and then finish_catch and try_unhook run with that value waiting below.
    // Read after the unhook, -1 would name the self the try was entered with.
    const char* inCatch = R"(
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        call @@NewObject@@ 0
        pushenv.struct end
    body:
        push.d 4
        conv.d.v
        pop.v.v -1 100005
        push.d 5
        conv.d.v
        call @@throw@@ 1
        popz.v
    end:
        popenv body
        call @@try_unhook@@ 0
        popz.v
        push.d 0
        conv.d.v
        ret.v
    caught:
        popz.v
        call test_collect 0
        popz.v
        push.v -1 100005
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        ret.v
    )";
    // Both programs give 4, the marker stored in the struct before the collection. Another number,
    // or an error about the member, means that the struct was freed or that self no longer pointed
    // to it.
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
        EXPECT_EQ(Outcome(inWith, loop), "real 4") << "with, loop " << int(loop);
        EXPECT_EQ(Outcome(inCatch, loop), "real 4") << "catch, loop " << int(loop);
    }
    // The slots and settings go back to what the other tests expect.
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, nullptr);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, nullptr);
    GC_SetThreadedFreeing(true);
    GC_Enable(enabled);
}

// A variable of an instance as self, made by the handler and then read and
// stored in a loop.
TEST_F(FastPathTest, AnInstanceAsSelfRunsAlikeInAllThreeLoops)
{
    // An instance takes the place of the fixture's self here, so the forms for self's members are
    // tried on a CInstance and not just on a struct. It is made once, and its variable 100012
    // carries over from loop to loop.
    auto* instance = new CInstance(3.0f, 0.0f, 100001, -1, false);
    // A root, not a root-stack entry: the collector does not scan that stack.
    GC_AddRoot(instance);
    // Adds 0 to 49 into self's member 100012: 49 * 50 / 2 = 1225. The store at the top makes the
    // variable in the first run; in the later ones it is there already and is set back to 0,
    // without which the second loop would return 2450.
    const char* program = R"(
        push.d 0
        conv.d.v
        pop.v.v -1 100012
        push.d 0
        conv.d.v
        pop.v.v -7 1
    loop:
        pushl 1
        push.d 50
        set.d.v 1
        bf done
        push.v -1 100012
        pushl 1
        add.v.v
        pop.v.v -1 100012
        pushl 1
        push.d 1
        add.d.v
        pop.v.v -7 1
        b loop
    done:
        push.v -1 100012
        ret.v
    )";
    // Assembled once and run by all three loops, so the later ones meet member accesses that have
    // already run on this instance.
    std::unique_ptr<CCode> code(VMTest_MakeCode(program));
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic}) {
        g_VMDebugLoop = loop == Loop::Debug;
        g_VMFastPaths = loop != Loop::Generic;
        Val result;
        // VM_Exec is called directly so that the self can be chosen. The instance is both self and
        // other, there are no arguments, and a result value is passed in to be filled.
        VM_Exec(code.get(), instance, instance, &result.v, nullptr, 0, nullptr);
        EXPECT_EQ(FastPath_Describe(result.v), "real 1225");
    }
    // Ends the hold taken above; from here on the instance is left to the collector, and nothing
    // below uses it.
    GC_RemoveRoot(instance);
}

// A frame finds its locals again after calls whose frames made no locals
// object of their own.
TEST_F(FastPathTest, LocalsSurviveCallsThatMakeNone)
{
    // fib and the doubling script have no slots and store no locals at all, so none of their
    // frames makes a locals object.
    VMTest_SetScripts({VMTest_MakeCode(kFastFib, 1), VMTest_MakeCode(kFastTwice, 1)});
    // The caller stores local 100001 without slots, so it does keep a locals object. fib(10) = 55
    // runs through a long series of calls and returns before the local is read again; 55 + 5 = 60.
    // A return that forgot to make the caller's object current would lose the 5.
    const char* program = R"(
        push.d 5
        conv.d.v
        pop.v.v -7 100001
        push.d 10
        conv.d.v
        call 100000 1
        pushl 100001
        add.v.v
        ret.v
    )";
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome(program, loop), "real 60");
}

// () -> 1 when the self the code reads is the current one builtins see.
void F_TestCurrentSelf(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // The parameter self is what the VM hands over for the call, the global what builtins consult
    // by themselves. They agree while the frame's self is current, and the program returns the 1
    // or 0 directly.
    RValue_SetReal(&result, g_pCurrentSelf == self ? 1.0 : 0.0);
}

// A method that ran with another struct as self gives the caller's self back
// to the builtins, called by handler and inline alike.
TEST_F(FastPathTest, AReturnFromAMethodOnAnotherStructMakesTheCallersSelfCurrent)
{
    int32_t id;
    if (!Function_Find("test_current_self", &id))
        Function_Add("test_current_self", F_TestCurrentSelf, 0, false);
    // Needed for member 100020, the unbound method over script 1, and for the script behind it.
    SetTableScripts();
    // The method runs on a new struct, and its result is dropped at once. The builtin called next
    // compares the two selfs: 1 when the return has put the fixture's self back, 0 when the struct
    // is still the current one.
    const char* program = R"(
        push.d 20
        conv.d.v
        call @@NewObject@@ 0
        push.v -1 100020
        callv 1
        popz.v
        call test_current_self 0
        ret.v
    )";
    // The inline call and return and those of the handlers are all tried, as none may skip the
    // step; the result is a number and prints as "real 1".
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome(program, loop), "real 1");
}

// An array against undefined, against itself and against a number, by each
// of the six comparison kinds, on either side and as a branch's condition:
// the three loops give one outcome, and equality of an array with undefined
// is false whichever side each is on.
TEST_F(FastPathTest, ArrayComparisonsGiveOneOutcomeInEveryLoop)
{
    // undefined gets into the local by a store, as in the table: a local that was not set raises
    // an error when pushed, and the comparison would not be reached.
    const std::string undefinedLocal = "pop.v.u -12 100001\n";
    const std::string array = "call @@NewLXLArray@@ 0\n";
    const std::string undefinedValue = "pushl 100001\n";
    const std::string number = "push.d 1\nconv.d.v\n";
    // The operands are pushed left first. The order of the rows matters: the checks after the loop
    // take rows 0 and 1 as the undefined pairs and row 2 as the array against itself, where dup.v
    // 0 copies the top value so that both sides are the same array.
    const struct {
        const char* name;
        std::string operands;
    } pairs[] = {
        {"arr, undefined", undefinedLocal + array + undefinedValue},
        {"undefined, arr", undefinedLocal + undefinedValue + array},
        {"arr, itself", array + "dup.v 0\n"},
        {"arr, number", array + number},
        {"number, arr", number + array},
    };
    // Turns the comparison into a branch: 1 when it holds, 0 when bf goes to no. A set followed by
    // a branch can run as one joined form, which is a different piece of code from the set that
    // ret.b ends.
    const std::string asBranch = "bf no\npush.d 1\nconv.d.v\nret.v\nno:\npush.d 0\nconv.d.v\nret.v\n";
    // Five pairs, six kinds and two endings make 60 programs, each run in the three loops.
    for (const auto& pair : pairs) {
        for (int kind = 1; kind <= 6; ++kind) {
            const std::string compare = pair.operands + "set.v.v " + std::to_string(kind) + "\n";
            for (const std::string& program : {compare + "ret.b\n", compare + asBranch}) {
                // An error counts as an outcome: comparing two arrays by order raises one, and
                // then the same text is required of the other loops.
                const std::string fast = Outcome(program.c_str(), Loop::Fast);
                EXPECT_EQ(Outcome(program.c_str(), Loop::Debug), fast) << pair.name << " kind " << kind;
                EXPECT_EQ(Outcome(program.c_str(), Loop::Generic), fast) << pair.name << " kind " << kind;
            }
        }
    }
    // The loop above asks for agreement alone, so the answers themselves are fixed here. Agreement
    // was tested already, which makes a check in the fast loop enough.
    for (const int pair : {0, 1}) {
        EXPECT_EQ(Outcome((pairs[pair].operands + "set.v.v 3\nret.b\n").c_str(), Loop::Fast), "bool 0");
        EXPECT_EQ(Outcome((pairs[pair].operands + "set.v.v 4\nret.b\n").c_str(), Loop::Fast), "bool 1");
    }
    // The counterpart: an array is equal to itself, so a form that answered false whenever an
    // array turned up would fail.
    EXPECT_EQ(Outcome((pairs[2].operands + "set.v.v 3\nret.b\n").c_str(), Loop::Fast), "bool 1");
}

// with (A) try with (B) with (C) { throw } catch: the catch code reads self
// as C until it unhooks its try record, then as A; the result is ten times
// the first marker plus the second. The throw comes from the block, from a
// script it calls, or from a builtin's error.
const char* kNestedWithCatch = R"(
    call @@NewObject@@ 0
    pushenv.struct outerEnd
outer:
    push.d 1
    conv.d.v
    pop.v.v -1 100005
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    call @@NewObject@@ 0
    pushenv.struct middleEnd
middle:
    push.d 2
    conv.d.v
    pop.v.v -1 100005
    call @@NewObject@@ 0
    pushenv.struct innerEnd
inner:
    push.d 3
    conv.d.v
    pop.v.v -1 100005
    %THROW%
innerEnd:
    popenv inner
middleEnd:
    popenv middle
    call @@try_unhook@@ 0
    popz.v
    push.d 0
    conv.d.v
    pop.v.v -7 0
    b outerEnd
caught:
    popz.v
    push.v -1 100005
    push.d 10
    mul.d.v
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    push.v -1 100005
    add.v.v
    pop.v.v -7 0
outerEnd:
    popenv outer
    pushl 0
    ret.v
)";

// with (A) try { try with (B) { throw } finally } catch: the finally code
// reads B, unhooks to A and throws on; the outer catch reads A. The result
// is 100 times the finally's first marker, 10 times its second, plus the
// catch's.
const char* kNestedWithFinally = R"(
    call @@NewObject@@ 0
    pushenv.struct outerEnd
outer:
    push.d 1
    conv.d.v
    pop.v.v -1 100005
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    push.i @finally
    conv.i.v
    push.i -1
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    call @@NewObject@@ 0
    pushenv.struct innerEnd
inner:
    push.d 2
    conv.d.v
    pop.v.v -1 100005
    push.d 5
    conv.d.v
    call @@throw@@ 1
    popz.v
innerEnd:
    popenv inner
    push.d 0
    conv.d.v
finally:
    popz.v
    push.v -1 100005
    push.d 100
    mul.d.v
    call @@try_unhook@@ 0
    popz.v
    push.v -1 100005
    push.d 10
    mul.d.v
    add.v.v
    pop.v.v -7 0
    call @@finish_finally@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    b outerEnd
caught:
    popz.v
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    pushl 0
    push.v -1 100005
    add.v.v
    pop.v.v -7 0
outerEnd:
    popenv outer
    pushl 0
    ret.v
)";

// Runs the two nested programs, which write a different marker into the self of each with-block,
// so that the digits of the result say whose self was read where. The throw's self applies in the
// catch or finally code until try_unhook, and the one from outside the try after it.
TEST_F(FastPathTest, CatchAndFinallyCodeReadTheThrowsSelfUntilTheUnhookInAllThreeLoops)
{
    // s0() throws 5 from whatever self it is called with.
    VMTest_SetScripts({VMTest_MakeCode("push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v\npush.d 0\nconv.d.v\nret.v")});
    // Three sources of the same event: a throw in the block itself, a throw one script frame
    // further in, which has to be left first, and an error raised by a builtin. Each ends with
    // popz.v for the value the call would have left, which runs just when nothing was thrown.
    for (const char* thrower : {"push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v", "call 100000 0\npopz.v",
                                "push.s \"boom\"\nconv.s.v\ncall test_fail 1\npopz.v"}) {
        std::string program = kNestedWithCatch;
        // The marker %THROW% is seven characters long and stands once in the template; find must
        // succeed, since its result goes straight into replace.
        program.replace(program.find("%THROW%"), 7, thrower);
        // 31 is 3 * 10 + 1: the catch code reads the innermost struct's 3, and after the unhook
        // the outer struct's 1. Without the throw's self the first digit would be 1, the outer
        // struct's, and 33 would mean that the unhook did not restore it.
        for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
            EXPECT_EQ(Outcome(program.c_str(), loop), "real 31") << thrower << " in loop " << int(loop);
    }
    // 211 is 2 * 100 + 1 * 10 + 1. The finally code sees the inner struct's 2, then after its
    // unhook the outer struct's 1; finish_finally throws on, and the outer catch, reached from
    // there, unhooks and reads the outer 1 as well. The result would stop at 210 if the error
    // ended in the finally.
    for (const Loop loop : {Loop::Fast, Loop::Debug, Loop::Generic})
        EXPECT_EQ(Outcome(kNestedWithFinally, loop), "real 211") << "loop " << int(loop);
}

}  // namespace
