#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using namespace scripttest;

RValue Undefined()
{
    RValue v;
    RValue_SetUndefined(&v);
    return v;
}
RValue BoolHolding(double d)
{
    RValue v;
    v.real = d;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

// Runs a getter as the builtin "probe" would, so that messages name it.
template <typename F>
auto AsBuiltin(F read)
{
    static RFunction row = {"probe", nullptr, 1, -1};
    RFunction* saved = g_pCurrentBuiltin;
    g_pCurrentBuiltin = &row;
    auto value = read();
    g_pCurrentBuiltin = saved;
    return value;
}

TEST(Arguments, NumbersConvertAsTheGettersSay)
{
    RValue args[] = {Real(3000000000.0), Real(-1.7), Real(-1), Real(4294967295.0), Real(NAN)};
    EXPECT_EQ(Arg_GetInt32(args, 0), -1294967296);
    EXPECT_EQ(Arg_GetInt32(args, 1), -1);
    EXPECT_EQ(Arg_GetUInt32(args, 2), 4294967295u);
    EXPECT_EQ(Arg_GetUInt32(args, 3), 4294967295u);
    EXPECT_EQ(Arg_GetInt64(args, 4), INT64_MIN);
    EXPECT_EQ(Arg_GetPointer(args, 0), 3000000000);
}

TEST(Arguments, WrongKindsNameTheBuiltinAndFallBack)
{
    ErrorCapture errors;
    RValue args[] = {Str("-5"), Undefined(), Str("yes"), Str("12"), BoolHolding(NAN)};
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetReal(args, 0); }), 0.0);
    EXPECT_EQ(errors.Last(), "probe argument 1 incorrect type (string) expecting a Number (VXGR)");
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetFloat(args, 0); }), -5.0f);
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetReal(args, 3); }), 12.0);
    errors.Clear();
    EXPECT_FALSE(AsBuiltin([&] { return Arg_GetBool(args, 1); }));
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_FALSE(AsBuiltin([&] { return Arg_GetBool(args, 2); }));
    EXPECT_EQ(errors.Last(), "probe argument 3 incorrect type (string) expecting a Boolean (VXGB)");
    EXPECT_TRUE(Arg_GetBool(args, 4));
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetInt32(args, 1); }), 0);
    EXPECT_EQ(errors.Last(), "probe argument 2 incorrect type (undefined) expecting a Number (VXGI32)");
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetPointer(args, 2); }), -1);
    EXPECT_EQ(errors.Last(), "probe argument 3 incorrect type (string) expecting a Number or Pointer");
    EXPECT_EQ(AsBuiltin([&] { return Arg_GetPointerStrict(args, 3); }), nullptr);
    EXPECT_EQ(errors.Last(), "probe argument 4 incorrect type (string) expecting a Pointer");
    EXPECT_STREQ(AsBuiltin([&] { return Arg_GetString(args, 1); }), "");
    EXPECT_EQ(errors.Last(), "probe argument 2 incorrect type (undefined) expecting a String (VXGS)");
    for (RValue& arg : args)
        RValue_Free(&arg);
}

TEST(Arguments, TextsOfOneCallStayValidUntilTheReset)
{
    Arg_ResetScratch();
    RValue args[] = {Real(2.5), Real(7)};
    const char* first = Arg_GetString(args, 0);
    std::vector<const char*> more;
    for (int i = 0; i < 200; ++i)
        more.push_back(Arg_GetString(args, 1));
    EXPECT_STREQ(first, "2.50");
    for (const char* text : more)
        ASSERT_STREQ(text, "7");
    Arg_ResetScratch();
}

// The interpreter resets after every builtin call: the texts of one call
// must not pile up behind those of the calls before it.
TEST(Arguments, AResetHandsTheSameAreaOutAgain)
{
    Arg_ResetScratch();
    RValue args[] = {Real(2.5)};
    const char* first = Arg_GetString(args, 0);
    Arg_ResetScratch();
    Arg_ResetScratch();
    EXPECT_EQ(Arg_GetString(args, 0), first);
    Arg_ResetScratch();
}

int g_GetterCalls = 0;
RFunction* g_SeenRow = nullptr;

void Echo(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ++g_GetterCalls;
    g_SeenRow = g_pCurrentBuiltin;
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    if (argc > 0)
        RValue_Assign(&result, &args[argc - 1]);
}

TEST(BuiltinTable, RowsAreFoundByNameAndCalledByIndex)
{
    const int32_t before = g_FunctionCount;
    Function_Add("test_echo", Echo, -1, false);
    Function_Add("test_echo", nullptr, 0, false);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("test_echo", &id));
    EXPECT_EQ(id, before);
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find("test_missing", &id));

    RValue a = Real(1);
    RValue b = Str("last");
    RValue* argv[] = {&a, &b};
    RValue result = Real(9);
    g_GetterCalls = 0;
    Builtin_Call(nullptr, nullptr, &result, 2, before, argv);
    EXPECT_EQ(g_GetterCalls, 1);
    EXPECT_EQ(g_SeenRow, &g_Functions[before]);
    EXPECT_EQ(g_pCurrentBuiltin, nullptr);
    EXPECT_STREQ(RValue_Text(&result), "last");
    EXPECT_EQ(b.str->refCount, 2);
    RValue_Free(&result);
    RValue_Free(&b);
}

// The sum of the reals it was given, after checking it starts undefined.
void Sum(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ++g_GetterCalls;
    g_SeenRow = g_pCurrentBuiltin;
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        sum += args[i].real;
    RValue_SetReal(&result, sum);
}

// Whether the call is the plain one or takes the longer road (a result that
// holds a reference, more arguments than fit on the stack), the body sees
// an undefined result and every argument, and the old result is released.
TEST(BuiltinTable, EveryCallReleasesTheOldResultAndPassesEveryArgument)
{
    const int32_t id = g_FunctionCount;
    Function_Add("test_sum_all", Sum, -1, false);
    RValue held = Str("held");
    for (const int argc : {0, 1, 2, 16, 17, 40}) {
        for (const bool holding : {false, true}) {
            std::vector<RValue> values;
            std::vector<RValue*> argv;
            for (int i = 0; i < argc; ++i)
                values.push_back(Real(i + 1));
            for (RValue& value : values)
                argv.push_back(&value);
            RValue result = Real(9);
            if (holding)
                RValue_Copy(&result, &held);
            g_GetterCalls = 0;
            Builtin_Call(nullptr, nullptr, &result, argc, id, argv.data());
            EXPECT_EQ(g_GetterCalls, 1) << argc << " " << holding;
            EXPECT_EQ(g_SeenRow, &g_Functions[id]);
            EXPECT_EQ(g_pCurrentBuiltin, nullptr);
            EXPECT_EQ(result.real, argc * (argc + 1) / 2.0) << argc << " " << holding;
            EXPECT_EQ(held.str->refCount, 1) << argc << " " << holding;
        }
    }
    RValue_Free(&held);
}

void Raise(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    throw std::runtime_error("raised");
}

// A body that raises leaves the running builtin as it found it, on the plain
// road and on the longer one, and a heap copy of its arguments is freed.
TEST(BuiltinTable, ABodyThatRaisesRestoresTheRunningBuiltin)
{
    const int32_t id = g_FunctionCount;
    Function_Add("test_raise", Raise, -1, false);
    RFunction outer = {"outer", nullptr, 0, -1};
    g_pCurrentBuiltin = &outer;
    RValue value = Real(1);
    std::vector<RValue*> argv(40, &value);
    for (const int argc : {1, 40}) {
        RValue result = Real(0);
        EXPECT_THROW(Builtin_Call(nullptr, nullptr, &result, argc, id, argv.data()), std::runtime_error) << argc;
        EXPECT_EQ(g_pCurrentBuiltin, &outer) << argc;
    }
    g_pCurrentBuiltin = nullptr;
}

int g_InPlaceCalls = 0;

// Doubles one real where the caller keeps it; declines anything else.
bool DoubleInPlace(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue** argv)
{
    ++g_InPlaceCalls;
    g_SeenRow = g_pCurrentBuiltin;
    if (argc != 1 || RValue_Kind(argv[0]) != VALUE_REAL)
        return false;
    RValue_SetReal(&result, argv[0]->real * 2);
    return true;
}

TEST(BuiltinTable, AnInPlaceBodyRunsFirstAndLeavesWhatItDeclinesToTheRow)
{
    const int32_t id = g_FunctionCount;
    Function_Add("test_in_place", Echo, -1, false);
    const BuiltinArgvRow forms[] = {{"test_in_place", DoubleInPlace}, {"test_in_place_missing", DoubleInPlace}};
    Function_AddArgvRows(forms);
    RValue number = Real(4);
    RValue text = Str("text");
    RValue* numberArgs[] = {&number};
    RValue* textArgs[] = {&text};
    RValue result = Real(9);
    g_GetterCalls = 0;
    g_InPlaceCalls = 0;
    Builtin_Call(nullptr, nullptr, &result, 1, id, numberArgs);
    EXPECT_EQ(result.real, 8.0);
    EXPECT_EQ(g_GetterCalls, 0);
    EXPECT_EQ(g_SeenRow, &g_Functions[id]);
    EXPECT_EQ(g_pCurrentBuiltin, nullptr);

    Builtin_Call(nullptr, nullptr, &result, 1, id, textArgs);
    EXPECT_EQ(g_InPlaceCalls, 2);
    EXPECT_EQ(g_GetterCalls, 1) << "declined: the row's body on copied arguments";
    EXPECT_STREQ(RValue_Text(&result), "text");

    Function_Replace("test_in_place", Echo);
    Builtin_Call(nullptr, nullptr, &result, 1, id, numberArgs);
    EXPECT_EQ(g_InPlaceCalls, 2) << "a replaced row loses its in-place body";
    EXPECT_EQ(result.real, 4.0);
    RValue_Free(&result);
    RValue_Free(&text);
}

// (a, b, c) -> "count|kind,kind,kind".
void Kinds(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    std::string seen = std::to_string(argc) + "|";
    for (int i = 0; i < 3; ++i)
        seen += std::string(i ? "," : "") + RValue_KindName(&args[i]);
    RValue_SetString(&result, seen.c_str());
}

// (twenty values) -> the kind of the last.
void LastOfTwenty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetString(&result, RValue_KindName(&args[19]));
}

std::string TakeText(RValue& result)
{
    std::string text = Text(result);
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    return text;
}

// A builtin called with fewer arguments than its row declares reads the
// rest as undefined and is told how many were passed, on every road from
// native code: by number (after a call that left values on the stack), as
// script_execute calls it, and through a method value.
TEST(BuiltinTable, MissingArgumentsReadAsUndefined)
{
    const int32_t id = g_FunctionCount;
    Function_Add("test_kinds", Kinds, 3, false);
    Function_Add("test_last_of_twenty", LastOfTwenty, 20, false);
    RValue values[] = {Real(1), Real(2), Real(3)};
    RValue* argv[] = {&values[0], &values[1], &values[2]};
    RValue result;
    RValue_SetUndefined(&result);

    Builtin_Call(nullptr, nullptr, &result, 3, id, argv);
    EXPECT_EQ(TakeText(result), "3|number,number,number");
    Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
    EXPECT_EQ(TakeText(result), "1|number,undefined,undefined");
    Builtin_Call(nullptr, nullptr, &result, 0, id, argv);
    EXPECT_EQ(TakeText(result), "0|undefined,undefined,undefined");
    Builtin_Call(nullptr, nullptr, &result, 0, id + 1, argv);
    EXPECT_EQ(TakeText(result), "undefined");

    Builtin_CallRow(&g_Functions[id], result, nullptr, nullptr, 1, values);
    EXPECT_EQ(TakeText(result), "1|number,undefined,undefined");

    CScriptRef* native = Function_CreateNative(Kinds, 3, false);
    JS_CallFunction(nullptr, nullptr, &result, native, 1, values);
    EXPECT_EQ(TakeText(result), "1|number,undefined,undefined");

    // Method_Call copies exactly the arguments passed: a read past them
    // would leave the copies.
    RValue number = Real(id);
    Method_Call(nullptr, nullptr, &result, 1, &number, argv);
    EXPECT_EQ(TakeText(result), "1|number,undefined,undefined");
    Method_Call(nullptr, nullptr, &result, 0, &number, nullptr);
    EXPECT_EQ(TakeText(result), "0|undefined,undefined,undefined");
}

// (a, b, c) in place -> "in place N", N of them numbers.
bool KindsInPlace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue** argv)
{
    int numbers = 0;
    for (int i = 0; i < 3; ++i)
        numbers += RValue_Kind(argv[i]) == VALUE_REAL ? 1 : 0;
    RValue_SetString(&result, ("in place " + std::to_string(numbers)).c_str());
    return true;
}

// A row with an in-place body called with fewer arguments than it declares
// goes to the row's own body, which reads the rest as undefined; the
// in-place body reads the caller's pointers and sees only full calls. More
// than 16 arguments are copied in full.
TEST(BuiltinTable, AShortCallOfARowWithAnInPlaceBodyTakesTheRow)
{
    const int32_t id = g_FunctionCount;
    Function_Add("test_kinds_in_place", Kinds, 3, false);
    Function_Add("test_last_of_twenty_again", LastOfTwenty, 20, false);
    const BuiltinArgvRow forms[] = {{"test_kinds_in_place", KindsInPlace}};
    Function_AddArgvRows(forms);
    RValue values[17];
    std::vector<RValue*> argv;
    for (RValue& value : values) {
        value = Real(1);
        argv.push_back(&value);
    }
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, 3, id, argv.data());
    EXPECT_EQ(TakeText(result), "in place 3");
    Builtin_Call(nullptr, nullptr, &result, 1, id, argv.data());
    EXPECT_EQ(TakeText(result), "1|number,undefined,undefined");
    Builtin_Call(nullptr, nullptr, &result, 0, id, nullptr);
    EXPECT_EQ(TakeText(result), "0|undefined,undefined,undefined");
    Builtin_Call(nullptr, nullptr, &result, 17, id + 1, argv.data());
    EXPECT_EQ(TakeText(result), "undefined");
    Builtin_CallRow(&g_Functions[id + 1], result, nullptr, nullptr, 17, values);
    EXPECT_EQ(TakeText(result), "undefined");
}

TEST(BuiltinTable, AnIndexOutsideTheTableIsReportedNotCalled)
{
    ErrorCapture errors;
    RValue result = Real(1);
    Builtin_Call(nullptr, nullptr, &result, 0, g_FunctionCount + 5, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    EXPECT_FALSE(errors.Messages().empty());
}

}  // namespace
