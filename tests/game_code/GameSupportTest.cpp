// The compiled game's inline counter steps and number reads against the
// value operations they stand for, on every kind a counter can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "game/GameSupport.h"

namespace {

// The whole value is zeroed first, because an int32 fills just four of the eight bytes that
// SameValue compares. Kinds other than the two integers, undefined included, take the real field.
RValue Counter(uint32_t kind, double real, int64_t whole)
{
    RValue v;
    std::memset(&v, 0, sizeof(v));
    v.kind = kind;
    if (kind == VALUE_INT32)
        v.v32 = int32_t(whole);
    else if (kind == VALUE_INT64)
        v.v64 = whole;
    else
        v.real = real;
    return v;
}

// Compares bits and not numbers: a NaN then equals itself, and -0.0 differs from 0.0.
bool SameValue(const RValue& a, const RValue& b)
{
    return a.kind == b.kind && std::memcmp(&a.v64, &b.v64, sizeof(a.v64)) == 0;
}

TEST(GameSupport, InlineCounterStepsAndReadsAgreeWithTheValueOperations)
{
    // The values sit at edges: 2147483647 + 1 no longer fits an int32, and 9007199254740992 + 1
    // rounds back to itself as a double.
    const struct {
        uint32_t kind;
        double real;
        int64_t whole;
    } cases[] = {
        {VALUE_REAL, 0.0, 0},    {VALUE_REAL, -0.0, 0},  {VALUE_REAL, 2.5, 0}, {VALUE_REAL, 9007199254740992.0, 0},
        {VALUE_REAL, -1e300, 0}, {VALUE_REAL, NAN, 0},   {VALUE_BOOL, 1.0, 0}, {VALUE_INT32, 0, 2147483647},
        {VALUE_INT64, 0, -5},    {VALUE_UNDEFINED, 0, 0}};
    for (const auto& c : cases) {
        for (const int64_t n : {int64_t(1), int64_t(3)}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.real << ", " << c.whole << ", n " << n);
            // Both operations write in place, so each needs its own copy of the start value.
            RValue added = Counter(c.kind, c.real, c.whole), addedRef = added;
            Game_AddInt(&added, n);
            RValue_AddIntAssign(&addedRef, n);
            EXPECT_TRUE(SameValue(added, addedRef));
            RValue taken = Counter(c.kind, c.real, c.whole), takenRef = taken;
            Game_SubInt(&taken, n);
            RValue_SubInt(&takenRef, &takenRef, n);
            EXPECT_TRUE(SameValue(taken, takenRef));
            const RValue read = Counter(c.kind, c.real, c.whole);
            const float expected = float(RValue_GetReal(&read));
            const float got = Game_Float(&read);
            // Compared as bytes because a NaN read would fail an ordinary equality.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0);
        }
    }
}

}  // namespace
