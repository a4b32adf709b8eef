// An instance: one live copy of an object in the running room. It is a
// collected script object, so script code reaches it like a struct and the
// collector keeps it alive while its room holds it as a root.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Object/InstanceLink.h"
#include "Files/Room/Room_DepthIndex.h"
#include "Platform/Hash.h"

class CCode;
class IBuffer;
class CInstance;
class CObject;
class CRoom;
struct CPhysicsObject;
struct SkeletonInstance;
struct ObjectInstanceNode;

// The instance flags word.
constexpr uint32_t INSTANCE_FLAG_DELETED = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_FLAG_CREATED = 0x4;
constexpr uint32_t INSTANCE_FLAG_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_FLAG_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_FLAG_SOLID = 0x20;
constexpr uint32_t INSTANCE_FLAG_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_FLAG_BEING_DESTROYED = 0x80;
constexpr uint32_t INSTANCE_FLAG_CARRIED = 0x100;
constexpr uint32_t INSTANCE_FLAG_PRECISE = 0x200;
constexpr uint32_t INSTANCE_FLAG_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_LOOP = 0x1000;
constexpr uint32_t INSTANCE_FLAG_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_FLAG_SIMPLE_DRAW = 0x4000;
constexpr uint32_t INSTANCE_FLAG_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTANCE_FLAG_SEQUENCE_CREATED = 0x10000;
constexpr uint32_t INSTANCE_FLAG_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTANCE_FLAG_OBJECT_CHANGE = 0x40000;
constexpr uint32_t INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000;
constexpr uint32_t INSTANCE_FLAG_DESTROY_DEFERRED = 0x100000;
constexpr uint32_t INSTANCE_FLAG_MANAGED = 0x200000;
constexpr uint32_t INSTANCE_FLAG_DEFERRED_RUNS_DESTROY = 0x400000;
constexpr uint32_t INSTANCE_FLAG_SEQUENCE_CONTROLLED = 0x800000;
constexpr uint32_t INSTANCE_FLAG_DRAWN_BY_SEQUENCE = 0x1000000;
// Its Clean Up event has begun: the event runs once for an instance, also
// when it destroys or changes the instance again.
constexpr uint32_t INSTANCE_FLAG_CLEANED_UP = 0x2000000;

constexpr uint32_t INSTANCE_FLAGS_NOT_LIVE = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED |
    INSTANCE_FLAG_DESTROY_DEFERRED;
constexpr int32_t INSTANCE_ALARMS = 12;

// Path and time-line state, made on first use by any of its setters.
struct InstancePathState {
    int32_t pathIndex;
    float pathPosition;
    float pathPositionPrevious;
    float pathSpeed;
    float pathScale;
    float pathOrientation;
    int32_t pathEndAction;
    float pathStartX;
    float pathStartY;
    int32_t timelineIndex;
    float timelinePositionPrevious;
    float timelinePosition;
    float timelineSpeed;
};
static_assert(sizeof(InstancePathState) == 52);

class CInstance : public VXObjectBase {
public:
    // Binds the object (SetObjectIndex) and, with joinObjectLists, joins its lists.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectLists);
    ~CInstance() override;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;
    void ClearWeakRefs() override;

    bool IsLive() const { return (instanceFlags & INSTANCE_FLAGS_NOT_LIVE) == 0; }

    // Object binding.
    void SetObjectIndex(int32_t object, bool addToObjectLists);
    void ChangeObject(int32_t object);
    void ApplyObjectChange();

    // Activation.
    void Activate();
    void Deactivate();
    void SetActive(bool deactivate);

    // Setters that keep the bounding box and the motion vector in step.
    void SetPosition(float newX, float newY);
    void SetImageAngle(float angle);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetMaskIndex(int32_t mask);
    void SetSpriteIndex(int32_t sprite);
    void SetDirection(float degrees);
    void SetSpeed(float value);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetAlarm(int32_t index, int32_t value);
    void UpdateSimpleDraw();
    void ComputeSpeedDirection();
    void ComputeHVSpeed();
    void MarkBoundingBoxDirty();
    // Files the instance under its sprite and its mask as they are now
    // (Instance_SpriteLists.h); after every change of either.
    void FileSprites();

    // Collision tests against a shape in room space; precise asks for the
    // mask bits where the mask has them.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);

    // Accessors.
    float GetImageIndex();
    float GetImageNumber();
    int32_t GetAlarm(int32_t index) const;
    // The body is destroyed and, when the object uses physics, made anew in the room's world.
    void RefreshPhysicsBody(CRoom* room);
    // A body with one fixture from the object's physics shape, when the
    // object uses physics, has a sprite and the room has a world.
    void CreatePhysicsBody(CRoom* room);
    // The skeletal state, made on first use while the sprite is a skeleton
    // sprite; null otherwise.
    SkeletonInstance* GetSkeleton();

    // Paths and time lines.
    void StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative, int32_t endAction);
    InstancePathState* PathState();
    void SetPathIndex(int32_t value);
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);
    void SetPathScale(float value);
    void SetPathOrientation(float value);
    void SetPathEndAction(int32_t value);
    void SetPathStartX(float value);
    void SetPathStartY(float value);
    void SetTimelineIndex(int32_t value);
    void SetTimelinePosition(float value);
    void SetTimelinePositionPrevious(float value);
    void SetTimelineSpeed(float value);

    // The instance record of the game-state stream. Deserialise checks the
    // whole record first: a record that is not whole changes nothing (false).
    // Serialise gives false, the record cut short, for a variable whose value
    // nests too deep to save.
    bool Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool addToObjectLists);

    int64_t creationStamp;
    CObject* object = nullptr;
    CPhysicsObject* physicsObject = nullptr;
    // Present only while the sprite is a skeleton sprite.
    SkeletonInstance* skeletonInstance = nullptr;
    VXObjectBase* sequenceInstance = nullptr;
    uint32_t instanceFlags = INSTANCE_FLAG_DRAWN_BY_SEQUENCE;
    int32_t id;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float sequencePosition = 0.0f;
    float sequenceHeadSpeed = 0.0f;
    float sequenceHeadDirection = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    float imageXScale = 1.0f;
    float imageYScale = 1.0f;
    float imageAngle = 0.0f;
    float imageAlpha = 1.0f;
    uint32_t imageBlend = 0xFFFFFF;
    float x, y;
    float xstart, ystart;
    float xprevious, yprevious;
    float direction = 0.0f;
    float speed = 0.0f;
    float friction = 0.0f;
    float gravityDirection = 270.0f;
    float gravity = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float bboxLeft = 0.0f, bboxTop = 0.0f, bboxRight = 0.0f, bboxBottom = 0.0f;
    int32_t alarm[INSTANCE_ALARMS];
    int64_t deferredDestroyFrame = -1;
    InstancePathState* pathState = nullptr;
    void* copiedSlots[2] = {nullptr, nullptr};
    CObject* previousObject = nullptr;
    // The nodes of the object lists that hold the instance, in the order they were made.
    ObjectInstanceNode* objectNodes = nullptr;
    int32_t layerId = -1;
    int32_t maskIndex = -1;
    CInstance* nextInstance = nullptr;  // active or deactivated list of the room
    CInstance* previousInstance = nullptr;
    DepthIndexNode depthNode;  // in the index of the room's active list
    InstanceLink checkLink;
    InstanceLink dirtyLink;
    InstanceLink withLink;
    // In the lists of the instances of a sprite: the sprite and the mask
    // the links are filed under, -1 for none.
    InstanceLink spriteLink;
    InstanceLink maskLink;
    int32_t filedSprite = -1;
    int32_t filedMask = -1;
    float depth = 0.0f;
    float sortedDepth = 0.0f;
    float lastFrameCount = -1.0f;
    int32_t collisionStamp = -1;
    // The placed instance's code from the room data, run at room start.
    CCode* creationCode = nullptr;
    CCode* preCreateCode = nullptr;
    // Which pending-change lists hold the instance (INSTANCE_PENDING_* bits).
    uint8_t pendingLists = 0;
    // Where the mouse was at the last enter/leave update (bits 0-1: 1 inside,
    // 2 outside) and the bits that changed then (bits 2-3).
    uint16_t mouseOver = 2;
    // The enter/leave pass that last updated mouseOver.
    int64_t mouseOverStamp = -1;
    // The id-map entries made for this instance (Instance_MapInsert) and not
    // yet removed (Instance_MapRemove): a removal when there are none walks no
    // bucket. The first entry, while no removal has taken it, goes without a walk.
    int32_t idMapEntries = 0;
    CHash<CInstance>::Node* idMapFirst = nullptr;

private:
    // The engine records the instance holds: pending lists, object lists,
    // path state, skeletal state. Released once, before the collector frees the instance.
    void ReleaseEngineRecords();
    void RemakeSkeleton();
    bool m_engineRecordsReleased = false;
};

inline CInstance* Instance_FromObject(VXObjectBase* object)
{
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

inline const CInstance* Instance_FromObject(const VXObjectBase* object)
{
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<const CInstance*>(object) : nullptr;
}

// The event-pass counter: each event pass takes its value and increments it;
// a new instance keeps the value it had as its creation stamp.
extern int64_t Event_PassCounter;

// The instance-id map: the instances of the running room by id.
CInstance* Instance_FindById(int32_t id);
void Instance_MapInsert(CInstance* instance);
// Removes the map's entry for this instance, when it has one.
void Instance_MapRemove(CInstance* instance);

// Passes over one instance record; false when it is not whole.
bool CInstance_SkipSerialised(IBuffer* buffer);

// Copies instance state into another (instance_copy, room copies).
void Instance_CopyFrom(CInstance* destination, const CInstance* source, bool addToObjectLists);
// Takes the instance out of the run lists, the collision tree and its
// object's lists; the object record is cleared.
void CInstance_Unlink(CInstance* instance);
// The object record is going: an instance bound to it (or leaving it in a
// pending object change) keeps its object_index and runs as an instance of
// no object. The object's lists go with the record.
void Instance_ForgetObject(CInstance* instance, const CObject* gone);
// Shutdown: deletes every instance of the id map and empties it.
void Instance_FreeAll();

// The shared instance-id map (a chained map, bucket = id & mask).
CHash<CInstance>& Instance_IdMap();

// Every instance in the map, in bucket order; the visit may remove the one it gets.
template <typename Visit>
void Instance_ForEachInMap(Visit visit)
{
    CHash<CInstance>& map = Instance_IdMap();
    for (int32_t b = 0; b <= map.mask; ++b) {
        for (auto* node = map.buckets[b].first; node;) {
            auto* next = node->next;
            visit(node->value);
            node = next;
        }
    }
}

// An instance's depth truncated; 0 for other objects.
int32_t VXObjectBase_GetDepth(const VXObjectBase* object);
