// The default "toString" texts of structs: "{ name : value, ... }".
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kInitialCapacity = 64;

// The growable buffer that RValue_ToString appends to; freed when a script
// exception leaves the text unfinished.
struct StructTextBuffer {
    char* cursor;
    char* start;
    int capacity;

    StructTextBuffer()
    {
        start = static_cast<char*>(LX_ALLOC(kInitialCapacity, false));
        *start = '\0';
        cursor = start;
        capacity = kInitialCapacity;
    }
    ~StructTextBuffer() { MemoryManager_Free(start); }
    StructTextBuffer(const StructTextBuffer&) = delete;
    StructTextBuffer& operator=(const StructTextBuffer&) = delete;
};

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
    // Read as an indexed value so that a native property shows its getter's
    // result. Its text may run script code that drops the member: the copy
    // keeps the value until its text is made.
    struct HeldCopy {
        RValue value;
        HeldCopy() { RValue_SetUndefined(&value); }
        ~HeldCopy() { RValue_Free(&value); }
    } copy;
    RValue_GetIndexed(&copy.value, cell, self, ARRAY_INDEX_NO_INDEX, false, false);
    const GCHeldValues held(&copy.value, 1);
    RValue_ToString(&text->cursor, &text->start, &text->capacity, &copy.value);
}

// The set members of one object's own map, in slot order. A member's text
// may run a "toString" that adds members or deletes them: the walk goes
// through the members the map held when it began and leaves out those
// deleted before their turn.
void Text_AppendMembers(StructTextBuffer* text, VXObjectBase* holder, VXObjectBase* self)
{
    if (!holder->members)
        return;
    std::vector<int32_t> ids;
    for (auto& entry : *holder->members) {
        if (RValue_Kind(entry.value) != VALUE_UNSET)
            ids.push_back(entry.key);
    }
    bool first = true;
    for (const int32_t id : ids) {
        RValue* cell = holder->FindMember(id);
        if (!cell || RValue_Kind(cell) == VALUE_UNSET)
            continue;
        if (!first)
            Text_Append(text, ", ");
        first = false;
        Text_Append(text, Variable_GetName(0, id));
        Text_Append(text, " : ");
        Text_AppendValue(text, cell, self);
    }
}

// A struct value naming the object, for the collector to hold.
RValue HeldLink(VXObjectBase* object)
{
    RValue link;
    link.obj = object;
    link.flags = 0;
    link.kind = VALUE_OBJECT;
    return link;
}

void Text_End(StructTextBuffer* text, RValue* result)
{
    Text_Append(text, " }");
    RValue_SetStringAdopt(result, std::exchange(text->start, nullptr));
}

}  // namespace

// The struct is held while its members' texts run: a "toString" may drop
// the last value that names it and collect.
void Struct_DefaultToString(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    StructTextBuffer text;
    Text_Append(&text, "{ ");
    if (self) {
        const RValue link = HeldLink(self);
        const GCHeldValues held(&link, 1);
        Text_AppendMembers(&text, self, self);
    }
    Text_End(&text, &result);
}

// The members of the object, then those of each prototype; the chain is
// taken before any text is made and held until the end.
void Struct_ToString(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    std::vector<RValue> chain;
    for (VXObjectBase* holder = self; holder; holder = holder->prototype)
        chain.push_back(HeldLink(holder));
    const GCHeldValues held(chain.data(), int32_t(chain.size()));
    StructTextBuffer text;
    Text_Append(&text, "{ ");
    for (const RValue& link : chain) {
        if (link.obj != self)
            Text_Append(&text, ", ");
        Text_AppendMembers(&text, link.obj, self);
    }
    Text_End(&text, &result);
}
