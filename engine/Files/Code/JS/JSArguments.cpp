/*
 * Keeps a call's values in two linked objects: an outer one with the named properties, and an
 * inner one whose slots hold the values by position. Creation fills both and installs the get
 * hook. Later reads and writes pass the name through one shared lookup, which accepts digit names
 * within the inner slot count. A read that finds no element goes on to the default hook, while a
 * write returns false and changes nothing.
 */
#include "Files/Code/JS/JSArguments.h"

#include <cerrno>
#include <cstdlib>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"

namespace {

constexpr uint32_t kElementFlags = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;
constexpr uint32_t kHiddenFlags = FLAG_CONFIGURABLE | FLAG_WRITABLE;
constexpr int32_t kElementsSlot = 1;

RValue* SlotOf(VXObjectBase* object, int32_t slotId)
{
    if (object->slots && slotId < object->slotCount)
        return &object->slots[slotId];
    return object->FindMember(slotId);
}

VXObjectBase* ElementsOf(VXObjectBase* obj)
{
    const RValue* holder = SlotOf(obj, kElementsSlot);
    return holder && RValue_Kind(holder) == VALUE_OBJECT ? holder->obj : nullptr;
}

// A number member as an int32, or fallback when the member is missing or no number.
int32_t CountMember(VXObjectBase* object, const char* name, int32_t fallback)
{
    const int32_t slotId = Variable_FindSlot(object, name);
    const RValue* member = slotId >= 0 ? object->FindMember(slotId) : nullptr;
    if (!member)
        return fallback;
    switch (RValue_Kind(member)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return RValue_GetInt32(member);
    default:
        return fallback;
    }
}

// The element a name of decimal digits addresses below the element count, or null.
RValue* ElementFor(VXObjectBase* obj, const char* name)
{
    if (!JS_IsIndexName(name))
        return nullptr;
    VXObjectBase* elements = ElementsOf(obj);
    if (!elements || !elements->slots)
        return nullptr;
    // strtoll reports overflow through errno and never clears it, so it is zeroed first. The name
    // holds digits only, so the index cannot be negative; "007" addresses element 7.
    errno = 0;
    const long long index = strtoll(name, nullptr, 10);
    if (errno == ERANGE || index >= elements->slotCount)
        return nullptr;
    return &elements->slots[index];
}

}  // namespace

bool JS_IsIndexName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* at = name; *at; ++at) {
        if (*at < '0' || *at > '9')
            return false;
    }
    return true;
}

void JS_CreateArgumentsObject(RValue* out, VXObjectBase* callee, int32_t count, const RValue* values, bool noCallee)
{
    if (count < 0)
        count = 0;
    JS_NewPlainObject(out);
    VXObjectBase* arguments = out->obj;
    // Rooted so that a collection during the later allocations cannot free it.
    GCRootScope keepArguments(arguments);
    arguments->className = "Arguments";
    arguments->getOwnProperty = JS_Arguments_Get;
    arguments->AddReal("length", double(count), kHiddenFlags);
    const int32_t declared = callee ? CountMember(callee, "length", 0) : 0;
    // With two values and a callee whose "length" is 3, three slots are made and the last stays
    // undefined; with five values all five are kept.
    const int32_t slots = declared > count ? declared : count;
    VXObjectBase* elements = VXObjectBase_Alloc(slots, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    RValue* holder = arguments->GetSlot(kElementsSlot);
    RValue_Free(holder);
    holder->obj = elements;
    holder->flags = 0;
    holder->kind = VALUE_OBJECT;
    // The holder was filled by hand, so the collector is told here of the new link from the outer
    // object to the elements.
    GC_WriteBarrier(arguments, elements);
    GCRootScope keepElements(elements);
    for (int32_t i = 0; i < count; ++i) {
        RValue_CopyIntoObject(&elements->slots[i], &values[i]);
        RValue_SetMemberFlags(&elements->slots[i], kElementFlags);
    }
    if (!noCallee && callee)
        arguments->AddObject("callee", callee, kHiddenFlags);
}

void JS_Arguments_Get(VXObjectBase* obj, RValue* out, const char* name)
{
    if (const RValue* element = ElementFor(obj, name)) {
        *out = *element;
        return;
    }
    JS_GetOwnPropertyDefault(obj, out, name);
}

bool JS_Arguments_Put(VXObjectBase* obj, const char* name, const RValue* value)
{
    RValue* element = ElementFor(obj, name);
    if (!element)
        return false;
    GCRootScope root(ElementsOf(obj));
    // The copy is made before the old element is released, since value may point at that very
    // element.
    RValue copy;
    RValue_CopyIntoObject(&copy, value);
    const uint32_t flags = element->flags;
    RValue_Free(element);
    *element = copy;
    RValue_SetMemberFlags(element, flags);
    return true;
}

VXObjectBase* JS_ArgumentsElements(VXObjectBase* obj, int32_t* count)
{
    VXObjectBase* elements = ElementsOf(obj);
    if (!elements || !elements->slots) {
        *count = 0;
        return nullptr;
    }
    // With three slots, a "length" of 10 gives 3 and -1 gives 0; a missing or non-number "length"
    // gives 3.
    const int32_t length = CountMember(obj, "length", elements->slotCount);
    *count = length < 0 ? 0 : length > elements->slotCount ? elements->slotCount : length;
    return elements;
}
