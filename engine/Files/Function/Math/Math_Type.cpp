// Type tests and type names, and the method builtins, which the family's
// order puts among them.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/RValueType.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The whole kind word, so a value with flag bits above the kind fails.
bool HasKindWord(const RValue* v, uint32_t kind)
{
    return v->kind == kind;
}

// The argument read as a number with errors held back: 0 when it is none.
double ReadRealQuietly(const RValue* args)
{
    // The scope object lives until the function returns, so it covers the whole conversion below;
    // errors raised after the caller gets its number show again.
    ErrorSuppressScope quiet;
    return Arg_GetReal(args, 0);
}

// An exact kind test: a real 1.0 or an int32 1 gives 0 here, even though script code may use
// either as a truth value.
void F_IsBool(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_BOOL) ? 1.0 : 0.0);
}

// Only VALUE_REAL passes. An int32 or int64 gives 0, so code that accepts any kind of number has
// to ask is_numeric instead.
void F_IsReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_REAL) ? 1.0 : 0.0);
}

void F_IsNumeric(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // RValue_Kind is used here in place of the whole-word comparison that the single-kind tests
    // make.
    const uint32_t kind = RValue_Kind(&args[0]);
    // Bools and refs count as numeric along with the three number kinds. A string gives 0 even
    // when its text is a number, because only the kind is looked at and no conversion is tried.
    const bool numeric = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
        kind == VALUE_REF;
    Result_SetReal(result, numeric ? 1.0 : 0.0);
}

void F_IsString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_STRING) ? 1.0 : 0.0);
}

void F_IsArray(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_ARRAY) ? 1.0 : 0.0);
}

// Tests for VALUE_UNDEFINED alone. VALUE_UNSET is a separate kind, which gives 0 here and which
// typeof reports as an error.
void F_IsUndefined(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_UNDEFINED) ? 1.0 : 0.0);
}

void F_IsInt32(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_INT32) ? 1.0 : 0.0);
}

void F_IsInt64(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_INT64) ? 1.0 : 0.0);
}

void F_IsPtr(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_PTR) ? 1.0 : 0.0);
}

void F_IsVec3(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_VEC3) ? 1.0 : 0.0);
}

void F_IsVec4(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HasKindWord(&args[0], VALUE_VEC4) ? 1.0 : 0.0);
}

void F_IsMatrix(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, RValue_IsMatrix(&args[0]) ? 1.0 : 0.0);
}

void F_IsStruct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RValue* v = &args[0];
    // The order matters: obj is only read once the kind says the value holds an object, and
    // objectKind only once the pointer is known not to be null. Whatever is not an instance counts
    // as a struct, so the test excludes one object kind and does not look for a particular one.
    const bool isStruct = HasKindWord(v, VALUE_OBJECT) && v->obj && v->obj->objectKind != OBJECT_KIND_INSTANCE;
    Result_SetReal(result, isStruct ? 1.0 : 0.0);
}

// Reads its argument as a string and drops the text. The result is left as the caller passed it.
void F_VxAsm(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Arg_GetString(args, 0);
}

void F_IsMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The kind is checked first, so JS_IsCallable is asked only about values that hold an object.
    Result_SetReal(result, HasKindWord(&args[0], VALUE_OBJECT) && JS_IsCallable(&args[0]) ? 1.0 : 0.0);
}

void F_IsNaN(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A value that is no number reads as 0, which is not NaN, so the answer for it is 0 and no
    // error is shown.
    Result_SetReal(result, std::isnan(ReadRealQuietly(args)) ? 1.0 : 0.0);
}

void F_IsInfinity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Positive and negative infinity both give 1, since std::isinf ignores the sign.
    Result_SetReal(result, std::isinf(ReadRealQuietly(args)) ? 1.0 : 0.0);
}

void F_Typeof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // An unset value has no type name to give: the error is printed and the result stays
    // untouched. An undefined value passes this check and gets its name below.
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        Error_Print("typeof : argument is unset");
        return;
    }
    Result_SetString(result, RValue_KindName(&args[0]));
}

void F_Instanceof(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Print("too many arguments to instanceof");
        return;
    }
    // A null name means there is nothing to report, and the result is then left as it was.
    if (const char* name = RValue_InstanceOfName(&args[0]))
        Result_SetString(result, name);
}

void F_Method(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Holds no value until Method_ResolveTarget returns true, so it may be read only inside the
    // branch below. The first argument chooses the target, with self and other there to resolve
    // it, and the second is the function to bind.
    VXObjectBase* bound;
    if (Method_ResolveTarget(self, other, &args[0], &bound))
        Method_Create(result, &args[1], bound);
}

void F_MethodGetIndex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The callable test guards Method_FromValue; for any other value the result is not written.
    if (JS_IsCallable(&args[0]))
        Result_SetReal(result, Method_GetFunctionIndex(Method_FromValue(&args[0])));
}

void F_MethodGetSelf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (JS_IsCallable(&args[0]))
        Method_GetSelf(Method_FromValue(&args[0]), result);
}

// Each row gives the script name, the body, the argument count and the flags. The bodies index
// args without looking at argc, so the count must cover the highest index read: F_Method reads
// args[1] and therefore needs 2.
const BuiltinRow kMathTypeRows[] = {
    {"is_bool", F_IsBool, 1, BUILTIN_LIGHT},
    {"is_real", F_IsReal, 1, BUILTIN_LIGHT},
    {"is_numeric", F_IsNumeric, 1, BUILTIN_LIGHT},
    {"is_string", F_IsString, 1, BUILTIN_LIGHT},
    {"is_array", F_IsArray, 1, BUILTIN_LIGHT},
    {"is_undefined", F_IsUndefined, 1, BUILTIN_LIGHT},
    {"is_int32", F_IsInt32, 1, BUILTIN_LIGHT},
    {"is_int64", F_IsInt64, 1, BUILTIN_LIGHT},
    {"is_ptr", F_IsPtr, 1, BUILTIN_LIGHT},
    {"is_vec3", F_IsVec3, 1, BUILTIN_LIGHT},
    {"is_vec4", F_IsVec4, 1, BUILTIN_LIGHT},
    {"is_matrix", F_IsMatrix, 1, BUILTIN_LIGHT},
    {"is_struct", F_IsStruct, 1, BUILTIN_LIGHT},
    {"vxAsm", F_VxAsm, 1, 0},
    {"method", F_Method, 2, 0},
    {"method_get_index", F_MethodGetIndex, 1, 0},
    {"method_get_self", F_MethodGetSelf, 1, 0},
    {"is_method", F_IsMethod, 1, BUILTIN_LIGHT},
    {"is_nan", F_IsNaN, 1, BUILTIN_LIGHT},
    {"is_infinity", F_IsInfinity, 1, BUILTIN_LIGHT},
    {"typeof", F_Typeof, 1, 0},
    {"instanceof", F_Instanceof, 1, 0},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed elsewhere.
const std::span<const BuiltinRow> g_MathTypeRows = kMathTypeRows;
