// Shared fixture of the session tests: writer-made rooms with an
// "Instances" layer, a session of the local back ends started as the game
// starts one, the rollback builtins, and frames run by the rollback frame
// driver.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Files/Base/Random_Draw.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Function/Multiplayer/Multiplayer_Register.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Table.h"
#include "multiplayer/Rollback_Frame.h"
#include "multiplayer/Rollback_Listener.h"
#include "multiplayer/Rollback_State.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace rollbacksession {

using namespace rollbackstate;

constexpr int32_t kInstancesLayer = 1;
constexpr int32_t kEventRollbackStart = 77;
constexpr int32_t kEventRollback = 78;

// Reads of cells the test does not own.
inline std::string TextOf(const RValue* value)
{
    const char* text = value ? RValue_Text(value) : nullptr;
    return text ? text : "";
}

inline double NumberOf(const RValue* value)
{
    return value && value->kind == VALUE_REAL ? value->real : -12345.0;
}

class RollbackSessionTest : public RollbackStateTest {
protected:
    // The rollback family in the builtin table, once per process.
    void SetUp() override
    {
        RollbackStateTest::SetUp();
        int32_t id = -1;
        if (!Function_Find("rollback_use_manual_start", &id))
            Rollback_Init();
    }

    // The players' avatars are sprites.
    void TearDown() override
    {
        Rollback_ResetState();
        g_Rollback = RollbackState{};
        Run_SetFrameOverride(nullptr);
        Rollback_SetWaitDeadline(0);
        Random_SeedReadOnly = 0;
        Rollback_ReadOnlyDepth = 0;
        Rollback_ManagedObjects = false;
        CollisionTree_ExclusionMask &= ~INSTANCE_FLAG_MANAGED;
        RollbackStateTest::TearDown();
        Sprite_FreeAll();
    }

    // One room per list of placed instances, each with an "Instances" layer
    // that holds them.
    void StartRooms(std::vector<lxdata::ObjectDesc> objects,
                    const std::vector<std::vector<lxdata::RoomInstanceDesc>>& rooms)
    {
        std::vector<std::optional<lxdata::RoomDesc>> descs;
        for (const auto& placed : rooms) {
            lxdata::RoomDesc room = RoomWith(placed);
            lxdata::LayerDesc layer;
            layer.name = "Instances";
            layer.id = kInstancesLayer;
            for (const lxdata::RoomInstanceDesc& instance : placed)
                layer.instances.push_back(instance.id);
            room.layers = {layer};
            descs.emplace_back(room);
        }
        Start({objects.begin(), objects.end()}, descs);
        g_TestEvents.log.clear();
    }

    static lxdata::ObjectDesc Managed(const char* name, std::vector<lxdata::ObjectEventDesc> events)
    {
        lxdata::ObjectDesc object = ObjectNamed(name, std::move(events));
        object.managed = true;
        return object;
    }

    // What starting a local game sets up: the players' records, the back end
    // with its players, the frame driver.
    static void BeginSession(int32_t players, bool syncTest, bool manualStart = false, bool usePreferences = false)
    {
        if (Rollback_GetInputSize() == 0)
            Rollback_DefineDefaultInputs();
        g_Rollback.created = true;
        g_Rollback.numPlayers = players;
        g_Rollback.sessionType = syncTest ? SESSION_SYNC_TEST : SESSION_SINGLE_PLAYER;
        g_Rollback.localPlayer = 0;
        g_Rollback.usePreferences = usePreferences;
        g_Rollback.session = new RollbackSession;
        RollbackSession_Init(g_Rollback.session);
        if (syncTest) {
            RollbackSession_StartSyncTest(g_Rollback.session, Rollback_GetListener(), "lumbrix", players,
                                          Rollback_GetInputSize(), manualStart, usePreferences);
            RollbackSession_SetRandomInput(g_Rollback.session, g_Rollback.randomInput);
            Run_SetRollbackActive(true);
        } else {
            RollbackSession_Start(g_Rollback.session, Rollback_GetListener(), "lumbrix", 1, Rollback_GetInputSize(), 0,
                                  0, manualStart, usePreferences);
        }
        Run_SetFrameOverride(Rollback_Frame);
        for (int32_t i = 0; i < players; ++i) {
            PlayerInfo& info = g_Rollback.players[i];
            info.name = "player " + std::to_string(i);
            info.status = "JOINED";
            info.guest = i != 0;
            int32_t handle = -1;
            RollbackSession_AddPlayer(g_Rollback.session, {i == 0 ? PLAYER_LOCAL : PLAYER_REMOTE, i + 1}, &handle);
        }
    }

    static void Frame() { Run_FrameBody(); }

    // A member of the current event's parameter struct; null when missing.
    static RValue* Param(const char* name)
    {
        if (RValue_Kind(&g_Rollback.eventParam) != VALUE_OBJECT)
            return nullptr;
        return VXObjectBase_FindMemberByName(g_Rollback.eventParam.obj, name);
    }
};

}  // namespace rollbacksession
