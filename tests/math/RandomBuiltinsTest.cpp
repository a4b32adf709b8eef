/*
 * The random builtins are held against the generator beneath them: a test seeds, calls a builtin,
 * seeds again with the same number and works the answer out from raw outputs. Where exact values
 * do not matter, it gathers many draws and checks their set or bounds. The seed, the read-only
 * flag and the clock are shared by the builtins and the direct functions, so the order of calls
 * decides the results.
 */
#include <set>

#include "Files/Base/Random.h"
#include "Files/Base/Random_Draw.h"
#include "Files/Function/Math/Math_Direct.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

class RandomTest : public BuiltinsTest {
protected:
    // Both are globals that outlive the test: a flag left at 1 would make later seeding fail, and
    // a clock left fixed would fix later clock seeds.
    void TearDown() override
    {
        Random_SeedReadOnly = 0;
        Random_SetClock(nullptr);
        BuiltinsTest::TearDown();
    }

    // The 63-bit draw of two generator outputs, the first the low word.
    static uint64_t Draw63()
    {
        // Two statements rather than one expression, because C++ leaves the order of evaluating
        // operands open and the low word must be drawn first.
        const uint64_t lo = Random_Next();
        const uint64_t hi = Random_Next();
        return ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    }

    static std::set<double> Outcomes(const char* builtin, std::initializer_list<Val> args, int draws = 400)
    {
        std::set<double> seen;
        for (int i = 0; i < draws; ++i)
            seen.insert(Number(Call(builtin, args)));
        return seen;
    }
};

TEST_F(RandomTest, SeededSequencesFollowTheGeneratorAndRepeat)
{
    EXPECT_EQ(Number(Call("random_set_seed", {Real(20240607)})), 0);
    std::vector<double> first;
    // One round takes five generator outputs: two for irandom, one for random, two for
    // irandom_range. The replay must draw in the same order, or the values after the first
    // difference shift.
    for (int i = 0; i < 6; ++i) {
        first.push_back(Number(Call("irandom", {Real(1000)})));
        first.push_back(Number(Call("random", {Real(10)})));
        first.push_back(Number(Call("irandom_range", {Real(-5), Real(5)})));
    }

    Random_SetSeed(20240607);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(first[size_t(i) * 3], double(Draw63() % 1001));
        EXPECT_EQ(first[size_t(i) * 3 + 1], 10 * (Random_Next() / 4294967296.0));
        // -5 to 5 is 11 values. The cast comes before the subtraction, since an unsigned remainder
        // of 2 less 5 would wrap instead of giving -3.
        EXPECT_EQ(first[size_t(i) * 3 + 2], double(int64_t(Draw63() % 11) - 5));
    }

    Call("random_set_seed", {Real(20240607)});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Number(Call("irandom", {Real(1000)})), first[size_t(i) * 3]);
        EXPECT_EQ(Number(Call("random", {Real(10)})), first[size_t(i) * 3 + 1]);
        EXPECT_EQ(Number(Call("irandom_range", {Real(-5), Real(5)})), first[size_t(i) * 3 + 2]);
    }
}

TEST_F(RandomTest, SeedsAreUnsigned32BitNumbers)
{
    const struct {
        Val seed;
        double kept;
    } cases[] = {{Real(-1), 4294967295.0}, {Real(4294967296.0 + 5), 5}, {Real(12.9), 12}, {Str("42"), 42}};
    // Numbers wrap modulo 2^32, so -1 is kept as 4294967295 and 4294967301 as 5; a fraction is cut
    // off, and a string is read as a number.
    for (const auto& c : cases) {
        Call("random_set_seed", {c.seed});
        EXPECT_EQ(Number(Call("random_get_seed")), c.kept) << Show(c.seed);
    }
    Call("random_set_seed", {Undefined()});
    EXPECT_EQ(m_errors.Last(), "random_set_seed argument 1 incorrect type (undefined) expecting a Number (VXGU32)");
}

TEST_F(RandomTest, RangesHoldTheirEnds)
{
    Call("random_set_seed", {Real(3)});
    EXPECT_EQ(Outcomes("irandom", {Real(0)}), (std::set<double>{0}));
    EXPECT_EQ(Outcomes("irandom", {Real(1)}), (std::set<double>{0, 1}));
    EXPECT_EQ(Outcomes("irandom", {Real(-3)}), (std::set<double>{-3, -2, -1, 0}));
    EXPECT_EQ(Outcomes("irandom", {Real(2.9)}), (std::set<double>{0, 1, 2}));
    EXPECT_EQ(Outcomes("irandom_range", {Real(5), Real(2)}), (std::set<double>{2, 3, 4, 5}));
    EXPECT_EQ(Outcomes("irandom_range", {Real(4), Real(4)}), (std::set<double>{4}));
    EXPECT_EQ(Outcomes("random_range", {Real(3), Real(3)}), (std::set<double>{3}));
    EXPECT_EQ(Outcomes("random", {Real(0)}), (std::set<double>{0}));
    // The fraction drawn can be 0 but not 1, so a bound of -2 can give 0 but not -2.
    for (double x : Outcomes("random", {Real(-2)}))
        EXPECT_TRUE(x > -2 && x <= 0) << x;
    for (double x : Outcomes("random_range", {Real(7), Real(-1)}))
        EXPECT_TRUE(x >= -1 && x < 7) << x;
}

TEST_F(RandomTest, TheEndsOfThe64BitRangeDoNotOverflow)
{
    Call("random_set_seed", {Real(9)});
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(Random_IntInclusive(INT64_MAX), 0);
        EXPECT_LE(Random_IntInclusive(INT64_MIN), 0);
        EXPECT_LE(Random_Int64(INT64_MIN), 0);
        // Any int64 is in range, so there is nothing to compare. The span holds 2^64 values, a
        // count that wraps to 0 in 64 bits, and a remainder by it would divide by zero.
        Random_IntRange(INT64_MIN, INT64_MAX);
        EXPECT_GE(Random_IntRange(INT64_MAX - 1, INT64_MAX), INT64_MAX - 1);
    }
    EXPECT_EQ(Random_Int64(0), 0);
    EXPECT_GE(LXL_irandom(INT64_MAX), 0);
}

TEST_F(RandomTest, ChooseSharesTheChosenValue)
{
    EXPECT_EQ(Number(Call("choose")), 0);
    EXPECT_EQ(Call("choose").Kind(), VALUE_REAL);
    Val array = ArrayOf({Real(1)});
    const Val chosen = Call("choose", {array});
    EXPECT_EQ(chosen.Kind(), VALUE_ARRAY);
    EXPECT_EQ(chosen.v.arr, array.v.arr);

    Call("random_set_seed", {Real(11)});
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(Show(Call("choose", {Str("a"), Real(2), Str("c")})));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "2", "c"}));

    Call("random_set_seed", {Real(11)});
    // choose takes one output modulo the argument count: 0 picks 10, 1 picks 20, 2 picks 30. This
    // draw advances the generator, hence the second seeding.
    const uint32_t draw = Random_Next() % 3;
    Call("random_set_seed", {Real(11)});
    EXPECT_EQ(Show(Call("choose", {Real(10), Real(20), Real(30)})), std::to_string(10 * (draw + 1)));
}

int64_t FixedClock()
{
    return 0x0000012345678ABCll;
}

TEST_F(RandomTest, RandomiseSeedsFromTheClock)
{
    Random_SetClock(FixedClock);
    const int64_t t = FixedClock();
    // The low 32 bits of the three terms are 0x45678BDF, 0x4567 and 0x8ABC0000, which combine to
    // 0xCFDBCEB8.
    const uint32_t expected = uint32_t(((t >> 32) + t) ^ ((t >> 16) & 0xFFFF) ^ (t << 16));
    EXPECT_EQ(Number(Call("randomize")), expected);
    EXPECT_EQ(Number(Call("random_get_seed")), expected);
    // A negative time keeps its sign through the right shifts, and the terms combine to 1.
    EXPECT_EQ(Random_SeedFromTime(-1), uint32_t((-2) ^ 0xFFFF ^ (-65536)));

    Random_SetClock(nullptr);
    const double seed = Number(Call("randomise"));
    EXPECT_EQ(Number(Call("random_get_seed")), seed);
}

TEST_F(RandomTest, AReadOnlySeedCannotChange)
{
    Call("random_set_seed", {Real(5)});
    Random_SeedReadOnly = 1;
    for (const char* builtin : {"randomize", "randomise"}) {
        const Val result = Call(builtin);
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(), "The random number seed is set to be read-only");
    }
    // The next call must raise the same message, so the earlier one is cleared first or it would
    // satisfy the check.
    m_errors.Clear();
    Call("random_set_seed", {Real(6)});
    EXPECT_EQ(m_errors.Last(), "The random number seed is set to be read-only");
    EXPECT_EQ(Number(Call("random_get_seed")), 5);
}

}  // namespace
