/*
 * Writes script values to a snapshot buffer, a kind word and then the payload, recursing through
 * arrays, objects and variable maps. RollbackSerialiser_Init comes first and binds the state to
 * the list of saved instances. Arrays and non-instance objects pass through
 * RollbackSerialiser_WriteRef, which numbers each at its first meeting and later writes the number
 * alone, so cycles end and sharing is kept. Apart from that function, a false result means the
 * write was given up, and callers stop and pass it on.
 */
#include "multiplayer/RollbackSerialiser.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Object/Instance.h"
#include "multiplayer/RollbackWrite.h"
#include "multiplayer/Rollback_Report.h"

namespace {

using PendingPair = std::pair<int32_t, const RValue*>;

// The pairs of the variable sections being written, nested sections above
// the ones that hold them, so that a save sorts without allocating. The
// items only grow; top is where the next section's pairs go.
struct PairStack {
    // A nested section may resize this, so a pointer into it holds only until the next value is
    // written.
    std::vector<PendingPair> items;
    size_t top = 0;
};

// One stack serves all serialisers, so two saves must not run on different threads at once.
PairStack& PendingPairs()
{
    static PairStack pairs;
    return pairs;
}

bool WriteReference(RollbackSerialiser* s, IBuffer* buffer, const RValue* value)
{
    const auto id = int32_t(uint32_t(value->v64));
    // Without a saved list there is nothing to number against, and the id itself is written.
    if (s->instances.empty()) {
        RollbackWrite_Run<uint32_t, int32_t>(buffer, value->kind, id);
        return true;
    }
    // An instance outside the saved list reads back as undefined.
    const int32_t* ordinal = RollbackSerialiser_FindOrdinal(s, id);
    if (!ordinal) {
        RollbackWrite<int32_t>(buffer, VALUE_UNDEFINED);
        return true;
    }
    // The position in the saved list stands for the id: with instances 100, 105 and 109, a
    // reference to 105 is written as 1.
    RollbackWrite_Run<uint32_t, int32_t>(buffer, value->kind, *ordinal);
    return true;
}

bool WriteArray(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root, RefDynamicArrayOfRValue* array)
{
    // The null tag is followed by a 0 where a new or seen array has its number.
    if (!array) {
        RollbackWrite_Run<uint8_t, int32_t>(buffer, ROLLBACK_REF_NULL, 0);
        return true;
    }
    // True means the reference says it all. Only a new array is followed by its length and
    // elements.
    if (RollbackSerialiser_WriteRef(s, buffer, root, array))
        return true;
    RollbackWrite<int32_t>(buffer, array->length);
    for (int32_t i = 0; i < array->length; ++i) {
        if (!RollbackSerialiser_WriteValue(s, buffer, root, &array->items[i]))
            return false;
    }
    return true;
}

bool WriteMethodBody(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root, const CScriptRef* method)
{
    RollbackWrite<int32_t>(buffer, Method_GetFunctionIndex(method));
    // The flag tells whether a value follows, as an unset self is not written at all.
    const bool hasSelf = RValue_Kind(&method->boundSelf) != VALUE_UNSET;
    RollbackWrite<int32_t>(buffer, hasSelf ? 1 : 0);
    return !hasSelf || RollbackSerialiser_WriteValue(s, buffer, root, &method->boundSelf);
}

bool WriteCurveBody(RollbackSerialiser* s, IBuffer* buffer, const CAnimCurve* curve)
{
    RollbackWrite_Text(buffer, curve->name ? curve->name : "");
    // The channel count comes before the data-file flag, and the channels after both.
    RollbackWrite<int32_t>(buffer, int32_t(curve->channels.size()));
    RollbackWrite<int32_t>(buffer, curve->fromDataFile ? 1 : 0);
    for (const CAnimCurveChannel* channel : curve->channels) {
        if (!RollbackSerialiser_WriteCurveChannel(s, buffer, channel))
            return false;
    }
    return true;
}

}  // namespace

void RollbackSerialiser_Init(RollbackSerialiser* s, std::span<CInstance* const> instances)
{
    s->nextRefId = 0;
    s->depth = 0;
    s->seen.Clear();
    s->objects.clear();
    // The span is a view, not a copy: the list must stay alive and unchanged while the serialiser
    // uses it.
    s->instances = instances;
    s->ordinals.Clear();
    s->ordinalsEntered = false;
}

void RollbackSerialiser_Destroy(RollbackSerialiser* s)
{
    s->seen.Clear();
    s->objects.clear();
    s->instances = {};
    s->ordinals.Clear();
    s->ordinalsEntered = false;
    s->nextRefId = 0;
}

// The map from id to position is filled at the first lookup, so a save without references never
// pays for it. The returned pointer leads into that map and holds until the map changes.
const int32_t* RollbackSerialiser_FindOrdinal(RollbackSerialiser* s, int32_t id)
{
    if (!s->ordinalsEntered) {
        for (size_t i = 0; i < s->instances.size(); ++i)
            s->ordinals.Insert(s->instances[i]->id, int32_t(i));
        s->ordinalsEntered = true;
    }
    const auto* entry = s->ordinals.Find(id);
    return entry ? &entry->value : nullptr;
}

namespace {

bool WriteValueBody(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root, const RValue* value)
{
    // RValue_Kind picks the case, while the kind word is written as it is stored.
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_REF)
        return WriteReference(s, buffer, value);
    // Bools keep their value in the real field, so both kinds take the same single write.
    if (kind == VALUE_REAL || kind == VALUE_BOOL) {
        RollbackWrite_Run<uint32_t, double>(buffer, value->kind, value->real);
        return true;
    }
    RollbackWrite<uint32_t>(buffer, value->kind);
    switch (kind) {
    case VALUE_STRING:
        RollbackWrite_Text(buffer, RValue_Text(value));
        return true;
    case VALUE_ARRAY:
        return WriteArray(s, buffer, root, value->arr);
    case VALUE_PTR:
    case VALUE_INT64:
        RollbackWrite<uint64_t>(buffer, uint64_t(value->v64));
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return RollbackSerialiser_WriteObject(s, buffer, root, value->obj);
    case VALUE_INT32:
        RollbackWrite<int32_t>(buffer, value->v32);
        return true;
    default:
        Rollback_Report("Can't serialize RValue with kind=%d (%s).", int32_t(value->kind), RValue_KindName(value));
        return true;
    }
}

// The pairs from i to last that are reals or bools, one copy each into room
// taken once for all of them; unset ones are passed over. Returns the first
// pair of another kind, or i when the buffer has no such room.
size_t WriteNumberRun(const RollbackSerialiser* s, IBuffer* buffer, const PendingPair* pairs, size_t i, size_t last,
                      int32_t* count)
{
    // 4 bytes of slot, 4 of kind and 8 of value, the same layout WritePair gives a number.
    constexpr int32_t kPairBytes = 16;
    // At the limit nothing is written here, so that the pair reaches
    // RollbackSerialiser_WriteValue, which reports the nesting and fails.
    if (s->depth >= ROLLBACK_MAX_NESTING)
        return i;
    // Room is asked for as if all the remaining pairs were numbers, but only the bytes used are
    // claimed at the end. With ten pairs of which the third is a string, 160 bytes are asked for,
    // the cursor moves by 32 and the string's index is returned.
    uint8_t* const room = RollbackWrite_Room(buffer, int64_t(kPairBytes) * int64_t(last - i));
    if (!room)
        return i;
    uint8_t* at = room;
    for (; i < last; ++i) {
        const auto [slot, cell] = pairs[i];
        const uint32_t kind = RValue_Kind(cell);
        if (kind == VALUE_UNSET)
            continue;
        if (kind != VALUE_REAL && kind != VALUE_BOOL)
            break;
        memcpy(at, &slot, 4);
        memcpy(at + 4, &cell->kind, 4);
        memcpy(at + 8, &cell->real, 8);
        at += kPairBytes;
    }
    const auto written = int32_t(at - room);
    // The index may have moved even so, past unset pairs.
    if (written == 0)
        return i;
    *count += written / kPairBytes;
    RollbackWrite_Advance(buffer, written);
    return i;
}

// One pair of any kind; the pair is a copy, as nested sections may move the list.
bool WritePair(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root, PendingPair pair, int32_t* count)
{
    const auto [slot, cell] = pair;
    const uint32_t kind = RValue_Kind(cell);
    if (kind == VALUE_UNSET)
        return true;
    // Unset pairs are not counted, so the count matches the pairs in the buffer.
    ++*count;
    // The short way skips RollbackSerialiser_WriteValue and so makes its depth test itself.
    if ((kind == VALUE_REAL || kind == VALUE_BOOL) && s->depth < ROLLBACK_MAX_NESTING) {
        RollbackWrite_Run<int32_t, uint32_t, double>(buffer, slot, cell->kind, cell->real);
        return true;
    }
    RollbackWrite<int32_t>(buffer, slot);
    return RollbackSerialiser_WriteValue(s, buffer, root, cell);
}

}  // namespace

bool RollbackSerialiser_WriteValue(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                   const RValue* value)
{
    if (s->depth >= ROLLBACK_MAX_NESTING) {
        Rollback_Report("Values nested more than %d deep.", ROLLBACK_MAX_NESTING);
        return false;
    }
    // Depth counts the values open on the current path, not those written: the elements of one
    // array all sit at the same depth. It is lowered again on failure too.
    ++s->depth;
    const bool written = WriteValueBody(s, buffer, root, value);
    --s->depth;
    return written;
}

// The result is not success or failure: true means the reference is complete, false that the
// object is new and the caller must write its body next.
bool RollbackSerialiser_WriteRef(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                 const VXObjectBase* object)
{
    // The root is never entered in the seen map, so it is tested first.
    if (object == root) {
        RollbackWrite<uint8_t>(buffer, ROLLBACK_REF_ROOT);
        return true;
    }
    if (const auto* seen = s->seen.Find(object)) {
        RollbackWrite_Run<uint8_t, int32_t>(buffer, ROLLBACK_REF_SEEN, seen->value);
        return true;
    }
    RollbackWrite_Run<uint8_t, int32_t>(buffer, ROLLBACK_REF_NEW, s->nextRefId);
    // Entered before the caller writes the body, so an object that leads back to itself finds its
    // own number. The first new object gets 0.
    s->seen.Insert(object, s->nextRefId++);
    s->objects.push_back({object, object->serial});
    return false;
}

bool RollbackSerialiser_WriteObject(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                    VXObjectBase* object)
{
    // The leading word is 1 for null and 0 for an object, whose kind then follows.
    if (!object) {
        RollbackWrite<int32_t>(buffer, 1);
        return true;
    }
    RollbackWrite_Run<int32_t, int32_t>(buffer, 0, object->objectKind);
    // An instance is written by id and object index, without its variables; -1 stands for the root
    // itself.
    if (const CInstance* instance = Instance_FromObject(object)) {
        RollbackWrite_Run<int32_t, int32_t>(buffer, object == root ? -1 : instance->id, instance->objectIndex);
        return true;
    }
    if (RollbackSerialiser_WriteRef(s, buffer, root, object))
        return true;
    bool written = true;
    switch (object->objectKind) {
    case OBJECT_KIND_METHOD:
        written = WriteMethodBody(s, buffer, root, static_cast<const CScriptRef*>(object));
        break;
    case OBJECT_KIND_ANIMCURVE:
        written = WriteCurveBody(s, buffer, static_cast<const CAnimCurve*>(object));
        break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        written = RollbackSerialiser_WriteCurveChannel(s, buffer, static_cast<const CAnimCurveChannel*>(object));
        break;
    case OBJECT_KIND_ANIMCURVE_POINT:
        written = RollbackSerialiser_WriteCurvePoint(s, buffer, static_cast<const CCurvePoint*>(object));
        break;
    default:
        break;
    }
    // The object's own body comes first, then its variables, which are skipped when the body
    // failed.
    return written && RollbackWrite_VariableSection(s, buffer, root, object);
}

// Adds the number of written pairs to the count without resetting it, so the caller sets the
// starting value.
bool RollbackSerialiser_WriteVariables(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                       const VXObjectBase* object, int32_t* count)
{
    if (!object->members)
        return true;
    const MemberMap& map = *object->members;
    PairStack& stack = PendingPairs();
    const size_t first = stack.top;
    // Room for every slot of the map, which no count of live ones can pass.
    if (stack.items.size() < first + size_t(map.capacity))
        stack.items.resize(first + size_t(map.capacity));
    PendingPair* const gathered = stack.items.data() + first;
    PendingPair* end = gathered;
    // The cells lie apart from the map: they are fetched while the slots are
    // sorted, and unset ones are passed over as they come.
    for (const auto& entry : map) {
        __builtin_prefetch(entry.value);
        *end++ = {entry.key, entry.value};
    }
    // Slots are unique in a map: they alone decide the order.
    std::sort(gathered, end, [](const auto& a, const auto& b) { return a.first < b.first; });
    // Nested sections push above this one and pop back to its end; they may
    // move the items.
    const size_t last = first + size_t(end - gathered);
    // Raised before any value is written, so nested pairs land behind these. With three pairs from
    // 0, top is 3; a struct among them gathers from 3 on and sets top back to 3.
    stack.top = last;
    bool written = true;
    size_t i = first;
    // Runs of numbers alternate with single pairs of other kinds. The items are fetched anew each
    // round, as a nested section may have moved them.
    while (written && i < last) {
        i = WriteNumberRun(s, buffer, stack.items.data(), i, last, count);
        if (i < last)
            written = WritePair(s, buffer, root, stack.items[i++], count);
    }
    // Popped on failure as well, because the stack outlives this save.
    stack.top = first;
    return written;
}

bool RollbackSerialiser_WriteCurveChannel(RollbackSerialiser* s, IBuffer* buffer, const CAnimCurveChannel* channel)
{
    RollbackWrite_Text(buffer, channel->name ? channel->name : "");
    RollbackWrite<int32_t>(buffer, channel->type);
    RollbackWrite<int32_t>(buffer, channel->iterations);
    RollbackWrite<int32_t>(buffer, int32_t(channel->points.size()));
    for (const CCurvePoint* point : channel->points)
        RollbackSerialiser_WriteCurvePoint(s, buffer, point);
    return true;
}

bool RollbackSerialiser_WriteCurvePoint(RollbackSerialiser*, IBuffer* buffer, const CCurvePoint* point)
{
    // Six floats, 24 bytes, go out in one copy; the order of the array is the stored order.
    const float body[6] = {point->posx, point->value, point->inDx, point->inDy, point->outDx, point->outDy};
    RollbackWrite_Bytes(buffer, body, int32_t(sizeof(body)));
    return true;
}
