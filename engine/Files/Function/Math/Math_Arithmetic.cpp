// Arithmetic and trigonometry, and the functions of argument lists (min,
// max, mean, median, choose); the direct entry points of abs and min.
#include <cmath>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Math_Numeric.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Direct.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Shared by the functions that take one number. It does not look at argc, so it depends on the
// caller supplying at least one argument, as the count of 1 in the rows states.
double ArithmeticArg(const RValue* args)
{
    return Arg_GetReal(args, 0);
}

// The argument with the smallest (or largest) number, the first of equals;
// a NaN never wins and is never beaten. Argument i is at(i), its number number(i).
template <typename At, typename Number>
void PickExtreme(RValue* result, int32_t argc, At at, Number number, bool smallest)
{
    // An empty list gives 0, and number(0) is not called when there is no argument 0.
    if (argc <= 0) {
        Result_SetReal(*result, 0.0);
        return;
    }
    // The strict comparison keeps the earlier of two equals: for min(3, 1, 1) the winner moves to
    // index 1 and stays there. Comparisons with NaN are false, so the outcome depends on order:
    // min(NaN, 1) gives NaN and min(1, NaN) gives 1. The winning argument itself is copied, not
    // the number read from it, so the result keeps that argument's kind.
    int32_t winner = 0;
    double best = number(0);
    for (int32_t i = 1; i < argc; ++i) {
        const double value = number(i);
        if (smallest ? value < best : value > best) {
            best = value;
            winner = i;
        }
    }
    // The result may itself be an argument: every number is read before it
    // changes, and it stays as it is when it wins.
    if (at(winner) != result)
        RValue_Copy(result, at(winner));
}

// Takes x by pointer so that Math_ClampUnit can adjust it in place before the arc function reads
// it. When this returns false the message is already printed, and the callers leave result
// unwritten. The degree versions pass the radian names, so their messages read the same.
bool ArcArgument(double* x, const char* function)
{
    if (Math_ClampUnit(x))
        return true;
    Error_Print("Error in function %s().", function);
    return false;
}

void F_Abs(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::fabs(ArithmeticArg(args)));
}

void F_Round(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_Round(ArithmeticArg(args)));
}

void F_Floor(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::floor(ArithmeticArg(args)));
}

void F_Ceil(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::ceil(ArithmeticArg(args)));
}

void F_Sign(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_Sign(ArithmeticArg(args)));
}

void F_Frac(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_Frac(ArithmeticArg(args)));
}

void F_Sqrt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = ArithmeticArg(args);
    // NaN needs its own test because NaN < 0 is false and would slip past the next check. Both
    // error paths return without writing result.
    if (std::isnan(x)) {
        Error_Print("Cannot apply sqrt to NaN");
        return;
    }
    if (x < 0) {
        Error_Print("Cannot apply sqrt to negative number.");
        return;
    }
    Result_SetReal(result, std::sqrt(x));
}

void F_Sqr(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = ArithmeticArg(args);
    Result_SetReal(result, x * x);
}

void F_Exp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::exp(ArithmeticArg(args)));
}

// There is no range check as in F_Sqrt: std::log gives minus infinity for 0 and NaN for a negative
// number, and these become the result.
void F_Ln(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::log(ArithmeticArg(args)));
}

// Uses the change of base: for 8 this is 2.0794 / 0.6931 = 3. The quotient of two rounded
// logarithms can differ from the exact answer in its last bits.
void F_Log2(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::log(ArithmeticArg(args)) / std::log(2.0));
}

void F_Log10(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, std::log10(ArithmeticArg(args)));
}

// The sine goes through Math_ZeroSmall because the double nearest to pi is not pi itself: its sine
// comes out near 1.2e-16 instead of 0. The other trigonometric functions here do the same.
void F_Sin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::sin(ArithmeticArg(args))));
}

// The cast selects the float overload of std::cos, so this works in single precision while F_Sin,
// F_Tan and F_DCos use double. Removing the cast would change the results that scripts see.
void F_Cos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::cos(float(ArithmeticArg(args)))));
}

void F_Tan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::tan(ArithmeticArg(args))));
}

// The argument is read as a float and then widened, so 0.1 enters as about 0.1000000015. F_ArcCos
// and F_DArcSin read a double.
void F_ArcSin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    double x = Arg_GetFloat(args, 0);
    if (ArcArgument(&x, "arcsin"))
        Result_SetReal(result, Math_ZeroSmall(std::asin(x)));
}

void F_ArcCos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    double x = ArithmeticArg(args);
    if (ArcArgument(&x, "arccos"))
        Result_SetReal(result, Math_ZeroSmall(std::acos(x)));
}

void F_ArcTan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::atan(ArithmeticArg(args))));
}

// y comes first. Both signs are used to find the quadrant: arctan2(1, -1) gives about 2.356, where
// the arctangent of the quotient -1 would give -0.785.
void F_ArcTan2(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double y = Arg_GetReal(args, 0);
    const double x = Arg_GetReal(args, 1);
    Result_SetReal(result, Math_ZeroSmall(std::atan2(y, x)));
}

// The angle is turned into radians before the sine, so 30 becomes about 0.5236 and the result
// about 0.5.
void F_DSin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::sin(Math_DegToRad(ArithmeticArg(args)))));
}

void F_DCos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::cos(Math_DegToRad(ArithmeticArg(args)))));
}

void F_DTan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(std::tan(Math_DegToRad(ArithmeticArg(args)))));
}

// The conversion to degrees comes before Math_ZeroSmall, so smallness is judged in degrees. An
// input of 0.5 gives about 0.5236 radians and then 30.
void F_DArcSin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    double x = ArithmeticArg(args);
    if (ArcArgument(&x, "arcsin"))
        Result_SetReal(result, Math_ZeroSmall(Math_RadToDeg(std::asin(x))));
}

void F_DArcCos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    double x = ArithmeticArg(args);
    if (ArcArgument(&x, "arccos"))
        Result_SetReal(result, Math_ZeroSmall(Math_RadToDeg(std::acos(x))));
}

void F_DArcTan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_ZeroSmall(Math_RadToDeg(std::atan(ArithmeticArg(args)))));
}

// Same argument order as F_ArcTan2, with y first: darctan2(1, -1) gives 135.
void F_DArcTan2(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double y = Arg_GetReal(args, 0);
    const double x = Arg_GetReal(args, 1);
    Result_SetReal(result, Math_ZeroSmall(Math_RadToDeg(std::atan2(y, x))));
}

void F_DegToRad(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_DegToRad(ArithmeticArg(args)));
}

void F_RadToDeg(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Math_RadToDeg(ArithmeticArg(args)));
}

// Special cases follow std::pow: an exponent of 0 gives 1 even for base 0, and a negative base
// with a fractional exponent gives NaN. No error is printed.
void F_Power(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = Arg_GetReal(args, 0);
    const double n = Arg_GetReal(args, 1);
    Result_SetReal(result, std::pow(x, n));
}

// The base comes first: logn(2, 8) is ln 8 / ln 2 = 3. A base of 1 makes the divisor 0, so the
// result is then infinite or NaN.
void F_LogN(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double n = Arg_GetReal(args, 0);
    const double x = Arg_GetReal(args, 1);
    Result_SetReal(result, std::log(x) / std::log(n));
}

// Here args is an array of values, so the first lambda returns an address inside it; LXL_min has
// an array of pointers instead. F_Max differs only in the last flag.
void F_Min(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    PickExtreme(
        &result, argc, [args](int32_t i) { return &args[i]; }, [args](int32_t i) { return Arg_GetReal(args, i); },
        true);
}

void F_Max(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    PickExtreme(
        &result, argc, [args](int32_t i) { return &args[i]; }, [args](int32_t i) { return Arg_GetReal(args, i); },
        false);
}

void F_Mean(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Without this test an empty list would compute 0.0 / 0 and return NaN.
    if (argc <= 0) {
        Result_SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i)
        sum += Arg_GetReal(args, i);
    Result_SetReal(result, sum / argc);
}

void F_Median(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc <= 0) {
        Result_SetReal(result, 0.0);
        return;
    }
    // One buffer serves as two halves: the first argc slots take the numbers and the second argc
    // slots are handed to Math_Median as a separate area. With 3 arguments the numbers fill slots
    // 0 to 2 and the second area starts at slot 3. The arguments themselves are not reordered.
    std::vector<double> values(size_t(argc) * 2);
    for (int i = 0; i < argc; ++i)
        values[size_t(i)] = Arg_GetReal(args, i);
    Result_SetReal(result, Math_Median(values.data(), values.data() + argc, argc));
}

void F_Choose(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc <= 0) {
        Result_SetReal(result, 0.0);
        return;
    }
    // The cap below keeps the index inside args should the drawn number, or its rounding to float,
    // come out as argc. The chosen argument is copied whole, so it may be a string or an array as
    // well as a number.
    int32_t index = int32_t(std::floor(float(Random_Int(argc))));
    if (index > argc - 1)
        index = argc - 1;
    RValue_Copy(&result, &args[index]);
}

void F_Clamp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = Arg_GetReal(args, 0);
    const double low = Arg_GetReal(args, 1);
    const double high = Arg_GetReal(args, 2);
    Result_SetReal(result, Math_Clamp(x, low, high));
}

void F_Lerp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double a = Arg_GetReal(args, 0);
    const double b = Arg_GetReal(args, 1);
    const double t = Arg_GetReal(args, 2);
    Result_SetReal(result, t * (b - a) + a);
}

}  // namespace

// Works on a bare number, so the caller has already converted the argument that F_Abs would read
// from args.
double LXL_abs(double x)
{
    return std::fabs(x);
}

// Each entry of args points to a separate value, hence the read at index 0 of args[i]. result may
// be one of those values, since PickExtreme finishes reading before it writes. The same pointer is
// returned, so the call can be used inside an expression.
RValue* LXL_min(RValue* result, int32_t argc, RValue** args)
{
    PickExtreme(
        result, argc, [args](int32_t i) { return args[i]; }, [args](int32_t i) { return Arg_GetReal(args[i], 0); },
        true);
    return result;
}

namespace {

// The fixed-count functions ignore argc and index args directly, so a row's count must cover the
// highest index its function reads. Those with BUILTIN_ANY_ARGUMENTS handle an empty list
// themselves by returning 0. choose, which draws a random number, is the one row without
// BUILTIN_LIGHT.
const BuiltinRow kMathArithmeticRows[] = {
    {"abs", F_Abs, 1, BUILTIN_LIGHT},
    {"round", F_Round, 1, BUILTIN_LIGHT},
    {"floor", F_Floor, 1, BUILTIN_LIGHT},
    {"ceil", F_Ceil, 1, BUILTIN_LIGHT},
    {"sign", F_Sign, 1, BUILTIN_LIGHT},
    {"frac", F_Frac, 1, BUILTIN_LIGHT},
    {"sqrt", F_Sqrt, 1, BUILTIN_LIGHT},
    {"sqr", F_Sqr, 1, BUILTIN_LIGHT},
    {"exp", F_Exp, 1, BUILTIN_LIGHT},
    {"ln", F_Ln, 1, BUILTIN_LIGHT},
    {"log2", F_Log2, 1, BUILTIN_LIGHT},
    {"log10", F_Log10, 1, BUILTIN_LIGHT},
    {"sin", F_Sin, 1, BUILTIN_LIGHT},
    {"cos", F_Cos, 1, BUILTIN_LIGHT},
    {"tan", F_Tan, 1, BUILTIN_LIGHT},
    {"arcsin", F_ArcSin, 1, BUILTIN_LIGHT},
    {"arccos", F_ArcCos, 1, BUILTIN_LIGHT},
    {"arctan", F_ArcTan, 1, BUILTIN_LIGHT},
    {"arctan2", F_ArcTan2, 2, BUILTIN_LIGHT},
    {"dsin", F_DSin, 1, BUILTIN_LIGHT},
    {"dcos", F_DCos, 1, BUILTIN_LIGHT},
    {"dtan", F_DTan, 1, BUILTIN_LIGHT},
    {"darcsin", F_DArcSin, 1, BUILTIN_LIGHT},
    {"darccos", F_DArcCos, 1, BUILTIN_LIGHT},
    {"darctan", F_DArcTan, 1, BUILTIN_LIGHT},
    {"darctan2", F_DArcTan2, 2, BUILTIN_LIGHT},
    {"degtorad", F_DegToRad, 1, BUILTIN_LIGHT},
    {"radtodeg", F_RadToDeg, 1, BUILTIN_LIGHT},
    {"power", F_Power, 2, BUILTIN_LIGHT},
    {"logn", F_LogN, 2, BUILTIN_LIGHT},
    {"min", F_Min, BUILTIN_ANY_ARGUMENTS, BUILTIN_LIGHT},
    {"max", F_Max, BUILTIN_ANY_ARGUMENTS, BUILTIN_LIGHT},
    {"mean", F_Mean, BUILTIN_ANY_ARGUMENTS, BUILTIN_LIGHT},
    {"median", F_Median, BUILTIN_ANY_ARGUMENTS, BUILTIN_LIGHT},
    {"choose", F_Choose, BUILTIN_ANY_ARGUMENTS, 0},
    {"clamp", F_Clamp, 3, BUILTIN_LIGHT},
    {"lerp", F_Lerp, 3, BUILTIN_LIGHT},
};

}  // namespace

// Built from the whole array, so rows added above are included without further changes.
const std::span<const BuiltinRow> g_MathArithmeticRows = kMathArithmeticRows;
