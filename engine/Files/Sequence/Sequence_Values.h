// Lists of sequence objects as script values, and the members the objects
// add to themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/NativeAccessor.h"

class CSequenceBaseTrack;
class IKeyframeStore;

// The flags of a member a sequence object adds to itself: script code may
// write and delete it, as its own members.
constexpr uint32_t SEQUENCE_OWN_MEMBER_FLAGS = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;

// Makes the result a new array of count struct references, one per object.
template <typename T>
void Sequence_ObjectArrayToRValue(RValue* result, T* const* objects, int32_t count)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, count < 0 ? 0 : count);
    for (int32_t i = 0; i < count; ++i)
        Result_SetObject(*Array_GetItemPtr(array, i), objects[i]);
    Result_SetArray(*result, array);
}

// A list member's read: the whole list without an index, else the object at
// the index; an index outside the list is reported and leaves the result.
template <typename T>
void Sequence_ReadObjectList(RValue& result, T* const* objects, int32_t count, int32_t index)
{
    if (index == ARRAY_INDEX_NO_INDEX) {
        Sequence_ObjectArrayToRValue(&result, objects, count);
        return;
    }
    if (index < 0 || index >= count) {
        Error_Print("trying to access index %d from an array with %d elements", index, count);
        return;
    }
    Result_SetObject(result, objects[index]);
}

// The array a list write is given; null, silently, for any other value.
inline const RefDynamicArrayOfRValue* Sequence_ListArray(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// The element's object when it is of that kind, else null.
inline VXObjectBase* Sequence_ListElement(const RValue* element, int32_t kind)
{
    if (RValue_Kind(element) != VALUE_OBJECT || !element->obj || element->obj->objectKind != kind)
        return nullptr;
    return element->obj;
}

// Reports a list write at an index, which no list member takes; true when it did.
inline bool Sequence_RefuseListIndex(RValue** args, const char* property)
{
    if (NativeAccessor_SetterIndex(args) == ARRAY_INDEX_NO_INDEX)
        return false;
    Error_Print("Can't currently set an individual element of the %s property", property);
    return true;
}

// The tracks of a "tracks" write, in array order; false, after its message
// when there is one, when nothing may change. With an owner, the owner and
// its ancestors are refused as entries: they would close a cycle.
bool SequenceTrack_ReadTrackList(const RValue* value, const CSequenceBaseTrack* owner,
                                 std::vector<CSequenceBaseTrack*>& tracks);

// The store's "keyframes" member: its keyframes in store order, or the one
// at the index.
void KeyframeStore_ReadKeyframes(IKeyframeStore* store, RValue& result, int32_t index);
// Replaces the store's keyframes by those of the array value, in its order,
// when every element is a keyframe of the store's key class.
void KeyframeStore_WriteKeyframes(IKeyframeStore* store, const RValue* value);
