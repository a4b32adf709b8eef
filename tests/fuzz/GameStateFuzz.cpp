// Outside bytes as a saved game queued for loading: every section must stop
// at the stream's end and at counts the bytes left cannot hold; the room in
// play afterwards is always one of the running rooms.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "tests/fuzz/GameStateFuzzGame.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
    g_pGlobalContainer = new GCObjectContainer();
    static GameLinkRecord link{};
    g_pGameLink = &link;
    lxdata::GameHeaderDesc header;
    header.lastInstanceId = 100100;
    header.roomOrder = {0, 1};
    lxdata::ObjectsDesc objects;
    objects.objects = gamestatefuzz::Objects();
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("BGND", lxdata::BuildBackgrounds(gamestatefuzz::Backgrounds()));
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms(gamestatefuzz::Rooms()));
    file.AddStringTable();
    const std::vector<uint8_t> bytes = file.Build();
    // The loader refers into the file for the whole run.
    auto* data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(data, bytes.data(), bytes.size());
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(data, uint32_t(bytes.size()));
    if (!LoadGameData())
        abort();
    Draw_EventsEnabled = false;
    IO_VirtualKeyCreateSlots();
    Run_StartGame();
    g_PendingRoom = PENDING_ROOM_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    const int32_t handle = Buffer_CreateFromBytes(data, int64_t(size), BUFFER_GROW, 1);
    Game_LoadBuffer(handle);
    Game_ProcessQueuedLoad();
    Buffer_Free(handle);
    // The room in play is the running copy of its index.
    if (Room_Current && Room_Current != Run_GetRoomCopy(Run_GetCurrentRoomIndex()))
        abort();
    if (!Room_Current || Run_GetCurrentRoomIndex() < 0) {
        g_PendingRoom = PENDING_ROOM_NONE;
        Run_StartRoom(0, false);
    }
    g_PendingRoom = PENDING_ROOM_NONE;
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
    return 0;
}
