// Game-state snapshots of a room of 1,000 managed instances with ten
// variables each: eight reals, an array every instance shares and a struct
// of its own. The save writes the instance section as the session does each
// frame; the restore applies it back to the room. Microseconds each way and
// bytes per snapshot (goals on one core: save within 1 ms, restore within 2 ms).
// The structs a restore replaces are the collector's: it runs untimed between restores.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Function_Families.h"
#include "Files/Object/Instance.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/Rollback_Restore.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int32_t kInstances = 1000;
constexpr int32_t kReals = 8;

std::vector<uint8_t> RollbackGame()
{
    lxdata::ObjectDesc object;
    object.name = "player";
    object.managed = true;
    lxdata::ObjectsDesc objects;
    objects.objects = {object};
    lxdata::RoomDesc room;
    room.name = "arena";
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (int32_t i = 0; i < kInstances; ++i) {
        lxdata::RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.x = (i % 40) * 16;
        instance.y = (i / 40) * 16;
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    lxdata::GameHeaderDesc header;
    header.lastInstanceId = 100000 + kInstances;
    header.roomOrder = {0};
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}

void SetReal(VXObjectBase* object, const char* name, double value)
{
    RValue real;
    RValue_SetReal(&real, value);
    object->AddRValue(name, &real, 0);
}

// Loads the game once and gives every instance its ten variables.
void EnterGame()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    MemoryManager_Init();
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    g_pGlobalContainer = new GCObjectContainer();
    static GameLinkRecord link{};
    g_pGameLink = &link;
    const std::vector<uint8_t> bytes = RollbackGame();
    auto* data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(data, bytes.data(), bytes.size());
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(data, uint32_t(bytes.size()));
    if (!LoadGameData())
        abort();
    Draw_EventsEnabled = false;
    Run_StartGame();
    g_PendingRoom = PENDING_ROOM_NONE;
    RValue shared;
    shared.arr = Array_Create();
    shared.flags = 0;
    shared.kind = VALUE_ARRAY;
    Array_Resize(shared.arr, 16);
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        for (int32_t v = 0; v < kReals; ++v)
            SetReal(instance, ("field" + std::to_string(v)).c_str(), instance->id * 0.5 + v);
        instance->AddRValue("shared", &shared, 0);
        RValue own;
        RValue_NewStruct(&own);
        own.obj->SetupAsStruct();
        SetReal(own.obj, "hp", 100);
        SetReal(own.obj, "speed", 2.5);
        instance->AddRValue("own", &own, 0);
    }
    RValue_Free(&shared);
}

struct Saved {
    std::vector<uint8_t> section;
    std::vector<uint8_t> ids;
};

Saved Save(Buffer_Standard* buffer)
{
    buffer->Seek(BUFFER_SEEK_START, 0);
    uint8_t* list = nullptr;
    int32_t listSize = 0;
    int32_t count = 0;
    Rollback_SaveInstances(buffer, &list, &listSize, &count);
    Saved saved{std::vector<uint8_t>(buffer->data, buffer->data + buffer->cursor),
                std::vector<uint8_t>(list, list + listSize)};
    MemoryManager_Free(list);
    return saved;
}

void BM_SaveInstances(benchmark::State& state)
{
    EnterGame();
    Buffer_Standard buffer(1 << 20, BUFFER_GROW, 1);
    int64_t bytes = 0;
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        uint8_t* list = nullptr;
        int32_t listSize = 0;
        int32_t count = 0;
        Rollback_SaveInstances(&buffer, &list, &listSize, &count);
        MemoryManager_Free(list);
        bytes = buffer.cursor;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveInstances)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RestoreInstances(benchmark::State& state)
{
    EnterGame();
    Buffer_Standard scratch(1 << 20, BUFFER_GROW, 1);
    const Saved saved = Save(&scratch);
    Buffer_Standard buffer(int32_t(saved.section.size()), BUFFER_FIXED, 1);
    memcpy(buffer.data, saved.section.data(), saved.section.size());
    for (auto _ : state) {
        buffer.cursor = 0;
        if (!Rollback_RestoreInstances(&buffer, saved.ids.data(), int32_t(saved.ids.size())))
            state.SkipWithError("the restore failed");
        state.PauseTiming();
        GC_Collect(GC_GENERATIONS - 1);
        GC_WaitForThread();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(saved.section.size());
}
BENCHMARK(BM_RestoreInstances)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
