/*
 * Creates, copies, changes and destroys instances, requests room changes, and answers nearest,
 * furthest and count queries. The three create commands differ in how they place the instance in
 * Room_Current, but share CanCreate before that step and RunCreation after it, so the events run
 * with the instance already in the room. Destroying runs events and sets flags but frees nothing
 * here. The flags also carry state between nested calls, so a destroy or clean-up started from
 * inside an event does not repeat the one under way.
 */
#include "Files/Object/Instance_Commands.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Table.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Set together by RunCreation when a sequence is passed in, and cleared together on a copy through
// kNotCopied.
constexpr uint32_t kSequenceFlags = INSTANCE_FLAG_SEQUENCE_CREATED | INSTANCE_FLAG_IN_SEQUENCE |
    INSTANCE_FLAG_SEQUENCE_CONTROLLED;

// Where the source stands in its own life, which a copy does not share: a
// copy starts live and active, in the active list, and joins its object's
// lists at once. The room puts it on its layer and in the collision tree.
// No sequence drives the copy, or no one would draw it.
constexpr uint32_t kNotCopied = kSequenceFlags | INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED |
    INSTANCE_FLAG_BEING_DESTROYED | INSTANCE_FLAG_CARRIED | INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE |
    INSTANCE_FLAG_OBJECT_CHANGE | INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_DESTROY_DEFERRED |
    INSTANCE_FLAG_DEFERRED_RUNS_DESTROY | INSTANCE_FLAG_CLEANED_UP;

// Counted once: a destroy may run inside another of the same instance.
void MarkDeleted(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_DELETED)
        return;
    instance->instanceFlags |= INSTANCE_FLAG_DELETED;
    ++g_DestroyedInstanceCount;
}

// The steps after the room has placed the instance.
CInstance* RunCreation(CInstance* instance, VXObjectBase* sequenceInstance, VXObjectBase* variables)
{
    // The link to the sequence is made before the first event, so code run by pre-create and
    // create already finds it.
    if (sequenceInstance) {
        instance->instanceFlags |= kSequenceFlags;
        instance->sequenceInstance = sequenceInstance;
        // The field is stored directly, so the collector has to be told of the new reference.
        GC_WriteBarrier(instance, sequenceInstance);
    }
    PerformOwnEvent(instance, instance, EVENT_PRE_CREATE, 0);
    // The variables go in between the two events: they override what pre-create set, and the
    // create event can already read them.
    if (variables)
        Instance_CopyVariables(instance, variables);
    PerformOwnEvent(instance, instance, EVENT_CREATE, 0);
    instance->instanceFlags |= INSTANCE_FLAG_CREATED;
    return instance;
}

// Lets a create command go on only with a current room and an existing object. A missing room
// fails silently, a missing object is reported.
bool CanCreate(int32_t objectIndex)
{
    if (!Room_Current)
        return false;
    if (Object_Exists(objectIndex))
        return true;
    Error_Print("Creating instance for non-existing object: %d", objectIndex);
    return false;
}

// A method bound to the struct comes over bound to the instance; the
// struct's own method keeps its binding.
CScriptRef* RebindMethod(const CScriptRef* source, CInstance* instance)
{
    // The fields are carried over one by one into a new method. A field added to CScriptRef has to
    // be copied here as well, or rebound methods would lose it.
    auto* method = new CScriptRef(source->slotCount, source->defaultMemberKind);
    method->script = source->script;
    method->builtin = source->builtin;
    method->builtinArgc = source->builtinArgc;
    method->builtinRow = source->builtinRow;
    method->compiled = source->compiled;
    RValue_Copy(&method->scope, &source->scope);
    method->staticStruct = source->staticStruct;
    method->hasInstance = source->hasInstance;
    method->construct = source->construct;
    method->name = source->name;
    method->boundSelf.obj = instance;
    method->boundSelf.flags = 0;
    method->boundSelf.kind = VALUE_OBJECT;
    // boundSelf was written field by field, so the collector learns here that the method refers to
    // the instance.
    GC_WriteBarrier(method, instance);
    return method;
}

}  // namespace

CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                       VXObjectBase* sequenceInstance, VXObjectBase* variables)
{
    if (!CanCreate(objectIndex))
        return nullptr;
    return RunCreation(Room_Current->CreateInstance(x, y, depth, objectIndex), sequenceInstance, variables);
}

CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                       VXObjectBase* sequenceInstance, VXObjectBase* variables)
{
    if (!CanCreate(objectIndex))
        return nullptr;
    CLayer* layer = Layer_FindByID(Room_Current, layerId);
    // Nothing has been created at this point, so a missing layer leaves no half-made instance in
    // the room.
    if (!layer) {
        g_pErrorConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return RunCreation(Room_Current->AddInstanceOnLayer(x, y, layer, objectIndex), sequenceInstance, variables);
}

CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* layerName,
                                           VXObjectBase* sequenceInstance, VXObjectBase* variables)
{
    if (!CanCreate(objectIndex))
        return nullptr;
    CLayer* layer = Layer_FindByName(Room_Current, layerName);
    if (!layer) {
        // A null name is printed as an empty string, because %s must not be given a null pointer.
        Error_Print("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    return RunCreation(Room_Current->AddInstanceOnLayer(x, y, layer, objectIndex), sequenceInstance, variables);
}

void Instance_CopyVariables(CInstance* instance, VXObjectBase* variables)
{
    if (!variables || !variables->members)
        return;
    // Keeps the instance reachable while the loop allocates methods and sets variables, which may
    // start a collection.
    GCRootScope root(instance);
    for (const auto& entry : *variables->members) {
        const RValue* value = entry.value;
        // The cast comes before the proof: an object value need not be a method, so IsMethod has
        // to confirm it before boundSelf is read.
        auto* method = static_cast<const CScriptRef*>(RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr);
        const bool boundToStruct = method && method->IsMethod() && RValue_Kind(&method->boundSelf) == VALUE_OBJECT &&
            method->boundSelf.obj == variables;
        // Of a method bound to this struct, a method bound to another object and the number 5,
        // only the first is rebound; the other two are set as they are.
        if (!boundToStruct) {
            Variable_SetOnObject(instance, entry.key, ARRAY_INDEX_NO_INDEX, value);
            continue;
        }
        RValue rebound{};
        rebound.obj = RebindMethod(method, instance);
        rebound.kind = VALUE_OBJECT;
        Variable_SetOnObject(instance, entry.key, ARRAY_INDEX_NO_INDEX, &rebound);
    }
}

void Command_DestroyInstance(VXObjectBase* object)
{
    CInstance* instance = Instance_FromObject(object);
    if (!instance) {
        Error_Print("not an instance");
        return;
    }
    if (instance->instanceFlags & INSTANCE_FLAG_BEING_DESTROYED)
        return;
    // Set before the event runs, so a destroy of the same instance from within its destroy event
    // returns at the check above instead of recursing.
    instance->instanceFlags |= INSTANCE_FLAG_BEING_DESTROYED;
    PerformOwnEvent(instance, instance, EVENT_DESTROY, 0);
    Instance_CleanUp(instance);
    MarkDeleted(instance);
    // Read after the events, since they may have changed the activation state; the dirty flag
    // follows the state as it is now.
    if (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED)
        g_DeactivatedListDirty = true;
    else
        g_ActiveListDirty = true;
}

void Instance_DestroyWithoutEvent(CInstance* instance)
{
    Instance_CleanUp(instance);
    MarkDeleted(instance);
}

void Instance_CleanUp(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_CLEANED_UP)
        return;
    // Set before the event, so a call made from within the clean-up event finds the flag and
    // returns.
    instance->instanceFlags |= INSTANCE_FLAG_CLEANED_UP;
    PerformOwnEvent(instance, instance, EVENT_CLEAN_UP, 0);
}

// Switches the object of an existing instance. When asked, the destroy and clean-up events run
// before the switch and pre-create and create after it. The index is checked first, so a bad one
// is reported before any event has run.
void Command_ChangeInstance(VXObjectBase* object, int32_t objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        Error_Print("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    CInstance* instance = Instance_FromObject(object);
    // Changing into the object it already has does nothing and runs no events, even with
    // performEvents set.
    if (instance && instance->objectIndex == objectIndex)
        return;
    if (!instance) {
        Error_Print("not an instance");
        return;
    }
    // When a destroy is already under way, its destroy event has begun and it goes on to the
    // clean-up itself, so neither is started from here.
    if (performEvents && !(instance->instanceFlags & INSTANCE_FLAG_BEING_DESTROYED)) {
        PerformOwnEvent(instance, instance, EVENT_DESTROY, 0);
        Instance_CleanUp(instance);
    }
    instance->ChangeObject(objectIndex);
    if (performEvents) {
        // Made anew: the new object's Clean Up is still to come.
        instance->instanceFlags &= ~INSTANCE_FLAG_CLEANED_UP;
        PerformOwnEvent(instance, instance, EVENT_PRE_CREATE, 0);
        PerformOwnEvent(instance, instance, EVENT_CREATE, 0);
    }
}

CInstance* Command_CopyInstance(VXObjectBase* self, bool performEvents)
{
    if (!Room_Current)
        return nullptr;
    const CInstance* source = Instance_FromObject(self);
    if (!source) {
        Error_Print("current self is not an instance");
        return nullptr;
    }
    // The counter moves on before the copy exists, so instances made later, also by the copy's own
    // events, get other ids. A last id of 100005 gives the copy 100006, which becomes the new last
    // id.
    const int32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    auto* copy = new CInstance(source->x, source->y, id, source->objectIndex, false);
    Instance_CopyFrom(copy, source, true);
    // Set again so that the copy keeps its own id whatever Instance_CopyFrom brought over.
    copy->id = id;
    // Has to come before AddInstance: with the on-layer or collision-tree flag still set, the copy
    // would look as if it were already placed.
    copy->instanceFlags &= ~kNotCopied;
    Room_Current->AddInstance(copy);
    // kNotCopied does not list the created flag, so without events that flag stays as
    // Instance_CopyFrom left it.
    if (performEvents) {
        PerformOwnEvent(copy, copy, EVENT_PRE_CREATE, 0);
        PerformOwnEvent(copy, copy, EVENT_CREATE, 0);
        copy->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    return copy;
}

void Command_GotoRoom(int32_t room)
{
    // An abort or end already requested must not be replaced, or the game would carry on in
    // another room.
    if (g_PendingRoom == PENDING_ROOM_ABORT || g_PendingRoom == PENDING_ROOM_END) {
        g_pErrorConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    g_GameState.transitionKind = 0;
    if (Room_Exists(room)) {
        // Only the request is stored, so the last one wins: calls for rooms 3 and 5 before it is
        // acted on leave 5.
        g_PendingRoom = room;
        return;
    }
    // The abort stands even when the report raises a script exception.
    g_PendingRoom = PENDING_ROOM_ABORT;
    Error_Print("Unexisting room number: %d", room);
}

namespace {

// Visits the live instances of the active list (-3) or of the object's list.
template <typename Visit>
void ForEachLive(int32_t target, Visit visit)
{
    if (!Room_Current)
        return;
    if (target == -3) {
        // The next link is read after the visit, so a visitor must not unlink or free the instance
        // it is given.
        for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
            if (instance->IsLive())
                visit(instance);
        }
        return;
    }
    // Negative targets other than -3 name no object here, so nothing is visited.
    const CObject* object = target >= 0 ? Object_Find(target) : nullptr;
    if (!object)
        return;
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        if (node->instance->IsLive())
            visit(node->instance);
    }
}

// The square root is left out because the callers only compare distances: offsets of 3 and 4 give
// 25 rather than 5.
float SquaredDistance(const CInstance* instance, float x, float y)
{
    const float dx = instance->x - x, dy = instance->y - y;
    return dx * dx + dy * dy;
}

bool IsOrDescendsFrom(const CInstance* instance, int32_t objectIndex)
{
    return instance->objectIndex == objectIndex || Object_HasAncestor(instance->object, objectIndex);
}

// An instance awaiting its object change is skipped in the walk of the object's list, because
// Command_InstanceNumber counts it from g_ObjectChangeList by the object it has now.
constexpr uint32_t kCountedOut = INSTANCE_FLAGS_NOT_LIVE | INSTANCE_FLAG_OBJECT_CHANGE;

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    CInstance* best = nullptr;
    // The largest finite float. A squared distance that overflows to infinity is not below it, so
    // such an instance is not chosen.
    float bestDistance = 3.4028235e38f;
    if (target >= 100000)
        return nullptr;
    ForEachLive(target, [&](CInstance* instance) {
        const float d = SquaredDistance(instance, x, y);
        if (d < bestDistance) {
            bestDistance = d;
            best = instance;
        }
    });
    return best;
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    CInstance* best = nullptr;
    // Squared distances start at 0, so -1 lets even an instance exactly at the point be chosen.
    float bestDistance = -1.0f;
    if (target >= 100000)
        return nullptr;
    ForEachLive(target, [&](CInstance* instance) {
        const float d = SquaredDistance(instance, x, y);
        if (d > bestDistance) {
            bestDistance = d;
            best = instance;
        }
    });
    return best;
}

int32_t Command_InstanceNumber(int32_t target)
{
    if (target == -3) {
        int32_t count = 0;
        ForEachLive(target, [&](CInstance*) { ++count; });
        return count;
    }
    if (target >= 100000) {
        // A target from 100000 up is an instance id, so the answer is 1 or 0.
        const CInstance* instance = Instance_FindById(target);
        return instance && instance->IsLive() ? 1 : 0;
    }
    const CObject* object = target >= 0 ? Object_Find(target) : nullptr;
    if (!object)
        return 0;
    // With 4 live instances in the object's list, 1 of them changing to an unrelated object, and 2
    // others changing into this object, the count is 3 + 2 = 5.
    int32_t count = 0;
    for (ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        if (!(node->instance->instanceFlags & kCountedOut))
            ++count;
    }
    for (int32_t i = 0; i < g_ObjectChangeList.count; ++i) {
        const CInstance* instance = g_ObjectChangeList.items[i];
        if (instance->IsLive() && IsOrDescendsFrom(instance, target))
            ++count;
    }
    // Adds instances that are live again but still flagged as in the deactivated list. Without the
    // flag test, one already back in the object's list would count twice.
    for (int32_t i = 0; i < g_ActivationChangeList.count; ++i) {
        const CInstance* instance = g_ActivationChangeList.items[i];
        if (instance->IsLive() && (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) &&
            IsOrDescendsFrom(instance, target))
            ++count;
    }
    return count;
}
