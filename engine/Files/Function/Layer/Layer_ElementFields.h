// The setters and getters of the element families as rows of a table: each
// field is described once (its two builtins, how an argument reaches it and
// how it comes back, the answer when there is no such element, the two
// count messages), and one setter body and one getter body serve every row.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"
#include "Files/Function/Layer/Layer_Args.h"

// The record of the element with that id, null when there is none.
template <typename Record>
using ElementFind = Record* (*)(int32_t id);

// One field of an element family's record.
template <typename Record>
struct ElementField {
    const char* setName;
    const char* getName;
    // Reads the setter's arguments after the element id, then writes them
    // into the record that find gives for the id, and returns that record.
    // The arguments come first: converting one may run script code that
    // destroys the element.
    Record* (*store)(const RValue* args, int32_t id, ElementFind<Record> find);
    // Sets the getter's result, which arrives undefined, from the field.
    void (*load)(const Record& record, RValue& result);
    double notFound;
    const char* setMessage;
    const char* getMessage;
    int32_t setArgc = 2;
    double setStart = -1.0;
};

// The record a member pointer belongs to.
template <typename Record, typename Type>
Record ElementField_RecordOf(Type Record::*);

template <auto Member>
using ElementFieldRecord = decltype(ElementField_RecordOf(Member));

// The field takes the second argument as Read converts it.
template <auto Member, auto Read>
ElementFieldRecord<Member>* ElementField_Store(const RValue* args, int32_t id,
                                               ElementFind<ElementFieldRecord<Member>> find)
{
    const auto value = Read(args, 1);
    ElementFieldRecord<Member>* record = find(id);
    if (record)
        record->*Member = value;
    return record;
}

// The field as a real: a flag as 1 or 0. The result holds nothing to release.
template <auto Member>
void ElementField_Load(const ElementFieldRecord<Member>& record, RValue& result)
{
    RValue_SetReal(&result, double(record.*Member));
}

// A colour read back as an unsigned 32-bit number.
template <auto Member>
void ElementField_LoadColour(const ElementFieldRecord<Member>& record, RValue& result)
{
    RValue_SetReal(&result, double(uint32_t(record.*Member)));
}

// A Family gives its table of fields, kFields, and Find: the record of the
// element with an id, null when there is no element of the family's kind.

// The setter of field Index: the start value stays as the result.
template <typename Family, int Index>
void ElementField_SetRow(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const auto& field = Family::kFields[Index];
    if (!LayerArgs_BeginWith(result, field.setStart, argc, field.setArgc, field.setMessage))
        return;
    field.store(args, Arg_GetInt32(args, 0), Family::Find);
}

// The getter's result from the record, or the not-found value without one.
// The result arrives undefined and is written once, after the lookup.
template <typename Family, int Index, typename Record>
void ElementField_Answer(RValue& result, const Record* record)
{
    const auto& field = Family::kFields[Index];
    if (record)
        field.load(*record, result);
    else
        RValue_SetReal(&result, field.notFound);
}

// GCC may otherwise clone it with its unused parameters dropped; clang makes no such clones.
#if defined(__clang__)
#define LX_ELEMENT_FIELD_NO_CLONE
#else
#define LX_ELEMENT_FIELD_NO_CLONE [[gnu::noclone]]
#endif

// Every step of the getter: the count, any kind of argument, a target room.
// It takes the builtin's own parameters, so that the call passes them on as they came.
template <typename Family, int Index>
[[gnu::noinline]] LX_ELEMENT_FIELD_NO_CLONE void ElementField_GetInFull(RValue& result, VXObjectBase*, VXObjectBase*,
                                                                        int argc, RValue* args)
{
    if (!LayerArgs_CountIs(result, -1.0, argc, 1, Family::kFields[Index].getMessage))
        return;
    ElementField_Answer<Family, Index>(result, Family::Find(Arg_GetInt32(args, 0)));
}

// The getter of field Index: the not-found value once the count is right.
// One real id in the current room, the common call, leaves the lookup
// nothing to call, so that this body keeps no frame; any other goes in full.
template <typename Family, int Index>
void ElementField_GetRow(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    if (argc != 1 || RValue_Kind(args) != VALUE_REAL || Layer_TargetRoom != -1)
        return ElementField_GetInFull<Family, Index>(result, self, other, argc, args);
    ElementField_Answer<Family, Index>(result, Family::Find(Arg_GetInt32(args, 0)));
}

template <typename Family, int Index>
constexpr BuiltinRow ElementField_Setter()
{
    const auto& field = Family::kFields[Index];
    return {field.setName, ElementField_SetRow<Family, Index>, field.setArgc, 0};
}

template <typename Family, int Index>
constexpr BuiltinRow ElementField_Getter()
{
    return {Family::kFields[Index].getName, ElementField_GetRow<Family, Index>, 1, 0};
}

// The element of that kind with the id, when it stands on the layer.
inline bool LayerArgs_LayerHolds(const CLayer* layer, int32_t id, int32_t kind)
{
    const CLayerElement* element = LayerArgs_FindElement(id);
    return element && element->layer == layer && element->kind == kind;
}

// The id of the layer's first element of that name when it is of that
// kind; -1 when it is another kind or none has the name.
inline int32_t LayerArgs_NamedElementId(const CLayer* layer, const char* name, int32_t kind)
{
    if (!name)
        return -1;
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        if (element->name && Layer_NameEquals(element->name, name))
            return element->kind == kind ? element->id : -1;
    }
    return -1;
}
