/*
 * Tells scripts what type a value has, by yes or no tests and by name. Most tests compare the
 * stored kind word and answer through SetTest as 1.0 or 0.0; the numeric, matrix and naming
 * functions use RValue_Kind instead. The NaN and infinity tests read the argument as a number with
 * errors held back. The naming functions leave result untouched when they have no name to give, so
 * a caller sees whatever it held before.
 */
#include "Files/Function/Function_Type.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr const char kScriptPrefix[] = "lxl_Script_";
// One less than the prefix length, so the final underscore is not part of the comparison.
constexpr size_t kScriptPrefixCompared = 10;
constexpr const char kAnonymousStructPrefix[] = "___struct___";
// A 4 by 4 matrix stored flat.
constexpr int32_t kMatrixElements = 16;

void SetTest(RValue& result, bool value)
{
    RValue_SetReal(&result, value ? 1.0 : 0.0);
}

// The whole kind word, so a value with flag bits above the kind fails.
bool HasKindWord(const RValue* v, uint32_t kind)
{
    return v->kind == kind;
}

// Real and integer elements count; a bool does not, although F_IsNumeric accepts one.
bool IsMatrixElement(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Accepts the built-in matrix kind at once, or a flat array of exactly 16 numbers. Four rows of
// four fail, because the outer array has length 4.
bool IsMatrix(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_VEC44)
        return true;
    // The null test has to come before the length is read.
    if (kind != VALUE_ARRAY || !v->arr || v->arr->length != kMatrixElements)
        return false;
    for (int32_t i = 0; i < kMatrixElements; ++i) {
        if (!IsMatrixElement(&v->arr->items[i]))
            return false;
    }
    return true;
}

// The argument read as a number with errors held back: 0 when it is none.
double ReadQuietly(const RValue* args)
{
    // Must stay alive until the read is done; the return value is computed before the scope ends
    // and errors are let through again.
    ErrorSuppressScope quiet;
    return Arg_GetReal(args, 0);
}

// The class name of a struct as scripts see it, or null for undefined.
const char* StructClassName(const VXObjectBase* object)
{
    const char* name = object->className;
    // An object without a class name is told apart by identity: the global object has a name of
    // its own for scripts.
    if (!name)
        return object == g_pGlobalObject ? "global" : "<unknown>";
    // Skips the script prefix, so "lxl_Script_Foo" becomes "Foo". strnlen stops at the terminator,
    // so a name of just ten characters ends up empty instead of being stepped past.
    if (strncmp(name, kScriptPrefix, kScriptPrefixCompared) == 0)
        name += strnlen(name, sizeof(kScriptPrefix) - 1);
    // Tested after the prefix has gone, so "lxl_Script____struct___7" also reads as "struct".
    if (strncmp(name, kAnonymousStructPrefix, sizeof(kAnonymousStructPrefix) - 1) == 0)
        return "struct";
    // Points into the object's own class name, so it is valid no longer than that string.
    return name;
}

// Fixed words for most object kinds; structs go on to StructClassName. Null for other kinds tells
// F_Instanceof to set nothing.
const char* InstanceOfName(const VXObjectBase* object)
{
    switch (object->objectKind) {
    case OBJECT_KIND_STRUCT:
        return StructClassName(object);
    case OBJECT_KIND_INSTANCE:
        return "instance";
    case OBJECT_KIND_ACCESSOR_PAIR:
        return "accessor";
    case OBJECT_KIND_METHOD:
        return "function";
    case OBJECT_KIND_WEAKREF:
        return "weakref";
    default:
        return nullptr;
    }
}

}  // namespace

void F_IsBool(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_BOOL));
}

void F_IsReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_REAL));
}

void F_IsNumeric(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Wider than F_IsReal: integers, bools and references count too.
    const uint32_t kind = RValue_Kind(&args[0]);
    SetTest(result, kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                        kind == VALUE_REF);
}

void F_IsString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_STRING));
}

void F_IsArray(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_ARRAY));
}

void F_IsUndefined(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_UNDEFINED));
}

void F_IsInt32(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_INT32));
}

void F_IsInt64(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_INT64));
}

void F_IsPtr(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_PTR));
}

void F_IsVec3(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_VEC3));
}

void F_IsVec4(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, HasKindWord(&args[0], VALUE_VEC4));
}

void F_IsMatrix(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, IsMatrix(&args[0]));
}

void F_IsStruct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RValue* v = &args[0];
    // Every object kind except an instance passes, so a method value tests true here as well as in
    // F_IsMethod.
    SetTest(result, HasKindWord(v, VALUE_OBJECT) && v->obj && v->obj->objectKind != OBJECT_KIND_INSTANCE);
}

void F_IsMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The kind is tested first, so the callable check is made on object values alone.
    SetTest(result, HasKindWord(&args[0], VALUE_OBJECT) && JS_IsCallable(&args[0]));
}

void F_IsNaN(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, std::isnan(ReadQuietly(args)));
}

void F_IsInfinity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetTest(result, std::isinf(ReadQuietly(args)));
}

void F_Typeof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // An unset value is reported as an error and gets no type name.
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        Error_Print("typeof : argument is unset");
        return;
    }
    RValue_SetString(&result, RValue_KindName(&args[0]));
}

void F_Instanceof(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Exactly one argument is accepted, and this is checked before args is read.
    if (argc != 1) {
        Error_Print("too many arguments to instanceof");
        return;
    }
    const RValue* v = &args[0];
    // Values that are not objects, and null objects, are no error: result just stays as it was.
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj)
        return;
    if (const char* name = InstanceOfName(v->obj))
        RValue_SetString(&result, name);
}

void F_VxAsm(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The text is fetched and dropped, so the call has no result.
    Arg_GetString(args, 0);
}
