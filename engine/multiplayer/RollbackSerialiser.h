// The writer of a game-state snapshot's instance section: the managed
// instances of the room, their fields and every script value reachable from
// their variables. Arrays and objects met again are written as a reference
// to their first occurrence, so sharing and cycles survive. The writer
// appends bytes to a buffer of alignment 1; numbers are little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Hash.h"
#include "multiplayer/RollbackSavedObject.h"

class CAnimCurveChannel;
class CCurvePoint;
class CInstance;
class IBuffer;
class VXObjectBase;
struct RValue;

// Values nest at most this deep (the outermost is 1): the writer refuses
// and the reader rejects a deeper one, each walking it on the stack.
constexpr int32_t ROLLBACK_MAX_NESTING = 1000;

// The tag before an array or object body.
enum RollbackReferenceKind : uint8_t {
    ROLLBACK_REF_NEW = 0,
    ROLLBACK_REF_SEEN = 1,
    ROLLBACK_REF_ROOT = 2,
    ROLLBACK_REF_NULL = 3,
};

// One save (or one preferences value): the RefIDs given so far by object
// address, and the saved instances' positions by id. Instance references
// are written as positions while instances are saved. A context may serve
// one save after another, its tables keeping their size.
struct RollbackSerialiser {
    int32_t nextRefId = 0;
    // How deep the value being written nests.
    int32_t depth = 0;
    CHashMap<const VXObjectBase*, int32_t> seen{64};
    // The object of each RefID, in RefID order: what a load of this save
    // may restore in place where the object still holds its place.
    std::vector<RollbackSavedObject> objects;
    // The saved instances, which the caller keeps until the save ends.
    std::span<CInstance* const> instances;
    // Their positions by id, entered at the first instance reference.
    CHashMap<int32_t, int32_t> ordinals{8};
    bool ordinalsEntered = false;
};

void RollbackSerialiser_Init(RollbackSerialiser* s, std::span<CInstance* const> instances);
void RollbackSerialiser_Destroy(RollbackSerialiser* s);
// The position of the saved instance with the id, or null.
const int32_t* RollbackSerialiser_FindOrdinal(RollbackSerialiser* s, int32_t id);

// Root is the object that a root tag and instance id -1 stand for: the
// instance whose record is written, or null. False only when a nested
// write failed, or the value nests deeper than ROLLBACK_MAX_NESTING.
bool RollbackSerialiser_WriteValue(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                   const RValue* value);
// Writes the tag (and RefID); true when no body may follow (the root or an
// object seen before), false for a new object, whose RefID is registered.
bool RollbackSerialiser_WriteRef(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                 const VXObjectBase* object);
bool RollbackSerialiser_WriteObject(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                    VXObjectBase* object);
// The (slot, value) pairs of the object's variable map in ascending slot
// order, counted into count; the count itself is written by the caller.
bool RollbackSerialiser_WriteVariables(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                       const VXObjectBase* object, int32_t* count);
bool RollbackSerialiser_WriteCurveChannel(RollbackSerialiser* s, IBuffer* buffer, const CAnimCurveChannel* channel);
bool RollbackSerialiser_WriteCurvePoint(RollbackSerialiser* s, IBuffer* buffer, const CCurvePoint* point);
// One instance record; its bounding box is brought up to date first.
bool RollbackSerialiser_WriteInstance(RollbackSerialiser* s, IBuffer* buffer, CInstance* instance);

// The current room's managed instances that are neither deleted nor
// waiting for their destroy, in the active list's order, in place of what
// live held.
void Rollback_LiveManagedInstances(std::vector<CInstance*>* live);

// The instance section of the current room: its live managed instances.
// The saved id list (s32 count, then the ids) is a
// new block of the memory manager, freed by the caller. Objects, when
// given, receives the saved objects by RefID.
bool Rollback_SaveInstances(IBuffer* buffer, uint8_t** idList, int32_t* idListSize, int32_t* count,
                            std::vector<RollbackSavedObject>* objects = nullptr);
