/*
 * Keeps the one shared rollback state, puts it back to its start values, and turns preferences
 * between script values and fixed-size byte records. Rollback_EndSession only sets flags; the
 * session itself goes in Rollback_ResetState. Event structs pass from Rollback_NewStruct to
 * Rollback_SetEventParam, which sets the value and the collector's root together.
 */
#include "multiplayer/Rollback_State.h"

#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/RollbackSerialiser.h"

RollbackState g_Rollback;

void Rollback_ResetState()
{
    if (g_Rollback.session) {
        // The session's own teardown needs the object, so it must run before the memory is
        // released.
        RollbackSession_Destroy(g_Rollback.session);
        delete g_Rollback.session;
    }
    RollbackState& s = g_Rollback;
    s.session = nullptr;
    s.created = false;
    s.ended = false;
    s.connected = false;
    s.running = false;
    s.numPlayers = 0;
    s.playerObjects.clear();
    s.players.clear();
    s.localPlayer = -1;
    s.sessionType = SESSION_NONE;
    s.currentFrame = 0;
    s.eventId = 0;
    // Clears the value and the collector's root together; writing the cell alone would leave the
    // old struct rooted.
    Rollback_SetEventParam(nullptr);
    s.usePreferences = false;
    s.defaultPreferences = PlayerPrefs{};
    s.playerPreferences.clear();
    // A caller that still wants the queued game must read the count before the reset.
    s.nextGamePlayers = 0;
}

bool PlayerPrefs_FromValue(PlayerPrefs* record, const RValue* value)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    RollbackSerialiser s;
    RollbackSerialiser_Init(&s, {});
    const bool written = RollbackSerialiser_WriteValue(&s, &buffer, nullptr, value);
    RollbackSerialiser_Destroy(&s);
    // The record is touched only after this check, so a failure leaves the old preferences whole.
    if (!written || buffer.usedSize > PLAYER_PREFS_SIZE)
        return false;
    memcpy(record->data, buffer.data, size_t(buffer.usedSize));
    record->size = uint32_t(buffer.usedSize);
    record->set = 1;
    return true;
}

void PlayerPrefs_ToValue(const PlayerPrefs* record, RValue* value)
{
    RValue_SetUndefined(value);
    const auto size = int32_t(record->size < PLAYER_PREFS_SIZE ? record->size : PLAYER_PREFS_SIZE);
    if (size == 0)
        return;
    Buffer_Standard buffer(size, BUFFER_FIXED, 1);
    memcpy(buffer.data, record->data, size_t(size));
    RollbackDeserialiser d;
    RollbackDeserialiser_Init(&d, {}, RollbackReadMode::Preferences);
    if (!RollbackDeserialiser_ReadValue(&d, &buffer, nullptr, nullptr, value)) {
        // A failed read may have filled part of the value, which is released before the result
        // becomes undefined.
        RValue_Free(value);
        RValue_SetUndefined(value);
    }
    RollbackDeserialiser_Destroy(&d);
}

VXObjectBase* Rollback_NewStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

void Rollback_SetEventParam(VXObjectBase* param)
{
    RValue& cell = g_Rollback.eventParam;
    if (param) {
        cell.obj = param;
        cell.flags = 0;
        cell.kind = VALUE_OBJECT;
    } else {
        RValue_SetUndefined(&cell);
    }
    GC_SetEngineRoot(GC_ROOT_ROLLBACK_EVENT_PARAM, param);
}

void Rollback_EndSession()
{
    g_Rollback.ended = true;
    g_Rollback.running = false;
}

void Rollback_DisplayEvent(const char*, ...) { }
