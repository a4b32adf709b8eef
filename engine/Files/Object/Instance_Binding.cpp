// Moving whole sets of instance properties: binding to an object, changing
// object, copying an instance, paths and the path and time-line record.
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Code/GC/GC.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// Callers pass a masked word such as found->flags & OBJECT_VISIBLE; its conversion to bool makes
// any nonzero bit count as on, so the object's bit and the instance's bit may sit at different
// positions.
void InstanceBinding_SetFlag(uint32_t* flags, uint32_t bit, bool on)
{
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

// Solid instances are always in the tree; others only when their object
// takes part in collisions or the tree keeps every object.
void ApplySolid(CInstance* instance, const CObject* object)
{
    if (object->flags & OBJECT_SOLID) {
        instance->instanceFlags |= INSTANCE_FLAG_SOLID;
        instance->MarkBoundingBoxDirty();
        return;
    }
    instance->instanceFlags &= ~INSTANCE_FLAG_SOLID;
    // Losing the solid bit is not enough to leave the tree: any one of the three conditions keeps
    // the instance there.
    if (!CollisionTree_AllObjects && !(object->flags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE)))
        CollisionTree_RemoveInstance(instance);
}

// 1.25 gives 1 and -0.5 gives 0; a NaN fails both comparisons and comes back unchanged.
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

}  // namespace

// Binds the instance at once, where ChangeObject leaves the list work for later. Without
// addToObjectLists the object pointer is set but the object does not list the instance. If no
// object has the index, the instance ends unbound and keeps its mask, sprite and depth.
void CInstance::SetObjectIndex(int32_t newObject, bool addToObjectLists)
{
    // Only the stored index turns -1 into 0; the lookup below still uses the value passed in.
    objectIndex = newObject == -1 ? 0 : newObject;
    // The old list is reached through the object pointer, so the instance must leave it before the
    // pointer is overwritten.
    if (object) {
        Object_RemoveInstance(object, this);
        object = nullptr;
    }
    // Cleared ahead of the lookup, so an instance whose object is not found does not keep the bit;
    // a found object sets it again below.
    flags &= ~OBJECT_FLAG_MANAGED;
    CObject* found = Object_Find(newObject);
    if (!found)
        return;
    object = found;
    if (addToObjectLists)
        Object_AddInstance(found, this);
    maskIndex = found->maskIndex;
    FileSprites();
    depth = float(found->depth);
    ApplySolid(this, found);
    InstanceBinding_SetFlag(&instanceFlags, INSTANCE_FLAG_VISIBLE, found->flags & OBJECT_VISIBLE);
    InstanceBinding_SetFlag(&instanceFlags, INSTANCE_FLAG_PERSISTENT, found->flags & OBJECT_PERSISTENT);
    InstanceBinding_SetFlag(&instanceFlags, INSTANCE_FLAG_MANAGED, found->flags & OBJECT_MANAGED);
    InstanceBinding_SetFlag(&flags, OBJECT_FLAG_MANAGED, found->flags & OBJECT_MANAGED);
    SetSpriteIndex(found->spriteIndex);
    // Mask and sprite both feed the box, and ApplySolid marks it only for solid objects.
    MarkBoundingBoxDirty();
}

// Drops the pointers to an object that is going away. The object is only compared, not read, and
// neither its lists nor objectIndex are touched.
void Instance_ForgetObject(CInstance* instance, const CObject* gone)
{
    if (instance->previousObject == gone)
        instance->previousObject = nullptr;
    if (instance->object == gone)
        instance->object = nullptr;
}

// First half of a change of object: the new properties apply at once, while the object lists stay
// as they are and the instance is queued. ApplyObjectChange does the second half, so until then
// the instance is still listed under previousObject.
void CInstance::ChangeObject(int32_t newObject)
{
    InstanceList_AddOnce(&g_ObjectChangeList, this, INSTANCE_PENDING_OBJECT);
    instanceFlags |= INSTANCE_FLAG_OBJECT_CHANGE;
    objectIndex = newObject;
    // Only the first of several changes is remembered. Going from A to B to C before the lists are
    // updated leaves previousObject at A, the one object that still lists the instance; B never
    // did.
    if (!previousObject)
        previousObject = object;
    CObject* found = Object_Find(newObject);
    if (!found) {
        object = nullptr;
        return;
    }
    object = found;
    maskIndex = found->maskIndex;
    FileSprites();
    // Under g_GameVersion2 the instance keeps its own depth, so there is also no depth change to
    // queue below.
    if (!g_GameVersion2)
        depth = float(found->depth);
    ApplySolid(this, found);
    InstanceBinding_SetFlag(&instanceFlags, INSTANCE_FLAG_VISIBLE, found->flags & OBJECT_VISIBLE);
    InstanceBinding_SetFlag(&instanceFlags, INSTANCE_FLAG_PERSISTENT, found->flags & OBJECT_PERSISTENT);
    SetSpriteIndex(found->spriteIndex);
    if (!g_GameVersion2)
        InstanceList_AddOnce(&g_DepthChangeList, this, INSTANCE_PENDING_DEPTH);
    // Comes after object is set, because the new object's usesPhysics decides whether a body is
    // made again.
    RefreshPhysicsBody(Room_Current);
    MarkBoundingBoxDirty();
}

// Second half of ChangeObject: moves the instance from the list of previousObject to that of its
// present object, then gives it a new place in the room's depth order.
void CInstance::ApplyObjectChange()
{
    if (previousObject) {
        Object_RemoveInstance(previousObject, this);
        previousObject = nullptr;
    }
    Object_AddInstance(object, this);
    // A deactivated instance, or one without a current room, changes object lists only.
    if ((instanceFlags & INSTANCE_FLAG_DEACTIVATED) || !Room_Current)
        return;
    // Unlinked first so that the room does not hold it twice; the insertion then goes by its
    // current depth.
    Room_Current->UnlinkInstance(this);
    Room_Current->InsertByDepth(this);
}

// Replaces the body rather than adjusting it. With no object, or one without physics, the instance
// ends up with no body.
void CInstance::RefreshPhysicsBody(CRoom* room)
{
    if (physicsObject) {
        // Without a room (its end) the body goes from the current room's world.
        const CRoom* owner = room ? room : Room_Current;
        // The body leaves its world while the physics object that describes it still exists;
        // freeing comes second, and the cleared pointer keeps a later call from destroying it
        // again.
        CPhysicsWorld_DestroyBody(owner ? owner->physicsWorld : nullptr, physicsObject);
        CPhysicsObject_Free(physicsObject);
        physicsObject = nullptr;
    }
    if (object && object->usesPhysics)
        CreatePhysicsBody(room);
}

// Makes destination a copy of source, id included, so both carry the same id afterwards. With
// addToObjectLists false the copy points at its object without being listed there.
void Instance_CopyFrom(CInstance* destination, const CInstance* source, bool addToObjectLists)
{
    // Must precede the copy of object below, or the old object would go on listing an instance
    // that has moved on.
    if (destination->object) {
        Object_RemoveInstance(destination->object, destination);
        destination->object = nullptr;
    }
    destination->lastFrameCount = -1.0f;
    destination->id = source->id;
    destination->spriteIndex = source->spriteIndex;
    destination->sequencePosition = source->sequencePosition;
    destination->sequenceHeadSpeed = source->sequenceHeadSpeed;
    destination->sequenceHeadDirection = source->sequenceHeadDirection;
    destination->imageIndex = source->imageIndex;
    destination->imageSpeed = source->imageSpeed;
    destination->imageXScale = source->imageXScale;
    destination->imageYScale = source->imageYScale;
    destination->imageAngle = source->imageAngle;
    destination->imageAlpha = source->imageAlpha;
    destination->imageBlend = source->imageBlend;
    destination->maskIndex = source->maskIndex;
    destination->FileSprites();
    destination->depth = source->depth;
    destination->x = source->x;
    destination->y = source->y;
    destination->xstart = source->xstart;
    destination->ystart = source->ystart;
    destination->xprevious = source->xprevious;
    destination->yprevious = source->yprevious;
    destination->direction = source->direction;
    destination->speed = source->speed;
    destination->friction = source->friction;
    destination->gravityDirection = source->gravityDirection;
    destination->gravity = source->gravity;
    destination->hspeed = source->hspeed;
    destination->vspeed = source->vspeed;
    // A stale source box makes the copy stale too, through the marking method rather than by
    // copying the bit; the edges are copied either way.
    if (source->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        destination->MarkBoundingBoxDirty();
    else
        destination->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    destination->bboxLeft = source->bboxLeft;
    destination->bboxTop = source->bboxTop;
    destination->bboxRight = source->bboxRight;
    destination->bboxBottom = source->bboxBottom;
    destination->objectIndex = source->objectIndex;
    destination->object = source->object;
    if (addToObjectLists && destination->object)
        Object_AddInstance(destination->object, destination);
    for (int32_t i = 0; i < INSTANCE_ALARMS; ++i)
        destination->alarm[i] = source->alarm[i];
    if (source->members) {
        destination->FreeMembers(false, nullptr);
        // Keeps destination rooted while its member cells are allocated and filled.
        GCRootScope root(destination);
        for (const auto& entry : *source->members) {
            RValue* cell = destination->FindOrAllocMember(entry.key);
            RValue_CopyIntoObject(cell, entry.value);
            cell->flags = entry.value->flags;
        }
    }
    // Replaces the whole word, so whatever the calls above did to single bits gives way to the
    // source's state.
    destination->instanceFlags = source->instanceFlags;
    // The setters create the destination's own record on first use and clamp positions again; a
    // source without a record causes no allocation.
    if (const InstancePathState* path = source->pathState) {
        destination->SetPathIndex(path->pathIndex);
        destination->SetPathPosition(path->pathPosition);
        destination->SetPathSpeed(path->pathSpeed);
        destination->SetPathScale(path->pathScale);
        destination->SetPathOrientation(path->pathOrientation);
        destination->SetPathEndAction(path->pathEndAction);
        destination->SetPathPositionPrevious(path->pathPositionPrevious);
        destination->SetTimelineIndex(path->timelineIndex);
        destination->SetTimelinePositionPrevious(path->timelinePositionPrevious);
        destination->SetTimelinePosition(path->timelinePosition);
        destination->SetTimelineSpeed(path->timelineSpeed);
    }
    destination->copiedSlots[0] = source->copiedSlots[0];
    destination->copiedSlots[1] = source->copiedSlots[1];
    if (const SkeletonInstance* skeleton = source->skeletonInstance) {
        // The skeleton state is duplicated, not shared, so each instance has its own to delete.
        SkeletonInstance_Delete(destination->skeletonInstance);
        destination->skeletonInstance = SkeletonInstance_NewCopy(skeleton);
    }
    destination->layerId = source->layerId;
}

// Starts a path, or ends with index -1 if the path is missing, has no length or the scale is
// negative or NaN. A scale of 0 is accepted. A negative path index is stored as given and leaves
// the rest of the record alone.
void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    SetPathIndex(path);
    if (path < 0)
        return;
    float length = 0.0f;
    InstancePathPoint start{}, end{};
    if (InstancePath_Get(path, &length, &start, &end) && length > 0.0f && scale >= 0.0f) {
        SetPathSpeed(pathSpeed);
        // The sign of the speed picks the end to start from: 4 begins at position 0, -4 at
        // position 1 and runs backwards.
        const float position = pathSpeed >= 0.0f ? 0.0f : 1.0f;
        SetPathPosition(position);
        SetPathPositionPrevious(position);
        SetPathScale(scale);
        SetPathOrientation(orientation);
        SetPathEndAction(endAction);
        // A relative path is anchored where the instance stands, so the instance does not move.
        if (relative) {
            SetPathStartX(x);
            SetPathStartY(y);
            return;
        }
        // An absolute path moves the instance onto it. Running backwards places it at the end
        // point, yet the recorded start stays the path's own start.
        const InstancePathPoint& at = pathSpeed < 0.0f ? end : start;
        SetPosition(at.x, at.y);
        SetPathStartX(start.x);
        SetPathStartY(start.y);
        return;
    }
    // The index was stored before the checks, so a failed start has to take it back.
    SetPathIndex(-1);
}

// Creates the record on first use, so instances without paths or time lines carry only a pointer.
// Both indexes begin at -1, the value StartPath uses for no path, so setting up a time line alone
// does not select path 0. Every setter below goes through here, and even storing -1 creates the
// record.
InstancePathState* CInstance::PathState()
{
    if (!pathState) {
        pathState = static_cast<InstancePathState*>(LX_ALLOC(sizeof(InstancePathState), true));
        pathState->pathIndex = -1;
        pathState->timelineIndex = -1;
        pathState->timelineSpeed = 1.0f;
    }
    return pathState;
}

void CInstance::SetPathIndex(int32_t value)
{
    PathState()->pathIndex = value;
}
// A fraction of the path, 0 at its start and 1 at its end; values beyond are clamped.
void CInstance::SetPathPosition(float value)
{
    PathState()->pathPosition = Clamp01(value);
}
void CInstance::SetPathPositionPrevious(float value)
{
    PathState()->pathPositionPrevious = Clamp01(value);
}
void CInstance::SetPathSpeed(float value)
{
    PathState()->pathSpeed = value;
}
void CInstance::SetPathScale(float value)
{
    PathState()->pathScale = value;
}
void CInstance::SetPathOrientation(float value)
{
    PathState()->pathOrientation = value;
}
void CInstance::SetPathEndAction(int32_t value)
{
    PathState()->pathEndAction = value;
}
void CInstance::SetPathStartX(float value)
{
    PathState()->pathStartX = value;
}
void CInstance::SetPathStartY(float value)
{
    PathState()->pathStartY = value;
}
void CInstance::SetTimelineIndex(int32_t value)
{
    PathState()->timelineIndex = value;
}
// Unlike a path position, this is stored without clamping.
void CInstance::SetTimelinePosition(float value)
{
    PathState()->timelinePosition = value;
}
void CInstance::SetTimelinePositionPrevious(float value)
{
    PathState()->timelinePositionPrevious = value;
}
void CInstance::SetTimelineSpeed(float value)
{
    PathState()->timelineSpeed = value;
}
