// The skeleton JSON reader's animations: timelines of keys for bones, slots,
// the draw order and events. Applying them to a skeleton is not done here.
#include <algorithm>
#include <cstring>

#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson_Values.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Support/Json/Support_Json.h"

namespace {

// The timelines gathered so far for one animation. One list passes through all the groups, and
// SkeletonJson_ReadAnimation hands its items and count to the animation at the end; the capacity
// matters only while it grows.
struct TimelineList {
    AnimationTimeline* items;
    int32_t count;
    int32_t capacity;
};

// One key's values after its time, by timeline type.
bool ReadValues(const json_value* key, const JsonPlace& place, AnimationTimeline& timeline, int32_t k)
{
    // Each key takes a stride of floats, its time first and its values after it, hence the + 1.
    // With a stride of 3, key 2 starts at frames[6] and its values at frames[7]. The stride has to
    // leave room for what the cases write, up to four values for a colour.
    float* values = timeline.frames + k * AnimationTimeline_Stride(timeline.type) + 1;
    SkeletonColour colour{};
    switch (timeline.type) {
    case TIMELINE_ROTATE:
        return SkeletonJson_Float(key, place, "rotation", 0.0f, &values[0]);
    case TIMELINE_TRANSLATE:
        return SkeletonJson_Float(key, place, "x", 0.0f, &values[0]) &&
            SkeletonJson_Float(key, place, "y", 0.0f, &values[1]);
    case TIMELINE_SCALE:
        return SkeletonJson_Float(key, place, "scale_x", 1.0f, &values[0]) &&
            SkeletonJson_Float(key, place, "scale_y", 1.0f, &values[1]);
    case TIMELINE_COLOUR:
    case TIMELINE_DARK_COLOUR: {
        const bool dark = timeline.type == TIMELINE_DARK_COLOUR;
        if (!SkeletonJson_Colour(key, place, dark ? kDarkColourKeys : kColourKeys,
                                 dark ? kNoDarkColour : kSkeletonWhite, &colour))
            return false;
        values[0] = colour.r;
        values[1] = colour.g;
        values[2] = colour.b;
        values[3] = colour.a;
        return true;
    }
    case TIMELINE_ATTACHMENT: {
        const char* name = nullptr;
        if (!SkeletonJson_Text(key, place, "name", &name))
            return false;
        timeline.names[k] = Skeleton_CopyText(name);
        return true;
    }
    // Only the time goes into frames for these; ReadTimeline reads the rest through ReadDrawOrder
    // and ReadEventKey, which need the skeleton data.
    case TIMELINE_DRAW_ORDER:
    case TIMELINE_EVENT:
        break;
    }
    return true;
}

// The slot indices in the key's draw order: every slot once.
bool ReadDrawOrder(const SkeletonJsonReader& reader, const json_value* key, const JsonPlace& place, int32_t** out)
{
    json_value* order = nullptr;
    if (!SkeletonJson_Array(key, place, "order", &order) || !order)
        return true;
    const JsonPlace at = place.Key("order");
    const SkeletonData* data = reader.data;
    // The right length and no repeats together make the list a full reordering. With slots a, b
    // and c, the order c, a, b passes, c, a fails here, and c, a, c fails in the loop at order[2].
    if (json_value_array_length(order) != data->slotCount)
        return SkeletonJson_Fail(at, "must name each of the %d slots once", data->slotCount);
    // Stored through out at once, so that the timeline holds the array even when a later name is
    // refused. The + 1 keeps the request above zero for a skeleton without slots.
    int32_t* slots = *out = SKELETON_NEW_ARRAY(int32_t, data->slotCount + 1);
    bool* seen = SKELETON_NEW_ARRAY(bool, data->slotCount + 1);
    bool read = slots && seen;
    for (int32_t i = 0; read && i < data->slotCount; ++i) {
        const json_value* name = json_value_array_get(order, i);
        // The type is tested first because json-c turns other values into text when asked for a
        // string, so the number 5 would pass as a slot named "5".
        const char* text = json_value_get_type(name) == json_type_string
            ? json_value_get_string(const_cast<json_value*>(name))
            : nullptr;
        const int32_t slot = SkeletonData_FindSlotIndex(data, text);
        // The negative test comes first so that seen is not indexed with -1. Entries of seen are
        // read before they are written, so the array has to start out all false.
        if (slot < 0 || seen[slot])
            read = SkeletonJson_Fail(at.At(i), slot < 0 ? "names no slot" : "names a slot a second time");
        else
            seen[slot] = true;
        slots[i] = slot;
    }
    MemoryManager_Free(seen);
    return read;
}

// Makes an event that points at the shared SkeletonEventData, so the events table must be read
// before the animations. Integer and float fall back to that record: if it holds 3, a key without
// "integer" gets 3 and a key with "integer": 0 gets 0.
bool ReadEventKey(const SkeletonJsonReader& reader, const json_value* key, const JsonPlace& place, float time,
                  SkeletonEvent** out)
{
    const char* name = nullptr;
    const char* text = nullptr;
    if (!SkeletonJson_Name(key, place, &name) || !SkeletonJson_Text(key, place, "string", &text))
        return false;
    SkeletonEventData* data = SkeletonData_FindEvent(reader.data, name);
    if (!data)
        return SkeletonJson_Fail(place.Key("name"), "no event \"%s\"", name);
    SkeletonEvent* event = *out = SKELETON_NEW(SkeletonEvent);
    if (!event)
        return SkeletonJson_Fail(place, "out of memory");
    event->data = data;
    event->time = time;
    event->stringValue = Skeleton_CopyText(text);
    return SkeletonJson_Int(key, place, "integer", data->intValue, &event->intValue) &&
        SkeletonJson_Float(key, place, "float", data->floatValue, &event->floatValue);
}

// Makes the frames plus at most one side array, chosen by type, with one entry per key. The
// timeline's type must be set before the call, since it also fixes the stride.
bool MakeKeys(AnimationTimeline& timeline, int32_t count)
{
    timeline.keyCount = count;
    timeline.frames = SKELETON_NEW_ARRAY(float, count* AnimationTimeline_Stride(timeline.type));
    if (!timeline.frames)
        return false;
    if (timeline.type == TIMELINE_ATTACHMENT)
        return (timeline.names = SKELETON_NEW_ARRAY(char*, count)) != nullptr;
    if (timeline.type == TIMELINE_DRAW_ORDER)
        return (timeline.drawOrders = SKELETON_NEW_ARRAY(int32_t*, count)) != nullptr;
    if (timeline.type == TIMELINE_EVENT)
        return (timeline.events = SKELETON_NEW_ARRAY(SkeletonEvent*, count)) != nullptr;
    return true;
}

// An array of keys under `name` of the object into a new timeline (none for
// an absent or empty array); *duration grows to its last key.
bool ReadTimeline(const SkeletonJsonReader& reader, const json_value* object, const JsonPlace& place, const char* name,
                  AnimationTimelineType type, int32_t target, TimelineList& list, float* duration)
{
    json_value* keys = nullptr;
    if (!SkeletonJson_Array(object, place, name, &keys))
        return false;
    const int32_t count = json_value_array_length(keys);
    if (count == 0)
        return true;
    const JsonPlace at = place.Key(name);
    // Growing the list may move its items, so references to earlier timelines are dead after this.
    // The one taken below stays good because the list does not grow again in this call.
    if (!Skeleton_Reserve(&list.items, &list.capacity, list.count + 1))
        return SkeletonJson_Fail(at, "out of memory");
    // Counted before it is filled, so that after a failure the half-read timeline still reaches
    // the animation.
    AnimationTimeline& timeline = list.items[list.count++];
    timeline = {};
    timeline.type = type;
    timeline.target = target;
    if (!MakeKeys(timeline, count))
        return SkeletonJson_Fail(at, "out of memory");
    const int32_t stride = AnimationTimeline_Stride(type);
    float last = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        json_value* key = nullptr;
        float time = 0.0f;
        if (!SkeletonJson_Element(keys, at, k, &key) || !SkeletonJson_Float(key, at.At(k), "time", 0.0f, &time))
            return false;
        // Equal times are allowed, earlier ones are not: 0, 0.5, 0.5 passes and 0, 0.5, 0.4 fails.
        // As last starts at 0, a negative first time fails too. A key without a time reads as 0,
        // so it fits only while last is still 0.
        if (time < last)
            return SkeletonJson_Fail(at.At(k).Key("time"), "must be at least 0 and the time of the key before");
        last = time;
        timeline.frames[k * stride] = time;
        if (!ReadValues(key, at.At(k), timeline, k))
            return false;
        if (type == TIMELINE_DRAW_ORDER && !ReadDrawOrder(reader, key, at.At(k), &timeline.drawOrders[k]))
            return false;
        if (type == TIMELINE_EVENT && !ReadEventKey(reader, key, at.At(k), time, &timeline.events[k]))
            return false;
    }
    *duration = std::max(*duration, last);
    return true;
}

struct TargetKind {
    const char* key;
    AnimationTimelineType type;
};

// ReadTargets walks these tables, not the JSON keys, so one bone's timelines come out as rotation,
// position, scale whatever their order in the text, and a key not listed is passed over without an
// error.
constexpr TargetKind kBoneTimelines[] = {
    {"rotation", TIMELINE_ROTATE}, {"position", TIMELINE_TRANSLATE}, {"scale", TIMELINE_SCALE}};
constexpr TargetKind kSlotTimelines[] = {
    {"attachment", TIMELINE_ATTACHMENT}, {"colour", TIMELINE_COLOUR}, {"dark_colour", TIMELINE_DARK_COLOUR}};

// {"bones": {bone: {...}}} or {"slots": {slot: {...}}}.
template <size_t N>
bool ReadTargets(const SkeletonJsonReader& reader, const json_value* animation, const JsonPlace& place, bool bones,
                 const TargetKind (&kinds)[N], TimelineList& list, float* duration)
{
    // The flag picks the group, the lookup and the word in the error, so it must agree with the
    // kinds table passed beside it.
    const char* group = bones ? "bones" : "slots";
    json_value* targets = nullptr;
    if (!SkeletonJson_Object(animation, place, group, &targets))
        return false;
    if (!targets)
        return true;
    const JsonPlace inGroup = place.Key(group);
    for (const lh_entry* entry = json_value_get_object(targets)->head; entry; entry = entry->next) {
        const char* name = static_cast<const char*>(entry->key);
        const auto* value = static_cast<const json_value*>(entry->value);
        const JsonPlace at = inGroup.Key(name);
        const int32_t target = bones ? SkeletonData_FindBoneIndex(reader.data, name)
                                     : SkeletonData_FindSlotIndex(reader.data, name);
        if (target < 0)
            return SkeletonJson_Fail(at, "no %s \"%s\"", bones ? "bone" : "slot", name);
        if (json_value_get_type(value) != json_type_object)
            return SkeletonJson_Fail(at, "must be an object");
        for (const TargetKind& kind : kinds) {
            if (!ReadTimeline(reader, value, at, kind.key, kind.type, target, list, duration))
                return false;
        }
    }
    return true;
}

}  // namespace

bool SkeletonJson_ReadAnimation(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place,
                                int32_t index)
{
    SkeletonData* data = reader.data;
    const char* name = nullptr;
    if (!SkeletonJson_Name(value, place, &name))
        return false;
    Animation* animation = data->animations[index] = SKELETON_NEW(Animation);
    if (!animation)
        return SkeletonJson_Fail(place, "out of memory");
    animation->name = Skeleton_CopyText(name);
    if (!SkeletonJson_Register(data->animationNames, place, "animation", animation->name, index))
        return false;
    TimelineList list{};
    float duration = 0.0f;
    // The groups add to one list in this order. Draw order and events belong to no single bone or
    // slot, so their target is -1 in place of an index. The first failure skips the groups after
    // it.
    const bool read = ReadTargets(reader, value, place, true, kBoneTimelines, list, &duration) &&
        ReadTargets(reader, value, place, false, kSlotTimelines, list, &duration) &&
        ReadTimeline(reader, value, place, "draw_order", TIMELINE_DRAW_ORDER, -1, list, &duration) &&
        ReadTimeline(reader, value, place, "events", TIMELINE_EVENT, -1, list, &duration);
    // The timelines go with the animation, read whole or not.
    animation->timelines = list.items;
    animation->timelineCount = list.count;
    // The latest key time of all the timelines: with a rotation ending at 1.2 and a last event at
    // 1.5 it is 1.5. Without timelines it stays 0.
    animation->duration = duration;
    return read;
}
