/*
 * Creates the events of objects, gives them their code and frees both. The store is the sole
 * owner: object maps, including those of descendants, hold plain pointers into it, so the events
 * must outlive every use of those maps.
 */
#include "Files/Object/Object_Event.h"

#include "Files/Code/Code.h"
#include "Files/Object/Object.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// The code index is the word at byte 32 of an action record.
constexpr uint32_t kActionCodeIndex = 32;

struct EventStore {
    CEvent** events;
    int32_t count;
    int32_t capacity;
};

EventStore g_Events;

}  // namespace

bool Game_HasCode()
{
    return Code_CompiledCount() > 0 || g_PreScan.hasCode;
}

CEvent* Event_New(int32_t owner)
{
    // Capacity goes 64, 128, 256; only the array of pointers moves, so event addresses held in
    // maps stay valid.
    if (g_Events.count == g_Events.capacity) {
        const int32_t capacity = g_Events.capacity ? g_Events.capacity * 2 : 64;
        g_Events.events = static_cast<CEvent**>(LX_REALLOC(g_Events.events, sizeof(CEvent*) * uint64_t(capacity)));
        g_Events.capacity = capacity;
    }
    auto* event = new CEvent{nullptr, owner};
    g_Events.events[g_Events.count++] = event;
    return event;
}

bool Event_LoadCode(CEvent* event, uint32_t entryOffset)
{
    const uint8_t* entry = GameData_At(entryOffset, 8, "event entry");
    const int32_t actions = GameData_ReadS32(entry + 4);
    // An entry without actions may end after these 8 bytes, so the first action offset is checked
    // and read only past this point.
    if (actions <= 0 || !Game_HasCode())
        return true;
    GameData_Check(entry + 8, 4, "event actions");
    const uint32_t actionOffset = GameData_ReadU32(entry + 8);
    if (actionOffset == 0)
        return true;
    const uint8_t* action = GameData_At(actionOffset, kActionCodeIndex + 4, "event action");
    const int32_t codeIndex = GameData_ReadS32(action + kActionCodeIndex);
    // The range is known only when compiled functions are linked in.
    if (g_pGameLink && (codeIndex < 0 || codeIndex >= Code_Count()))
        GameData_Fail("event code index %d outside the %d compiled functions", codeIndex, Code_Count());
    event->code = new CCode(codeIndex, 0);
    return true;
}

void Event_FreeAll()
{
    for (int32_t i = 0; i < g_Events.count; ++i) {
        // The code goes first, as it is reached through the event.
        delete g_Events.events[i]->code;
        delete g_Events.events[i];
    }
    MemoryManager_Free(g_Events.events);
    g_Events = {};
}
