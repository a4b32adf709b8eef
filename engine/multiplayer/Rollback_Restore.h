// Applying a snapshot's instance section to the running room: every saved
// managed instance gets its saved state back, managed instances that did
// not exist then go (their Clean Up event runs, their Destroy event does
// not), and saved instances that have gone since come back with their ids.
// Other instances are left as they are.
#pragma once

#include <cstdint>
#include <span>

#include "multiplayer/RollbackSavedObject.h"

class CInstance;
class IBuffer;
class VXObjectBase;
struct RollbackDeserialiser;

// The buffer stands at the instance section; the saved id list is the one
// the save gave (s32 count, then the ids), which decides the records read.
// The frame number must already be the restored frame. Objects are the
// save's objects by RefID, when the caller kept them: plain structs still
// held where the save found them are restored in place. Unless the caller
// knows that no sprite changed since the save, the restored instances make
// their boxes again from their sprites as they are now. False when the
// section or the list is not whole.
bool Rollback_RestoreInstances(IBuffer* buffer, const uint8_t* idList, int32_t idListSize,
                               std::span<const RollbackSavedObject> objects = {}, bool spritesChanged = true);
// Reads the record at the cursor into a new instance with the id, and puts
// it in the room by depth, in the id map and on its layer, without its
// Create event; null when the record is not whole.
CInstance* Rollback_RecreateInstance(int32_t id, IBuffer* buffer, RollbackDeserialiser* d);
