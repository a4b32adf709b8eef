// The reader of a game-state snapshot's instance section and of single
// values in the same encoding. It reads a buffer of alignment 1 and is
// bounded: every count and length is checked against the bytes left before
// anything is made for it, and a read past the end, a RefID that names no
// object read before or a nesting deeper than the stack allows ends the
// read with false. Problems that leave the stream in step are reported and
// the read goes on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Hash.h"
#include "multiplayer/RollbackSavedObject.h"

class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class CInstance;
class IBuffer;
class VXObjectBase;
struct RValue;

// What a read may bring into the game. Preferences come from other players:
// only reals, bools, strings, 32- and 64-bit integers, undefined, null,
// arrays and structs; anything else ends the read with false.
enum class RollbackReadMode {
    State,
    Preferences,
};

// An instance value whose instance did not exist yet when it was read.
struct RollbackPendingRef {
    RValue* cell;
    VXObjectBase* container;
    int32_t id;
    int32_t objectIndex;
};

// One load, one detached read or one preferences read.
struct RollbackDeserialiser {
    // Saved instance ids by position; instance references are read as
    // positions while it is not empty.
    std::vector<int32_t> instanceIds;
    // The object made for each RefID; null for one that could not be made.
    CHashMap<int32_t, VXObjectBase*> refs{64};
    std::vector<RollbackPendingRef> pending;
    // The objects of the save by RefID, when the load has them: a plain
    // struct that is still where the save found it is read into in place,
    // keeping its identity, rather than made anew.
    std::span<const RollbackSavedObject> savedObjects;
    // The object the cell being read held before the read.
    VXObjectBase* previous = nullptr;
    // The slots read so far into the structs being restored in place.
    std::vector<int32_t> readSlots;
    RollbackReadMode mode = RollbackReadMode::State;
    int32_t depth = 0;
    bool failed = false;
    // A sprite may have changed since the save: the saved boxes may be of a
    // sprite as it no longer is, and the instances read make theirs again.
    bool boxesMayBeStale = false;
};

void RollbackDeserialiser_Init(RollbackDeserialiser* d, std::span<const int32_t> instanceIds,
                               RollbackReadMode mode = RollbackReadMode::State);
void RollbackDeserialiser_Destroy(RollbackDeserialiser* d);

// Reads one value into the cell, which holds nothing that needs releasing.
// The container holds the cell: it owns new objects for the collector and
// is what rebuilt methods are bound to. Root is what a root tag and
// instance id -1 stand for.
bool RollbackDeserialiser_ReadValue(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                    VXObjectBase* container, RValue* cell);
// Reads a tag for an object of the kind. True when the cell is complete (an
// object seen before, the root, or a failure); false when a new object was
// made (into *made, null when it could not be) and its body follows.
bool RollbackDeserialiser_ReadRef(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container,
                                  RValue* cell, int32_t objectKind, VXObjectBase** made);
bool RollbackDeserialiser_ReadObject(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                     VXObjectBase* container, RValue* cell);
// One (slot, value) pair into the object; other variables keep their values.
bool RollbackDeserialiser_ReadVariable(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                       VXObjectBase* object);
// Count pairs into the object, those holding reals or bools in runs read
// straight into their cells; false at the first that fails.
bool RollbackDeserialiser_ReadVariables(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                        VXObjectBase* object, int32_t count);
// A new struct, array or curve object into the cell; null (reported) for
// any other kind.
VXObjectBase* RollbackDeserialiser_CreateObject(RollbackDeserialiser* d, RValue* cell, int32_t objectKind,
                                                VXObjectBase* container);
bool RollbackDeserialiser_ReadCurve(RollbackDeserialiser* d, IBuffer* buffer, CAnimCurve* curve);
bool RollbackDeserialiser_ReadCurveChannel(RollbackDeserialiser* d, IBuffer* buffer, CAnimCurveChannel* channel);
bool RollbackDeserialiser_ReadCurvePoint(RollbackDeserialiser* d, IBuffer* buffer, CCurvePoint* point);
// One instance record into an existing instance or, with isNew, one just
// made, which takes the saved object. False when the record is not whole:
// a fixed part that is not changes nothing, a variable that is not ends it.
bool RollbackDeserialiser_ReadInstance(RollbackDeserialiser* d, IBuffer* buffer, CInstance* instance, bool isNew);
// Fills in the instance values read before their instance existed.
void RollbackDeserialiser_ResolveInstanceRefs(RollbackDeserialiser* d);

// Reads an instance section (the buffer after the frame number) into new
// instances that belong to no room and are no collector roots; false when it
// is not whole. The caller lets go of them with Rollback_FreeInstanceList
// before the collector next runs.
bool Rollback_ReadInstanceList(IBuffer* buffer, std::vector<CInstance*>* instances);
// Takes the instances out of their objects' lists and leaves them to the collector.
void Rollback_FreeInstanceList(std::vector<CInstance*>* instances);
