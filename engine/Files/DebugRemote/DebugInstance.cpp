// An instance's fields for the IDE, the room's instances and the numbers of
// data-structure slots.
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Room/Room.h"
#include "Files/Support/DS/Support_DS.h"
#include "Lumbrix/GameHeader.h"

namespace {

// Both types take four bytes, and zero has the same bits in each, which WritePhysics relies on
// when there is no body.
enum class FieldType { F32, U32 };

// The type is the one sent to the IDE; the variable's own value may be of another kind.
struct BuiltinField {
    const char* name;
    FieldType type;
};

// Read through their builtin variables: the sprite's measures times the
// scales, and the body's values.
constexpr BuiltinField kSpriteFields[] = {
    {"sprite_width", FieldType::F32},
    {"sprite_height", FieldType::F32},
    {"sprite_xoffset", FieldType::F32},
    {"sprite_yoffset", FieldType::F32},
};

// The order of this table is the order on the wire. The zero fill for instances without a body
// takes its length from here, so the two cannot drift apart.
constexpr BuiltinField kPhysicsFields[] = {
    {"phy_active", FieldType::U32},
    {"phy_fixed_rotation", FieldType::U32},
    {"phy_rotation", FieldType::F32},
    {"phy_linear_velocity_x", FieldType::F32},
    {"phy_linear_velocity_y", FieldType::F32},
    {"phy_speed_x", FieldType::F32},
    {"phy_speed_y", FieldType::F32},
    {"phy_position_x", FieldType::F32},
    {"phy_position_y", FieldType::F32},
    {"phy_angular_velocity", FieldType::F32},
    {"phy_bullet", FieldType::U32},
    {"phy_com_x", FieldType::F32},
    {"phy_com_y", FieldType::F32},
    {"phy_dynamic", FieldType::U32},
    {"phy_kinematic", FieldType::U32},
    {"phy_inertia", FieldType::F32},
    {"phy_mass", FieldType::F32},
    {"phy_sleeping", FieldType::U32},
};

constexpr int32_t kPhysicsFieldCount = int32_t(std::size(kPhysicsFields));

// Gives 1 or 0 rather than the flag's own bit, so the IDE need not know the flag values.
uint32_t Flag(const CInstance* instance, uint32_t flag)
{
    return (instance->instanceFlags & flag) ? 1 : 0;
}

// The registry's index of a builtin, looked up again when the registry changed.
int32_t BuiltinIndex(const char* name, int32_t* cached)
{
    const char* held = Variable_BuiltIn_GetName(*cached);
    // The caches are static and start at 0, a possible index, so the name must be compared before
    // a cached index is used. A first call usually finds another name at 0 and looks its own up;
    // later calls cost one comparison.
    if (*cached < 0 || !held || strcmp(held, name) != 0)
        *cached = Variable_BuiltIn_Find(name);
    return *cached;
}

// A builtin's value in its field type; 0 when its getter fails.
void WriteBuiltin(IBuffer* buffer, CInstance* instance, const BuiltinField& field, int32_t* cached)
{
    RValue value;
    const bool read = Variable_BuiltIn_Get(instance, BuiltinIndex(field.name, cached), ARRAY_INDEX_NO_INDEX, &value);
    // Taken before the value is freed. An unset value counts as 0, like a failed read, so the
    // field is written regardless.
    const double number = read && RValue_Kind(&value) != VALUE_UNSET ? RValue_GetReal(&value) : 0.0;
    RValue_Free(&value);
    if (field.type == FieldType::F32)
        Debug_WriteF32(buffer, float(number));
    else
        Debug_WriteU32(buffer, uint32_t(int64_t(number)));
}

// N is shared by both arrays, so a cache whose length differs from its table does not compile.
template <size_t N>
void WriteBuiltins(IBuffer* buffer, CInstance* instance, const BuiltinField (&fields)[N], int32_t (&cache)[N])
{
    for (size_t i = 0; i < N; ++i)
        WriteBuiltin(buffer, instance, fields[i], &cache[i]);
}

void WriteMotion(IBuffer* buffer, const CInstance* instance)
{
    // The order of this array is the order sent: eleven floats, 44 bytes.
    const float values[] = {instance->x,         instance->y,        instance->direction,
                            instance->friction,  instance->gravity,  instance->gravityDirection,
                            instance->hspeed,    instance->vspeed,   instance->speed,
                            instance->xprevious, instance->yprevious};
    for (float value : values)
        Debug_WriteF32(buffer, value);
}

void WriteImage(IBuffer* buffer, CInstance* instance)
{
    Debug_WriteU32(buffer, uint32_t(instance->spriteIndex));
    Debug_WriteF32(buffer, instance->imageAlpha);
    Debug_WriteF32(buffer, instance->imageAngle);
    Debug_WriteU32(buffer, instance->imageBlend);
    Debug_WriteF32(buffer, instance->GetImageIndex());
    Debug_WriteU32(buffer, uint32_t(int32_t(instance->GetImageNumber())));
    Debug_WriteF32(buffer, instance->imageSpeed);
    Debug_WriteF32(buffer, instance->imageXScale);
    Debug_WriteF32(buffer, instance->imageYScale);
    // Sends one u32 for each element, so the array's length is part of the layout. A negative
    // alarm keeps its bit pattern, -1 as 0xFFFFFFFF.
    for (int32_t alarm : instance->alarm)
        Debug_WriteU32(buffer, uint32_t(alarm));
}

void WritePath(IBuffer* buffer, const CInstance* instance)
{
    // May be null. The seven fields are sent all the same, with index 0xFFFFFFFF and zeros for the
    // rest, so the fields after them stay in place.
    const InstancePathState* path = instance->pathState;
    Debug_WriteU32(buffer, path ? uint32_t(path->pathIndex) : 0xFFFFFFFFu);
    Debug_WriteF32(buffer, path ? path->pathPosition : 0.0f);
    Debug_WriteF32(buffer, path ? path->pathPositionPrevious : 0.0f);
    Debug_WriteU32(buffer, path ? uint32_t(path->pathEndAction) : 0);
    Debug_WriteF32(buffer, path ? path->pathScale : 0.0f);
    Debug_WriteF32(buffer, path ? path->pathSpeed : 0.0f);
    Debug_WriteF32(buffer, path ? path->pathOrientation : 0.0f);
}

void WritePlacement(IBuffer* buffer, CInstance* instance)
{
    Debug_WriteF32(buffer, instance->xstart);
    Debug_WriteF32(buffer, instance->ystart);
    Debug_WriteU32(buffer, Flag(instance, INSTANCE_FLAG_PERSISTENT));
    Debug_WriteF32(buffer, instance->depth);
    Debug_WriteU32(buffer, Flag(instance, INSTANCE_FLAG_VISIBLE));
    Debug_WriteS32(buffer, instance->maskIndex);
    Debug_WriteU32(buffer, Flag(instance, INSTANCE_FLAG_SOLID));
    // The box is recomputed only when marked dirty; without this the four edges below could belong
    // to an earlier position. This is why the instance is not const here.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    Debug_WriteF32(buffer, instance->bboxTop);
    Debug_WriteF32(buffer, instance->bboxBottom);
    Debug_WriteF32(buffer, instance->bboxLeft);
    Debug_WriteF32(buffer, instance->bboxRight);
}

void WritePhysics(IBuffer* buffer, CInstance* instance)
{
    // One cache serves all instances, since an index depends on the variable's name alone.
    static int32_t cache[kPhysicsFieldCount];
    if (instance->physicsObject) {
        WriteBuiltins(buffer, instance, kPhysicsFields, cache);
        return;
    }
    // Without a body the builtins are not read; 18 zero words keep the block at 72 bytes.
    for (int32_t i = 0; i < kPhysicsFieldCount; ++i)
        Debug_WriteU32(buffer, 0);
}

void WriteTimeline(IBuffer* buffer, const CInstance* instance)
{
    // The time line's state lives in the same structure as the path's. The running and loop bits
    // are instance flags, so they are sent even when it is null.
    const InstancePathState* state = instance->pathState;
    Debug_WriteU32(buffer, state ? uint32_t(state->timelineIndex) : 0xFFFFFFFFu);
    Debug_WriteU32(buffer, Flag(instance, INSTANCE_FLAG_TIMELINE_RUNNING));
    Debug_WriteF32(buffer, state ? state->timelineSpeed : -1.0f);
    Debug_WriteF32(buffer, state ? state->timelinePosition : -1.0f);
    Debug_WriteU32(buffer, Flag(instance, INSTANCE_FLAG_TIMELINE_LOOP));
}

}  // namespace

// The fields carry no names or lengths, so the order of these calls is the format. The variables
// come last.
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance)
{
    static int32_t spriteCache[std::size(kSpriteFields)];
    Debug_WriteU32(buffer, uint32_t(instance->id));
    Debug_WriteU32(buffer, uint32_t(instance->objectIndex));
    WriteMotion(buffer, instance);
    WriteImage(buffer, instance);
    WritePath(buffer, instance);
    WritePlacement(buffer, instance);
    WriteBuiltins(buffer, instance, kSpriteFields, spriteCache);
    WritePhysics(buffer, instance);
    WriteTimeline(buffer, instance);
    // This field exists only for such games, which shifts everything after it by four bytes.
    if (g_GameVersion2)
        Debug_WriteF32(buffer, float(instance->layerId));
    RValue sequence;
    // Sent as undefined when there is no sequence, so that a value is present either way.
    RValue_SetUndefined(&sequence);
    if (instance->sequenceInstance) {
        // Only borrows the instance's pointer, which is why this value is not freed afterwards.
        sequence.obj = instance->sequenceInstance;
        sequence.kind = VALUE_OBJECT;
    }
    Debug_WriteRValue(buffer, &sequence);
    Debug_WriteInstanceVariables(buffer, instance, true);
}

void Debug_WriteRoomInstances(IBuffer* buffer, bool want)
{
    DebugList list = Debug_BeginList(buffer);
    // When the instances are not wanted or no room is current, the loop does not run, but the list
    // is still begun and ended, so the reply holds an empty one.
    const CInstance* instance = want && Room_Current ? Room_Current->activeHead : nullptr;
    for (; instance && Debug_ListTakes(&list); instance = instance->nextInstance) {
        Debug_WriteU32(buffer, uint32_t(instance->id));
        Debug_WriteU32(buffer, uint32_t(instance->objectIndex));
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

void Debug_WriteStructureCounts(IBuffer* buffer)
{
    constexpr DsKind kOrder[] = {DS_KIND_LIST,  DS_KIND_STACK,    DS_KIND_MAP,
                                 DS_KIND_QUEUE, DS_KIND_PRIORITY, DS_KIND_GRID};
    // The counts are sent without their kind, so the order in kOrder is all that tells them apart.
    for (DsKind kind : kOrder)
        Debug_WriteU32(buffer, uint32_t(g_DsTables[kind].count));
}
