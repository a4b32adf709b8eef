// The default "toString" texts of structs: "{ name : value, ... }".
#include <cstring>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kInitialCapacity = 64;

// The growable buffer that RValue_ToString appends to.
struct StructTextBuffer {
    char* cursor;
    char* start;
    int capacity;
};

StructTextBuffer Text_Begin()
{
    auto* start = static_cast<char*>(LX_ALLOC(kInitialCapacity, false));
    *start = '\0';
    return StructTextBuffer{start, start, kInitialCapacity};
}

void Text_Append(StructTextBuffer* text, const char* piece)
{
    const size_t length = strlen(piece);
    const size_t used = size_t(text->cursor - text->start);
    const size_t needed = used + length + 1;
    if (needed > size_t(text->capacity)) {
        const size_t doubled = size_t(text->capacity) * 2;
        const size_t grown = needed > doubled ? needed : doubled;
        text->start = static_cast<char*>(LX_REALLOC(text->start, grown));
        text->capacity = int(grown);
        text->cursor = text->start + used;
    }
    memcpy(text->cursor, piece, length + 1);
    text->cursor += length;
}

void Text_AppendValue(StructTextBuffer* text, RValue* cell, VXObjectBase* self)
{
    if (RValue_Kind(cell) == VALUE_UNDEFINED) {
        Text_Append(text, "undefined");
        return;
    }
    if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj && StructVisit_Contains(cell->obj)) {
        Text_Append(text, "\"Warning: recursive struct found\"");
        return;
    }
    // Read as an indexed value so that a native property shows its getter's result.
    RValue value;
    RValue_SetUndefined(&value);
    RValue_GetIndexed(&value, cell, self, ARRAY_INDEX_NO_INDEX, false, false);
    RValue_ToString(&text->cursor, &text->start, &text->capacity, &value);
    RValue_Free(&value);
}

// The set members of one object's own map, in slot order.
void Text_AppendMembers(StructTextBuffer* text, const VXObjectBase* holder, VXObjectBase* self)
{
    if (!holder->members)
        return;
    bool first = true;
    for (auto& entry : *holder->members) {
        if (RValue_Kind(entry.value) == VALUE_UNSET)
            continue;
        if (!first)
            Text_Append(text, ", ");
        first = false;
        Text_Append(text, Variable_GetName(0, entry.key));
        Text_Append(text, " : ");
        Text_AppendValue(text, entry.value, self);
    }
}

void Text_End(StructTextBuffer* text, RValue* result)
{
    Text_Append(text, " }");
    RValue_SetStringAdopt(result, text->start);
}

}  // namespace

void Struct_DefaultToString(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    StructTextBuffer text = Text_Begin();
    Text_Append(&text, "{ ");
    if (self)
        Text_AppendMembers(&text, self, self);
    Text_End(&text, &result);
}

void Struct_ToString(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    StructTextBuffer text = Text_Begin();
    Text_Append(&text, "{ ");
    for (const VXObjectBase* holder = self; holder; holder = holder->prototype) {
        if (holder != self)
            Text_Append(&text, ", ");
        Text_AppendMembers(&text, holder, self);
    }
    Text_End(&text, &result);
}
