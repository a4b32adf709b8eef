// A world for benchmarks that run one compiled event: the memory manager,
// the global object, one object, a C++ function linked as the game's only
// code row, and a running room.
#pragma once

#include <cstdint>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room.h"
#include "Platform/MemoryManager.h"

using BenchEventCode = void (*)(VXObjectBase* self, VXObjectBase* other);

// Once a process; `row` names the code as a compiled game names it. Returns
// the object's index.
inline int32_t Bench_OneObjectWorld(const char* row, BenchEventCode code)
{
    MemoryManager_Init();
    // The global object keeps the container of roots alive, as after a load.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
    static LinkCode rows[1] = {{row, reinterpret_cast<void (*)()>(code), nullptr}};
    static GameLinkRecord link{};
    link.codeCount = 1;
    link.code = rows;
    g_pGameLink = &link;
    const int32_t object = Object_AddInternal();
    Room_Current = new CRoom();
    return object;
}

// The object's event of that key (Event_Key) runs the linked code.
inline void Bench_RunOnEvent(int32_t object, int64_t eventKey)
{
    CEvent* event = Event_New(object);
    event->code = new CCode(0, 0);
    Object_Find(object)->events.Insert(eventKey, event);
}

// Every instance of the room destroyed and what it held collected.
inline void Bench_ClearRoom()
{
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
        Command_DestroyInstance(instance);
    Room_Current->DeleteMarkedInstances(false);
    GC_Collect(GC_LOAD_GENERATION);
}
