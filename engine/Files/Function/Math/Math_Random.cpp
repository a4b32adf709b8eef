// The random number builtins, and irandom's direct entry point.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Base/Random_Draw.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Direct.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Draws random numbers and manages the seed behind them. Both builtins that change the seed ask
// here first; when it is read-only they print an error and return with result untouched. The
// drawing builtins do not ask, as they set no seed.
bool SeedIsWritable()
{
    if (!Random_SeedReadOnly)
        return true;
    Error_Print("The random number seed is set to be read-only");
    return false;
}

void F_Random(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = Arg_GetReal(args, 0);
    // The unit draw is scaled afterwards, so the sign of x carries through: x = -4 with a draw of
    // 0.25 gives -1.
    Result_SetReal(result, x * Random_Real(1.0));
}

void F_RandomRange(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double b = Arg_GetReal(args, 1);
    const double a = Arg_GetReal(args, 0);
    // The bounds may come in either order. For (10, 4) base is 4 and span is 6, so a draw of 0.5
    // gives 7. Equal bounds give a span of 0, yet the draw still takes place.
    const double base = b > a ? a : b;
    const double span = b > a ? b - a : a - b;
    Result_SetReal(result, base + Random_Real(1.0) * span);
}

void F_IRandom(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, double(Random_IntInclusive(Arg_GetInt64(args, 0))));
}

void F_IRandomRange(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Separate statements fix the order of conversion, which C++ leaves open between the arguments
    // of one call.
    const int64_t a = Arg_GetInt64(args, 0);
    const int64_t b = Arg_GetInt64(args, 1);
    Result_SetReal(result, double(Random_IntRange(a, b)));
}

void F_RandomSetSeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SeedIsWritable())
        return;
    Result_SetReal(result, 0.0);
    Random_SetSeed(Arg_GetUInt32(args, 0));
}

void F_RandomGetSeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, double(Random_GetSeed()));
}

void F_Randomise(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SeedIsWritable())
        return;
    const uint32_t seed = Random_SeedFromTime(Random_ReadClock());
    Random_SetSeed(seed);
    // The seed chosen from the clock is returned, so a script can pass it to random_set_seed
    // later.
    Result_SetReal(result, double(seed));
}

}  // namespace

double LXL_irandom(int64_t n)
{
    // The span is formed in double precision; past the 64-bit range the exact form takes over.
    const double span = double(n) + (n >= 0 ? 1.0 : -1.0);
    // The limit is 2 to the power 63. The largest int64 rounds up to it as a double, and
    // converting that back would overflow, so it must take the exact path.
    if (std::fabs(span) >= 9223372036854775808.0)
        return double(Random_IntInclusive(n));
    // The span counts n itself as well as 0: n = 5 gives 6, n = -5 gives -6 and n = 0 gives 1.
    return double(Random_Int64(Real_ToInt64(span)));
}

namespace {

const BuiltinRow kMathRandomRows[] = {
    {"random", F_Random, 1, 0},
    {"random_range", F_RandomRange, 2, 0},
    {"irandom", F_IRandom, 1, 0},
    {"irandom_range", F_IRandomRange, 2, 0},
    {"random_set_seed", F_RandomSetSeed, 1, 0},
    {"random_get_seed", F_RandomGetSeed, 0, 0},
    {"randomize", F_Randomise, 0, 0},
    {"randomise", F_Randomise, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathRandomRows = kMathRandomRows;
