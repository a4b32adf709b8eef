/*
 * Checks how the math family is registered and that its directly callable functions behave as the
 * builtins do. The table pairs names with argument counts and is compared with the registry as a
 * whole, order included, so a builtin added, moved or given another count needs the same change
 * here. The remaining tests look up function pointers by name, or call the LXL_ functions on raw
 * values and watch the result slot, the reference counts and the error log.
 */
#include <cmath>

#include "Files/Function/Math/Math_Direct.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/FamilyOrder.h"

namespace {

// The family in registration order.
const FamilyRow kMathFamily[] = {
    {"is_bool", 1},
    {"is_real", 1},
    {"is_numeric", 1},
    {"is_string", 1},
    {"is_array", 1},
    {"is_undefined", 1},
    {"is_int32", 1},
    {"is_int64", 1},
    {"is_ptr", 1},
    {"is_vec3", 1},
    {"is_vec4", 1},
    {"is_matrix", 1},
    {"is_struct", 1},
    {"vxAsm", 1},
    {"method", 2},
    {"method_get_index", 1},
    {"method_get_self", 1},
    {"is_method", 1},
    {"is_nan", 1},
    {"is_infinity", 1},
    {"typeof", 1},
    {"instanceof", 1},
    {"array_length", 1},
    {"array_length_1d", 1},
    {"array_length_2d", 2},
    {"array_height_2d", 1},
    {"array_get", 2},
    {"array_set", 3},
    {"array_set_pre", 3},
    {"array_set_post", 3},
    {"array_get_2D", 3},
    {"array_set_2D", 4},
    {"array_set_2D_pre", 4},
    {"array_set_2D_post", 4},
    {"array_equals", 2},
    {"array_create", -1},
    {"array_copy", 5},
    {"array_resize", 2},
    {"array_push", -1},
    {"array_pop", 1},
    {"array_insert", -1},
    {"array_delete", 3},
    {"array_sort", 2},
    {"@@array_set_owner@@", 1},
    {"random", 1},
    {"random_range", 2},
    {"irandom", 1},
    {"irandom_range", 2},
    {"random_set_seed", 1},
    {"random_get_seed", 0},
    {"randomize", 0},
    {"randomise", 0},
    {"abs", 1},
    {"round", 1},
    {"floor", 1},
    {"ceil", 1},
    {"sign", 1},
    {"frac", 1},
    {"sqrt", 1},
    {"sqr", 1},
    {"exp", 1},
    {"ln", 1},
    {"log2", 1},
    {"log10", 1},
    {"sin", 1},
    {"cos", 1},
    {"tan", 1},
    {"arcsin", 1},
    {"arccos", 1},
    {"arctan", 1},
    {"arctan2", 2},
    {"dsin", 1},
    {"dcos", 1},
    {"dtan", 1},
    {"darcsin", 1},
    {"darccos", 1},
    {"darctan", 1},
    {"darctan2", 2},
    {"degtorad", 1},
    {"radtodeg", 1},
    {"power", 2},
    {"logn", 2},
    {"min", -1},
    {"max", -1},
    {"mean", -1},
    {"median", -1},
    {"choose", -1},
    {"clamp", 3},
    {"lerp", 3},
    {"real", 1},
    {"bool", 1},
    {"string", 1},
    {"int64", 1},
    {"ptr", 1},
    {"string_format", 3},
    {"chr", 1},
    {"ansi_char", 1},
    {"ord", 1},
    {"string_length", 1},
    {"string_pos", 2},
    {"string_pos_ext", 3},
    {"string_last_pos", 2},
    {"string_last_pos_ext", 3},
    {"string_copy", 3},
    {"string_char_at", 2},
    {"string_ord_at", 2},
    {"string_byte_length", 1},
    {"string_byte_at", 2},
    {"string_set_byte_at", 3},
    {"string_delete", 3},
    {"string_insert", 3},
    {"string_lower", 1},
    {"string_upper", 1},
    {"string_repeat", 2},
    {"string_letters", 1},
    {"string_digits", 1},
    {"string_lettersdigits", 1},
    {"string_replace", 3},
    {"string_replace_all", 3},
    {"string_count", 2},
    {"string_hash_to_newline", 1},
    {"point_distance", 4},
    {"point_direction", 4},
    {"lengthdir_x", 2},
    {"lengthdir_y", 2},
    {"point_distance_3d", 6},
    {"dot_product", 4},
    {"dot_product_normalised", 4},
    {"dot_product_normalized", 4},
    {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6},
    {"dot_product_3d_normalized", 6},
    {"math_set_epsilon", 1},
    {"math_get_epsilon", 0},
    {"angle_difference", 2},
    {"weak_ref_create", 1},
    {"weak_ref_alive", 1},
    {"weak_ref_any_alive", -1},
};

// Null for a name that is not registered. The alias test dereferences the row at once, so pass it
// registered names.
const RFunction* Row(const char* name)
{
    int32_t id = -1;
    return Function_Find(name, &id) ? &g_Functions[id] : nullptr;
}

using RegistrationTest = BuiltinsTest;

// A count of -1 stands for a varying number of arguments: choose, for one, is called elsewhere
// with none, one and three.
TEST_F(RegistrationTest, EveryNameInItsPlaceWithItsArgumentCount)
{
    EXPECT_TRUE(RegisteredInOrder(kMathFamily));
}

TEST_F(RegistrationTest, AliasesShareOneFunction)
{
    const char* const aliases[][2] = {{"array_length", "array_length_1d"},
                                      {"randomize", "randomise"},
                                      {"dot_product_normalised", "dot_product_normalized"},
                                      {"dot_product_3d_normalised", "dot_product_3d_normalized"}};
    for (const auto& pair : aliases)
        EXPECT_EQ(Row(pair[0])->function, Row(pair[1])->function) << pair[0];
    // Two unrelated builtins must differ, or the comparisons above would also pass if all rows
    // held one function.
    EXPECT_NE(Row("min")->function, Row("max")->function);
}

TEST_F(RegistrationTest, DirectEntryPointsAgreeWithTheirBuiltins)
{
    EXPECT_EQ(LXL_abs(-2.5), 2.5);
    // -0.0 == 0.0 is true, so equality cannot show whether the sign was dropped; the sign bit can.
    // A test such as x < 0 ? -x : x would return -0.0 unchanged.
    EXPECT_TRUE(std::signbit(-0.0) && !std::signbit(LXL_abs(-0.0)));

    Val three = Str("3");
    Val five = Real(5);
    Val one = Real(1);
    // The function takes pointers to values owned by the Vals above, which must outlive the calls.
    // With all three the least is 1; with a count of 2 the last is ignored and the string "3" is
    // below the number 5; with a count of 0 the result is 0.
    RValue* args[] = {&three.v, &five.v, &one.v};
    Val result;
    EXPECT_EQ(LXL_min(&result.v, 3, args), &result.v);
    EXPECT_EQ(Number(result), 1);
    LXL_min(&result.v, 2, args);
    EXPECT_EQ(Text(result), "3");
    LXL_min(&result.v, 0, args);
    EXPECT_EQ(Number(result), 0);

    Call("random_set_seed", {Real(77)});
    const double viaBuiltin = Number(Call("irandom", {Real(1000)}));
    // The irandom call moved the generator on, so the same seed is set again before the direct
    // call.
    Call("random_set_seed", {Real(77)});
    EXPECT_EQ(LXL_irandom(1000), viaBuiltin);
}

TEST_F(RegistrationTest, MinIntoAResultHoldingAnArrayReleasesTheArrayOnce)
{
    const Val held = ArrayOf({Real(1)});
    Val result = held;
    // Read after the copy, so the count includes the reference held by result. Overwriting result
    // must drop exactly that one: a count unchanged would be a leak, and two less would leave held
    // pointing at an array freed too early. held keeps the array alive for the last check.
    const int32_t references = held.v.arr->refCount;
    Val five = Real(5);
    RValue* args[] = {&five.v};
    LXL_min(&result.v, 1, args);
    EXPECT_EQ(Number(result), 5);
    EXPECT_EQ(held.v.arr->refCount, references - 1);
}

TEST_F(RegistrationTest, ArrayGetEntryPointReadsFollowsReferencesAndReportsTheRange)
{
    Val array = ArrayOf({Real(10), Str("x")});
    Val result;
    EXPECT_EQ(LXL_array_get(&result.v, &array.v, 1, false), &result.v);
    EXPECT_EQ(Text(result), "x");
    // An argument that refers to an array is followed to the array itself, so index 0 reads 10 as
    // it would directly.
    Ref reference(array);
    LXL_array_get(&result.v, &reference.value.v, 0, false);
    EXPECT_EQ(Number(result), 10);

    // Indices run from 0 to length - 1, so for two elements both 2 and -1 are refused, and the
    // message gives the index and the length.
    LXL_array_get(&result.v, &array.v, 2, false);
    EXPECT_EQ(m_errors.Last(), "array_get :: Index [2] out of range [2]");
    LXL_array_get(&result.v, &array.v, -1, false);
    EXPECT_EQ(m_errors.Last(), "array_get :: Index [-1] out of range [2]");
    m_errors.Clear();

    // A value that is no array, and an array value made from 0 instead of elements, give undefined
    // without an error. The log was cleared just above so that the final check covers these two
    // calls alone.
    Val number = Real(4);
    LXL_array_get(&result.v, &number.v, 0, false);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    Val empty = Typed(VALUE_ARRAY, 0);
    LXL_array_get(&result.v, &empty.v, 0, false);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(m_errors.Messages().empty());
}

}  // namespace
