/*
 * Turns live script values and member tables into the byte layout the debugger reads. Each list
 * writer opens a DebugList, asks Debug_ListTakes before an entry and Debug_ListKeeps after it,
 * stops at the first refusal, and closes the list even when nothing was wanted. Values go through
 * Debug_WriteRValue, whose payload size depends on the kind. Only the walk by name evaluates
 * accessors, so it alone roots objects and copies keys before it writes.
 */
#include "Files/DebugRemote/DebugValues.h"

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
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
    // The kind is tested first because obj is meaningful only for an object value; a null object
    // counts as neither.
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return false;
    return value->obj->objectKind == OBJECT_KIND_METHOD || value->obj->objectKind == OBJECT_KIND_CONTAINER;
}

// A prototype the IDE never sees members of: the one of every instance, and methods'.
bool SkippedPrototype(const VXObjectBase* object)
{
    // An object without a class name is not skipped.
    const char* name = object->className;
    return name && (strcmp(name, "[[Instance]]") == 0 || strcmp(name, "[[Method]]") == 0);
}

// The holder's members by name. Reading an accessor may run a getter, which
// may change the holder: its keys are taken first, and each member is found
// again by its key when its turn comes.
void WriteNamedOf(DebugList* list, VXObjectBase* object, VXObjectBase* holder)
{
    IBuffer* buffer = list->reply;
    std::vector<int32_t> keys;
    for (const auto& entry : *holder->members)
        keys.push_back(entry.key);
    for (const int32_t key : keys) {
        // A getter run for an earlier key may have removed or unset this member, so it is passed
        // over before the list is asked for an entry.
        const RValue* value = holder->FindMember(key);
        if (!IsSet(value))
            continue;
        if (!Debug_ListTakes(list))
            return;
        Debug_WriteString(buffer, Variable_GetName(0, key));
        if (RValue_Kind(value) == VALUE_ACCESSOR) {
            // The getter is read on the object where the walk began, not on the holder, so an
            // inherited accessor shows that object's state. The result starts as undefined so that
            // there is always a value to write, and is freed once written.
            RValue read;
            RValue_SetUndefined(&read);
            Variable_GetOnObject(object, key, ARRAY_INDEX_NO_INDEX, &read, false, false);
            Debug_WriteRValue(buffer, &read);
            RValue_Free(&read);
        } else {
            Debug_WriteRValue(buffer, value);
        }
        if (!Debug_ListKeeps(list))
            return;
    }
}

}  // namespace

void Debug_WriteRValue(IBuffer* buffer, const RValue* value)
{
    // The full kind word is sent, while the payload is chosen by RValue_Kind, which can give the
    // same kind for different words.
    Debug_WriteU32(buffer, value->kind);
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        Debug_WriteF64(buffer, value->real);
        return;
    case VALUE_STRING:
        // RValue_Kind can report a string for a word that is not exactly VALUE_STRING; the text is
        // read only on an exact match.
        Debug_WriteString(buffer, value->kind == VALUE_STRING ? RValue_Text(value) : nullptr);
        return;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        // Sent as raw 64 bits: the contents of an array are not followed here.
        Debug_WriteU64(buffer, uint64_t(value->v64));
        return;
    case VALUE_OBJECT:
        Debug_WriteU64(buffer, uint64_t(uintptr_t(value->obj)));
        // A null object still gets a kind of 0, so the payload has the same size either way.
        Debug_WriteS32(buffer, value->obj ? value->obj->objectKind : 0);
        return;
    case VALUE_INT32:
        Debug_WriteS32(buffer, value->v32);
        return;
    default:
        // The remaining kinds are complete with their kind word alone.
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
    // A null object is written as an unset value, so a kind word follows the marker in both cases.
    // The local value only borrows the object and is not freed.
    RValue_SetUnset(&value);
    if (object) {
        value.obj = object;
        value.kind = VALUE_OBJECT;
    }
    Debug_WriteRValue(buffer, &value);
}

void Debug_WriteGlobals(IBuffer* buffer, bool want)
{
    DebugList list = Debug_BeginList(buffer);
    if (want && g_pGlobalObject && g_pGlobalObject->members) {
        for (const auto& entry : *g_pGlobalObject->members) {
            // Keys below kFirstNamedId are left out, which also keeps the number written below
            // from going negative: key 100007 is sent as 7.
            if (!IsSet(entry.value) || IsMethodOrContainer(entry.value) || entry.key < kFirstNamedId)
                continue;
            if (!Debug_ListTakes(&list))
                break;
            Debug_WriteS32(buffer, entry.key - kFirstNamedId);
            Debug_WriteRValue(buffer, entry.value);
            if (!Debug_ListKeeps(&list))
                break;
        }
    }
    Debug_EndList(&list);
}

void Debug_WriteMembers(IBuffer* buffer, VXObjectBase* object, bool want)
{
    DebugList list = Debug_BeginWholeList(buffer);
    if (want && object && object->members) {
        for (const auto& entry : *object->members) {
            if (!Debug_ListTakes(&list))
                break;
            // Nothing is filtered here, and the key goes as it is, without subtracting
            // kFirstNamedId as the globals do.
            Debug_WriteS32(buffer, entry.key);
            Debug_WriteRValue(buffer, entry.value);
            if (!Debug_ListKeeps(&list))
                break;
        }
    }
    Debug_EndList(&list);
}

void Debug_WriteNamedMembers(IBuffer* buffer, VXObjectBase* object, bool want)
{
    DebugList list = Debug_BeginWholeList(buffer);
    if (want && object) {
        // What a getter drops stays until the members are written.
        GCRootScope rootObject(object);
        // The object's own members come first. A name found on several holders is written once for
        // each, and a skipped prototype loses only its own members: the walk goes on past it.
        for (VXObjectBase* holder = object; holder && !Debug_ReplyFull(buffer); holder = holder->prototype) {
            // Keeps the holder alive while its getters run, since one of them could unlink it from
            // the chain.
            GCRootScope rootHolder(holder);
            if (holder->members && !SkippedPrototype(holder))
                WriteNamedOf(&list, object, holder);
        }
    }
    Debug_EndList(&list);
}

void Debug_WriteInstanceVariables(IBuffer* buffer, CInstance* instance, bool want)
{
    DebugList list = Debug_BeginWholeList(buffer);
    if (want && instance && instance->members) {
        for (const auto& entry : *instance->members) {
            if (!IsSet(entry.value))
                continue;
            if (!Debug_ListTakes(&list))
                break;
            // With Debug_SentNameCount at 0 the limit is 100000: key 99999 goes as a number, key
            // 100000 as -1 followed by its name.
            if (entry.key < kFirstNamedId + Debug_SentNameCount) {
                Debug_WriteS32(buffer, entry.key);
            } else {
                Debug_WriteS32(buffer, -1);
                Debug_WriteString(buffer, Variable_GetName(0, entry.key));
            }
            Debug_WriteRValue(buffer, entry.value);
            if (!Debug_ListKeeps(&list))
                break;
        }
    }
    Debug_EndList(&list);
}
