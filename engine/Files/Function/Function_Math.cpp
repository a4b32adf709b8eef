// The registrar of the mathematics family. The order is behaviour: a name
// looked up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Method.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Convert.h"
#include "Files/Function/Function_Geometry.h"
#include "Files/Function/Function_Maths.h"
#include "Files/Function/Function_Random.h"
#include "Files/Function/Function_String.h"
#include "Files/Function/Function_Type.h"

namespace {

// Marks a row whose builtin accepts a varying number of arguments. Such a function has to rely on
// the argc it is handed at the call, since the table promises it nothing.
constexpr int32_t kMathAny = -1;

// One row of the table: the name scripts use, the function behind it and the number of arguments
// it takes, or kMathAny. The fields are in the order the rows below fill them, so reordering them
// means rewriting each row.
struct MathFunction {
    const char* name;
    BuiltinFunction function;
    int32_t argc;
};

// Rows are grouped by subject: type tests, methods, arrays, random numbers, arithmetic,
// conversion, strings, geometry and weak references. Because callers may use the index, a row
// added or removed in the middle shifts all the rows after it, and swapping two rows redirects
// their calls. Several functions appear under two names, such as array_length and array_length_1d,
// randomize and randomise, or the two spellings of normalised. Each spelling has a row and an
// index of its own, so a pair must not be merged into one. Names are case sensitive data:
// array_get_2D has a capital D, array_length_2d does not.
const MathFunction kMathFunctions[] = {
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"is_struct", F_IsStruct, 1},
    {"vxAsm", F_VxAsm, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNaN, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, kMathAny},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, kMathAny},
    {"array_pop", F_ArrayPop, 1},
    {"array_insert", F_ArrayInsert, kMathAny},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomise, 0},
    {"randomise", F_Randomise, 0},
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1},
    {"darctan2", F_DArcTan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_LogN, 2},
    {"min", F_Min, kMathAny},
    {"max", F_Max, kMathAny},
    {"mean", F_Mean, kMathAny},
    {"median", F_Median, kMathAny},
    {"choose", F_Choose, kMathAny},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthDirX, 2},
    {"lengthdir_y", F_LengthDirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, kMathAny},
};
// The size of the table divided by the size of one row gives the number of rows. Adding or
// dropping a row stops the build until the number here is changed too, which makes a shift of the
// indices a deliberate step. It does not notice two rows being swapped or one being replaced by
// another, because the total stays the same.
static_assert(sizeof(kMathFunctions) / sizeof(kMathFunctions[0]) == 138, "the family has 138 rows");

}  // namespace

// Registers the family by walking the table, so a new builtin needs only a row there and the new
// total in the assertion. Whatever is registered before this call affects where the rows land, so
// its place among the other registrars matters as much as the order inside the table.
void InitMathFunctions()
{
    // Goes from the first row to the last without sorting or skipping duplicates. Names and
    // function pointers are passed on as they stand, and the final false is the same for each row.
    for (const MathFunction& row : kMathFunctions)
        Function_Add(row.name, row.function, row.argc, false);
}
