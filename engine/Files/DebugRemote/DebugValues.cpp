#include "Files/DebugRemote/DebugValues.h"

#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Object/Instance.h"

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr int32_t kFirstNamedId = 100000;

bool IsSet(const RValue* value)
{
    return value && RValue_Kind(value) != VALUE_UNSET;
}

bool IsMethodOrContainer(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return false;
    return value->obj->objectKind == OBJECT_KIND_METHOD || value->obj->objectKind == OBJECT_KIND_CONTAINER;
}

// A prototype the IDE never sees members of: the one of every instance, and methods'.
bool SkippedPrototype(const VXObjectBase* object)
{
    const char* name = object->className;
    return name && (strcmp(name, "[[Instance]]") == 0 || strcmp(name, "[[Method]]") == 0);
}

uint32_t WriteNamedOf(IBuffer* buffer, VXObjectBase* object, VXObjectBase* holder)
{
    uint32_t count = 0;
    for (const auto& entry : *holder->members) {
        const RValue* value = entry.value;
        if (!IsSet(value))
            continue;
        Debug_WriteString(buffer, Variable_GetName(0, entry.key));
        if (RValue_Kind(value) == VALUE_ACCESSOR) {
            RValue read;
            RValue_SetUndefined(&read);
            Variable_GetOnObject(object, entry.key, ARRAY_INDEX_NO_INDEX, &read, false, false);
            Debug_WriteRValue(buffer, &read);
            RValue_Free(&read);
        } else {
            Debug_WriteRValue(buffer, value);
        }
        ++count;
    }
    return count;
}

}  // namespace

void Debug_WriteRValue(IBuffer* buffer, const RValue* value)
{
    Debug_WriteU32(buffer, value->kind);
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        Debug_WriteF64(buffer, value->real);
        return;
    case VALUE_STRING:
        Debug_WriteString(buffer, value->kind == VALUE_STRING ? RValue_Text(value) : nullptr);
        return;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        Debug_WriteU64(buffer, uint64_t(value->v64));
        return;
    case VALUE_OBJECT:
        Debug_WriteU64(buffer, uint64_t(uintptr_t(value->obj)));
        Debug_WriteS32(buffer, value->obj ? value->obj->objectKind : 0);
        return;
    case VALUE_INT32:
        Debug_WriteS32(buffer, value->v32);
        return;
    default:
        return;
    }
}

void Debug_WriteInstanceRef(IBuffer* buffer, VXObjectBase* object)
{
    if (const CInstance* instance = Instance_FromObject(object)) {
        Debug_WriteU32(buffer, uint32_t(instance->id));
        return;
    }
    Debug_WriteU32(buffer, kInvalid);
    RValue value;
    RValue_SetUnset(&value);
    if (object) {
        value.obj = object;
        value.kind = VALUE_OBJECT;
    }
    Debug_WriteRValue(buffer, &value);
}

void Debug_WriteGlobals(IBuffer* buffer, bool want)
{
    const int32_t countAt = Debug_WritePlaceholder(buffer);
    if (!want || !g_pGlobalObject || !g_pGlobalObject->members)
        return;
    uint32_t count = 0;
    for (const auto& entry : *g_pGlobalObject->members) {
        if (!IsSet(entry.value) || IsMethodOrContainer(entry.value) || entry.key < kFirstNamedId)
            continue;
        Debug_WriteS32(buffer, entry.key - kFirstNamedId);
        Debug_WriteRValue(buffer, entry.value);
        ++count;
    }
    Debug_PatchU32(buffer, countAt, count);
}

void Debug_WriteMembers(IBuffer* buffer, VXObjectBase* object, bool want)
{
    const int32_t countAt = Debug_WritePlaceholder(buffer);
    if (!want || !object || !object->members)
        return;
    uint32_t count = 0;
    for (const auto& entry : *object->members) {
        Debug_WriteS32(buffer, entry.key);
        Debug_WriteRValue(buffer, entry.value);
        ++count;
    }
    Debug_PatchU32(buffer, countAt, count);
}

void Debug_WriteNamedMembers(IBuffer* buffer, VXObjectBase* object, bool want)
{
    const int32_t countAt = Debug_WritePlaceholder(buffer);
    if (!want || !object)
        return;
    uint32_t count = 0;
    for (VXObjectBase* holder = object; holder; holder = holder->prototype) {
        if (holder->members && !SkippedPrototype(holder))
            count += WriteNamedOf(buffer, object, holder);
    }
    Debug_PatchU32(buffer, countAt, count);
}

void Debug_WriteInstanceVariables(IBuffer* buffer, CInstance* instance, bool want)
{
    const int32_t countAt = Debug_WritePlaceholder(buffer);
    if (!want || !instance || !instance->members)
        return;
    uint32_t count = 0;
    for (const auto& entry : *instance->members) {
        if (!IsSet(entry.value))
            continue;
        if (entry.key < kFirstNamedId + Debug_SentNameCount) {
            Debug_WriteS32(buffer, entry.key);
        } else {
            Debug_WriteS32(buffer, -1);
            Debug_WriteString(buffer, Variable_GetName(0, entry.key));
        }
        Debug_WriteRValue(buffer, entry.value);
        ++count;
    }
    Debug_PatchU32(buffer, countAt, count);
}
