// The instance record of the game-state stream, in typed buffer items at the
// buffer's alignment: the instance's own fields, its path and time-line
// state when it has one, its layer and its variables.
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Buffer/Buffer_Items.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Motion.h"

namespace {

// Fields 5 to 30 of the record: image_index to the bounding box, all floats
// but the blend colour and the mask, which are 32-bit words.
struct InstanceFields {
    int32_t id;
    uint32_t flags;
    int32_t objectIndex;
    int32_t spriteIndex;
    float imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha;
    uint32_t imageBlend;
    int32_t maskIndex;
    float depth;
    float motion[INSTANCE_MOTION_FIELDS];
    float bbox[4];
    int32_t persistent;
    int32_t alarm[INSTANCE_ALARMS];
    int32_t hasPathState;
    InstancePathState path;
    int32_t layerId;
};

void Put(IBuffer* buffer, int32_t type, double value)
{
    RValue item;
    RValue_SetReal(&item, value);
    buffer->Write(type, &item);
}

bool ReadFields(BufferItemReader& in, InstanceFields* f)
{
    f->id = in.S32();
    f->flags = in.U32();
    f->objectIndex = in.S32();
    f->spriteIndex = in.S32();
    for (float* field :
         {&f->imageIndex, &f->imageSpeed, &f->imageXScale, &f->imageYScale, &f->imageAngle, &f->imageAlpha})
        *field = in.F32();
    f->imageBlend = in.U32();
    f->maskIndex = in.S32();
    f->depth = in.F32();
    for (float& field : f->motion)
        field = in.F32();
    for (float& field : f->bbox)
        field = in.F32();
    f->persistent = in.S32();
    for (int32_t& alarm : f->alarm)
        alarm = in.S32();
    f->hasPathState = in.S32();
    if (f->hasPathState == 1) {
        InstancePathState& p = f->path;
        p.pathIndex = in.S32();
        for (float* field : {&p.pathPosition, &p.pathPositionPrevious, &p.pathSpeed, &p.pathScale, &p.pathOrientation})
            *field = in.F32();
        p.pathEndAction = in.S32();
        p.pathStartX = in.F32();
        p.pathStartY = in.F32();
        p.timelineIndex = in.S32();
        p.timelinePositionPrevious = in.F32();
        p.timelinePosition = in.F32();
        p.timelineSpeed = in.F32();
    }
    f->layerId = in.S32();
    return in.whole;
}

// The variables of a record, read whole before any is kept: an id and a
// value each. One list serves every record read, so a room of instances
// does not make and free one each.
struct SavedVariables {
    std::vector<std::pair<int32_t, RValue>>& values;

    SavedVariables() : values(Scratch()) { values.clear(); }
    SavedVariables(const SavedVariables&) = delete;
    SavedVariables& operator=(const SavedVariables&) = delete;
    ~SavedVariables()
    {
        for (auto& entry : values)
            RValue_Free(&entry.second);
        values.clear();
    }

    static std::vector<std::pair<int32_t, RValue>>& Scratch()
    {
        static std::vector<std::pair<int32_t, RValue>> scratch;
        return scratch;
    }

    // The count is checked against the bytes left (an id and a kind word each).
    bool Read(BufferItemReader& in)
    {
        const int32_t count = in.Count(8);
        if (!in.whole)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = in.S32();
            if (!in.whole)
                return false;
            RValue value;
            RValue_SetUndefined(&value);
            if (!RValue_Deserialise(&value, in.buffer))
                return false;
            values.emplace_back(id, value);
        }
        return true;
    }
};

bool VariablesWhole(BufferItemReader& in)
{
    const int32_t count = in.Count(8);
    for (int32_t i = 0; in.whole && i < count; ++i) {
        in.S32();
        in.whole = in.whole && RValue_SkipSerialised(in.buffer);
    }
    return in.whole;
}

void ApplyFields(CInstance* instance, const InstanceFields& f, bool addToObjectLists)
{
    instance->id = f.id;
    // No sequence instance comes back with a saved game: the instance
    // leaves the control of the one that drove it, or no one would draw it.
    // A change of object pending at the save is made here: the instance is
    // bound to its new object and in no list of pending changes.
    const uint32_t dropped = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED |
        INSTANCE_FLAG_OBJECT_CHANGE;
    instance->instanceFlags = (f.flags & ~dropped) | (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    instance->SetObjectIndex(f.objectIndex, addToObjectLists && !(f.flags & INSTANCE_FLAG_DEACTIVATED));
    instance->lastFrameCount = -1.0f;
    instance->spriteIndex = f.spriteIndex;
    // Binding made the state of the object's sprite; the loaded instance
    // makes the state of its own sprite on first use.
    SkeletonInstance_Delete(instance->skeletonInstance);
    instance->skeletonInstance = nullptr;
    instance->imageIndex = f.imageIndex;
    instance->imageSpeed = f.imageSpeed;
    instance->imageXScale = f.imageXScale;
    instance->imageYScale = f.imageYScale;
    instance->imageAngle = f.imageAngle;
    instance->imageAlpha = f.imageAlpha;
    instance->imageBlend = f.imageBlend;
    instance->maskIndex = f.maskIndex;
    instance->FileSprites();
    instance->depth = f.depth;
    for (int i = 0; i < INSTANCE_MOTION_FIELDS; ++i)
        *Instance_MotionField(instance, i) = f.motion[i];
    instance->bboxLeft = f.bbox[0];
    instance->bboxRight = f.bbox[1];
    instance->bboxTop = f.bbox[2];
    instance->bboxBottom = f.bbox[3];
    if (f.persistent)
        instance->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        instance->instanceFlags &= ~INSTANCE_FLAG_PERSISTENT;
    memcpy(instance->alarm, f.alarm, sizeof(f.alarm));
    if (f.hasPathState == 1) {
        const InstancePathState& p = f.path;
        instance->SetPathIndex(p.pathIndex);
        instance->SetPathPosition(p.pathPosition);
        instance->SetPathPositionPrevious(p.pathPositionPrevious);
        instance->SetPathSpeed(p.pathSpeed);
        instance->SetPathScale(p.pathScale);
        instance->SetPathOrientation(p.pathOrientation);
        instance->SetPathEndAction(p.pathEndAction);
        instance->SetPathStartX(p.pathStartX);
        instance->SetPathStartY(p.pathStartY);
        instance->SetTimelineIndex(p.timelineIndex);
        instance->SetTimelinePositionPrevious(p.timelinePositionPrevious);
        instance->SetTimelinePosition(p.timelinePosition);
        instance->SetTimelineSpeed(p.timelineSpeed);
    }
    instance->layerId = f.layerId;
}

// A member map made here is made large enough for all the values at once.
void ApplyVariables(CInstance* instance, const SavedVariables& saved)
{
    if (!instance->members && !saved.values.empty())
        instance->members = new MemberMap(int32_t(saved.values.size() + saved.values.size() * 2 / 3));
    for (const auto& [id, value] : saved.values) {
        RValue* cell = instance->FindOrAllocMember(id);
        RValue_Free(cell);
        RValue_CopyIntoObject(cell, &value);
    }
}

}  // namespace

bool CInstance::Serialise(IBuffer* buffer)
{
    if (instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(this, true);
    Put(buffer, BUFFER_S32, id);
    Put(buffer, BUFFER_U32, instanceFlags);
    Put(buffer, BUFFER_S32, objectIndex);
    Put(buffer, BUFFER_S32, spriteIndex);
    for (float field : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha})
        Put(buffer, BUFFER_F32, field);
    Put(buffer, BUFFER_U32, imageBlend);
    Put(buffer, BUFFER_S32, maskIndex);
    Put(buffer, BUFFER_F32, depth);
    for (int i = 0; i < INSTANCE_MOTION_FIELDS; ++i)
        Put(buffer, BUFFER_F32, *Instance_MotionField(this, i));
    for (float field : {bboxLeft, bboxRight, bboxTop, bboxBottom})
        Put(buffer, BUFFER_F32, field);
    Put(buffer, BUFFER_S32, (instanceFlags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0);
    for (int32_t value : alarm)
        Put(buffer, BUFFER_S32, value);
    Put(buffer, BUFFER_S32, pathState ? 1 : 0);
    if (const InstancePathState* p = pathState) {
        Put(buffer, BUFFER_S32, p->pathIndex);
        for (float field : {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
            Put(buffer, BUFFER_F32, field);
        Put(buffer, BUFFER_S32, p->pathEndAction);
        Put(buffer, BUFFER_F32, p->pathStartX);
        Put(buffer, BUFFER_F32, p->pathStartY);
        Put(buffer, BUFFER_S32, p->timelineIndex);
        Put(buffer, BUFFER_F32, p->timelinePositionPrevious);
        Put(buffer, BUFFER_F32, p->timelinePosition);
        Put(buffer, BUFFER_F32, p->timelineSpeed);
    }
    Put(buffer, BUFFER_S32, layerId);
    Put(buffer, BUFFER_S32, members ? members->count : 0);
    if (!members)
        return true;
    for (const auto& entry : *members) {
        Put(buffer, BUFFER_S32, entry.key);
        if (!RValue_Serialise(entry.value, buffer))
            return false;
    }
    return true;
}

bool CInstance::Deserialise(IBuffer* buffer, bool addToObjectLists)
{
    const int32_t start = buffer->cursor;
    const int32_t phase = buffer->wrapPhase;
    BufferItemReader in{buffer};
    InstanceFields fields;
    SavedVariables variables;
    if (!ReadFields(in, &fields) || !variables.Read(in)) {
        buffer->cursor = start;
        buffer->wrapPhase = phase;
        return false;
    }
    ApplyFields(this, fields, addToObjectLists);
    GCRootScope root(this);
    ApplyVariables(this, variables);
    return true;
}

bool CInstance_SkipSerialised(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    InstanceFields fields;
    return ReadFields(in, &fields) && VariablesWhole(in);
}
