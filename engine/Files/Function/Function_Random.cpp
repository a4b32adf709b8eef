/*
 * Gives scripts their random numbers by scaling or indexing draws from a shared generator, and
 * lets them read, set or renew its seed. Every draw here comes from that one generator, so the
 * same seed followed by the same order of calls repeats the same results. Both ways of changing
 * the seed pass through SeedIsWritable first, while drawing and reading the seed do not.
 * LXL_irandom gives compiled code a whole-number draw without RValue arguments.
 */
#include "Files/Function/Function_Random.h"

#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Base/Random_Draw.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Prints the error itself, so callers just return on false and leave both the seed and result
// untouched.
bool SeedIsWritable()
{
    if (!Random_SeedReadOnly)
        return true;
    Error_Print("The random number seed is set to be read-only");
    return false;
}

}  // namespace

void F_Random(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double x = Arg_GetReal(args, 0);
    // Scales a draw made for the unit range, so a negative x simply gives values from 0 downwards.
    RValue_SetReal(&result, x * Random_Real(1.0));
}

void F_RandomRange(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double b = Arg_GetReal(args, 1);
    const double a = Arg_GetReal(args, 0);
    // The ends may come in either order: 5 and 2 give base 2 and span 3, just as 2 and 5 do. With
    // equal ends the span is 0 and the answer is that value.
    const double base = b > a ? a : b;
    const double span = b > a ? b - a : a - b;
    RValue_SetReal(&result, base + Random_Real(1.0) * span);
}

void F_IRandom(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, double(Random_IntInclusive(Arg_GetInt64(args, 0))));
}

void F_IRandomRange(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int64_t a = Arg_GetInt64(args, 0);
    const int64_t b = Arg_GetInt64(args, 1);
    RValue_SetReal(&result, double(Random_IntRange(a, b)));
}

void F_Choose(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Without arguments there is nothing to pick from, so the answer is 0 and no draw is made.
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    int32_t index = int32_t(std::floor(float(Random_Int(argc))));
    // Keeps the index inside args, as a draw turned into a float can round up when argc is very
    // large.
    if (index > argc - 1)
        index = argc - 1;
    RValue_Copy(&result, &args[index]);
}

void F_RandomSetSeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SeedIsWritable())
        return;
    RValue_SetReal(&result, 0.0);
    Random_SetSeed(Arg_GetUInt32(args, 0));
}

void F_RandomGetSeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, double(Random_GetSeed()));
}

void F_Randomise(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SeedIsWritable())
        return;
    const uint32_t seed = Random_SeedFromTime(Random_ReadClock());
    Random_SetSeed(seed);
    // The seed is handed back so that a script can note it and repeat the run with
    // random_set_seed. A double holds any 32-bit seed exactly.
    RValue_SetReal(&result, double(seed));
}

double LXL_irandom(int64_t n)
{
    // The span is formed in double precision; past the 64-bit range the exact form takes over.
    const double span = double(n) + (n >= 0 ? 1.0 : -1.0);
    // The limit is 2 to the power 63, the first value too large for int64_t, so converting such a
    // span would not be valid. Below it, the span reaches one step past n, away from zero: 5 gives
    // 6 and -5 gives -6, so n itself belongs to the range. The largest int64_t already rounds up
    // to the limit as a double and takes the exact form.
    if (std::fabs(span) >= 9223372036854775808.0)
        return double(Random_IntInclusive(n));
    return double(Random_Int64(Real_ToInt64(span)));
}
