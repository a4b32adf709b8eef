// Objects: the templates instances are made from, read from the OBJT chunk.
// Parents and the inheritance of events are resolved once at load, so that
// an object's event map holds every event it inherits and its all-instances
// list holds the instances of its descendants too.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class CCode;
class CInstance;

// Object flags.
constexpr uint32_t OBJECT_SOLID = 0x01;
constexpr uint32_t OBJECT_VISIBLE = 0x02;
constexpr uint32_t OBJECT_PERSISTENT = 0x04;
constexpr uint32_t OBJECT_COLLISIONS = 0x08;
constexpr uint32_t OBJECT_COLLISION_ENABLED = 0x10;
constexpr uint32_t OBJECT_IN_COLLISION_TREE = 0x20;
constexpr uint32_t OBJECT_EVENTS_INHERITED = 0x40;
constexpr uint32_t OBJECT_MANAGED = 0x80;
constexpr uint32_t OBJECT_FLAGS_INITIAL = OBJECT_VISIBLE | OBJECT_COLLISION_ENABLED;

constexpr int32_t EVENT_COLLISION = 4;

// An event of an object: its code, and the object that defined it (an
// inherited entry keeps its ancestor as owner).
struct CEvent {
    CCode* code;
    int32_t owner;

    // Clearing keeps the code: a cleared event stays in place and runs.
    void Clear() { }
};

inline int64_t Event_Key(int32_t type, int32_t subtype)
{
    return int64_t((uint64_t(uint32_t(type)) << 32) | uint32_t(subtype));
}

struct ObjectInstanceList;

// An instance in an object's list. The instance chains the nodes that hold
// it, in the order they were made, so that it leaves a list without walking it.
struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* previous;
    CInstance* instance;
    ObjectInstanceList* list;
    ObjectInstanceNode* nextOfInstance;
};

struct ObjectInstanceList {
    ObjectInstanceNode* head;
    ObjectInstanceNode* tail;
    int32_t count;
};

// Empties the list; its instances forget its nodes.
void ObjectInstanceList_Free(ObjectInstanceList* list);

struct ObjectShapePoint {
    float x, y;
};

using EventMap = CHashMap<int64_t, CEvent*>;
using ChildMap = CHashMap<int32_t, class CObject*>;

class CObject {
public:
    explicit CObject(int32_t objectIndex);
    ~CObject() { Free(); }
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Fills the object from its OBJT record (format version by the game header).
    void Load(uint32_t recordOffset);
    // Frees the name, the shape points, the instance list nodes and both maps' entries.
    void Free();
    // Frees the nodes of both instance lists; the instances stay.
    void FreeInstanceLists();

    CEvent* FindEvent(int32_t type, int32_t subtype) const;
    bool HasEvent(int32_t type, int32_t subtype) const { return FindEvent(type, subtype) != nullptr; }
    // The event only when this object defined it.
    CEvent* FindOwnEvent(int32_t type, int32_t subtype) const;
    // Copies the events of the ancestors that this object lacks.
    void InheritEvents();
    // Collision events against an object also fire against its descendants,
    // and the parent's collision events are inherited, expanded.
    void InheritCollisionEvents();
    void AddCollisionEventsForChildren(CEvent* event, const CObject* other);
    void RemoveInheritedEvents();
    // Marks this object and its descendants as kept in the collision tree.
    void UseCollisionTree();

    char* name = nullptr;
    CObject* parent = nullptr;
    ChildMap children{4};
    EventMap events{8};
    ObjectShapePoint* shapePoints = nullptr;
    bool usesPhysics = false;
    bool sensor = false;
    bool awake = false;
    bool kinematic = false;
    int32_t collisionShape = 0;
    int32_t collisionGroup = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.0f;
    int32_t shapePointCount = 0;
    ObjectInstanceList ownInstances{};
    ObjectInstanceList allInstances{};
    uint32_t flags = OBJECT_FLAGS_INITIAL;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index;

private:
    void Reset();
    const uint8_t* LoadPhysics(const uint8_t* physics, int32_t version);
    void LoadEvents(const uint8_t* table);
    void AddLoadedEvent(int32_t type, uint32_t entryOffset);
};

// The object table: a chained map by index.
extern CHash<CObject>* g_ObjectMap;
// One more than the highest index, the internal object included.
extern int32_t g_ObjectCount;
extern int32_t g_InternalObjectIndex;
// Set when any object is managed (rollback).
extern bool g_AnyObjectManaged;
// Bit 31 of the sprite fields that carried it.
extern uint32_t g_ObjectSpriteMarker;
// Counts the changes of objects and of their instance lists: a lookup kept
// beside its count holds while the count is the same.
extern uint64_t g_ObjectInstanceListsChange;

// A walk of instance lists that runs script code (an event pass) holds their
// nodes: one taken out of its list meanwhile keeps its next link, loses its
// instance, and is freed when the last such walk ends.
class ObjectListWalk {
public:
    ObjectListWalk() { ++s_walks; }
    ~ObjectListWalk();
    ObjectListWalk(const ObjectListWalk&) = delete;
    ObjectListWalk& operator=(const ObjectListWalk&) = delete;

    // Frees the node, or keeps it for the walks under way.
    static void FreeNode(ObjectInstanceNode* node);

private:
    static int32_t s_walks;
};

bool Object_Exists(int32_t index);
CObject* Object_Find(int32_t index);
// "<undefined>" when there is no such object.
const char* Object_GetName(int32_t index);
// The first object in map order with exactly this name, else -1.
int32_t Object_FindByName(const char* name);
// True when a parent, grandparent ... of the object has that index.
bool Object_HasAncestor(const CObject* object, int32_t index);
void Object_AddInstance(CObject* object, CInstance* instance);
void Object_RemoveInstance(CObject* object, CInstance* instance);
// The instance leaves every object list that still holds it.
void Object_RemoveInstanceEverywhere(CInstance* instance);
// The instances of the object and its descendants leave, or join, the
// all-instances lists of the object's ancestors (around a parent change).
void Object_DetachFromAncestors(CObject* object);
void Object_AttachToAncestors(CObject* object);
// A new object without events or parent: "__VXInternalObject__" and its index.
int32_t Object_AddInternal();
// Removes the object. Its instances, active or deactivated, in the running
// room or waiting in another, keep their object_index and run as instances
// of no object; false for no such object and for the internal object, which
// the runner's own instances stand on.
bool Object_Delete(int32_t index);
// Moves the object under a new parent (negative: none) and inherits again.
// A parent that is missing or a descendant of the object is refused: the old
// parent stays.
enum class ObjectParentResult { Changed, MissingParent, Cycle };
ObjectParentResult Object_SetParent(CObject* object, int32_t parent);
void Object_ClearAllInstanceLists();
// Links parents and resolves the inheritance of events.
void Object_Link();
// Frees every object: the internal object first, then the others, then the map.
void Object_FreeAll();
