/*
 * Answers two questions about a value by looking at its kind and, for arrays and objects, at what
 * it points to. The matrix test accepts the matrix kind at once and otherwise checks an array's
 * length and then its elements. The name lookup goes by the object's kind, and for structs it
 * strips or replaces prefixes of the stored class name. Neither changes the value, and the names
 * returned are literals or point into the object's own class name.
 */
#include "Files/Code/Value/RValueType.h"

#include <cstring>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"

namespace {

constexpr const char kScriptPrefix[] = "lxl_Script_";
constexpr size_t kScriptPrefixCompared = 10;
constexpr const char kAnonymousStructPrefix[] = "___struct___";
constexpr int32_t kMatrixElements = 16;

bool IsMatrixElement(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The class name of a struct as scripts see it.
const char* StructClassName(const VXObjectBase* object)
{
    const char* name = object->className;
    if (!name)
        return object == g_pGlobalObject ? "global" : "<unknown>";
    // Ten characters are compared but up to eleven are skipped; strnlen stops at the end of a name
    // that has only the ten.
    if (strncmp(name, kScriptPrefix, kScriptPrefixCompared) == 0)
        name += strnlen(name, sizeof(kScriptPrefix) - 1);
    // Tested after the script prefix is gone, so an anonymous struct's name is recognised with or
    // without it.
    if (strncmp(name, kAnonymousStructPrefix, sizeof(kAnonymousStructPrefix) - 1) == 0)
        return "struct";
    return name;
}

}  // namespace

bool RValue_IsMatrix(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_VEC44)
        return true;
    if (kind != VALUE_ARRAY || !v->arr || v->arr->length != kMatrixElements)
        return false;
    for (int32_t i = 0; i < kMatrixElements; ++i) {
        if (!IsMatrixElement(&v->arr->items[i]))
            return false;
    }
    return true;
}

const char* RValue_InstanceOfName(const RValue* v)
{
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj)
        return nullptr;
    switch (v->obj->objectKind) {
    case OBJECT_KIND_STRUCT:
        return StructClassName(v->obj);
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
