// The cores of instance_create_*, instance_destroy, instance_change and room changes.
#pragma once

#include <cstdint>

class CInstance;
class VXObjectBase;

// Create an instance in the current room and run its pre-create and create
// events; null without a room, for a missing object or a missing layer.
CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                       VXObjectBase* sequenceInstance, VXObjectBase* variables);
CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                       VXObjectBase* sequenceInstance, VXObjectBase* variables);
CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* layerName,
                                           VXObjectBase* sequenceInstance, VXObjectBase* variables);
// Runs the destroy and clean-up events once and marks the instance deleted;
// the room's purge removes it.
void Command_DestroyInstance(VXObjectBase* object);
// A destroy without the destroy event: the clean-up event, then deleted.
void Instance_DestroyWithoutEvent(CInstance* instance);
// The clean-up event, unless it has run for the instance already.
void Instance_CleanUp(CInstance* instance);
void Command_ChangeInstance(VXObjectBase* object, int32_t objectIndex, bool performEvents);
// A copy of self under a new id in the current room, with its pre-create and
// create events when asked; null without a room or when self is no instance.
CInstance* Command_CopyInstance(VXObjectBase* self, bool performEvents);
// Copies the members of a struct into the instance; methods bound to the
// struct are copied bound to the instance.
void Instance_CopyVariables(CInstance* instance, VXObjectBase* variables);
// Requests the room change that the frame makes after its body; a room that
// does not exist is reported and aborts the game.
void Command_GotoRoom(int32_t room);
// The live instance of the target nearest to (or furthest from) the point;
// the first of equals wins. Null for an id target.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// Live instances of the target, counting those changed into the object or
// reactivated earlier in the frame.
int32_t Command_InstanceNumber(int32_t target);
