// Shared fixture of the game-state tests: writer-made rooms of managed and
// unmanaged objects on two instance layers, snapshots laid out as the
// session listener lays them out (frame, instance section, previous inputs,
// random state) and loaded back, and single values written and read.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Base/Random.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Layer/Layer.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/FrameState.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/RollbackInstanceRecord.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Restore.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace rollbackstate {

// Object indexes of the fixture's game.
constexpr int32_t kManaged = 0;
constexpr int32_t kPlain = 1;
// Managed and persistent.
constexpr int32_t kKeeper = 2;

// Layer ids of the fixture's room: the placed instances stand on the first.
constexpr int32_t kFrontLayer = 1;
constexpr int32_t kBackLayer = 2;

constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000ull;

// Little-endian bytes, as the snapshot stores them.
struct Bytes {
    std::vector<uint8_t> data;

    template <typename T>
    Bytes& Put(T value)
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    Bytes& Text(const char* text)
    {
        data.insert(data.end(), text, text + strlen(text) + 1);
        return *this;
    }
    Bytes& Raw(const void* bytes, size_t size)
    {
        const auto* raw = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), raw, raw + size);
        return *this;
    }
};

struct Snapshot {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> ids;
    // The saved objects by RefID, as the session keeps them; empty unless asked for.
    std::vector<RollbackSavedObject> objects;
};

// A fixed buffer of alignment 1 over a copy of the bytes.
struct ReadBuffer {
    explicit ReadBuffer(const std::vector<uint8_t>& bytes, int32_t from = 0)
        : buffer(int32_t(bytes.size()), BUFFER_FIXED, 1)
    {
        if (!bytes.empty())
            memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.cursor = from;
    }
    Buffer_Standard buffer;
};

inline std::vector<uint8_t> Used(const IBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.usedSize);
}

// One value written by a context of its own, with no saved instances.
inline std::vector<uint8_t> WriteValue(const RValue& value, const VXObjectBase* root = nullptr)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    RollbackSerialiser s;
    RollbackSerialiser_Init(&s, {});
    RollbackSerialiser_WriteValue(&s, &buffer, root, &value);
    RollbackSerialiser_Destroy(&s);
    return Used(buffer);
}

// One value read by a context of its own, without root or container.
inline bool ReadValue(const std::vector<uint8_t>& bytes, Val* out, RollbackReadMode mode = RollbackReadMode::State)
{
    ReadBuffer in(bytes);
    RollbackDeserialiser d;
    RollbackDeserialiser_Init(&d, {}, mode);
    RValue_Free(&out->v);
    const bool read = RollbackDeserialiser_ReadValue(&d, &in.buffer, nullptr, nullptr, &out->v);
    RollbackDeserialiser_Destroy(&d);
    return read;
}

inline int32_t Slot(const char* name)
{
    return Variable_FindOrAllocSlot(nullptr, name);
}

// The variable's cell in the object's map; null when it has none.
inline RValue* Variable(VXObjectBase* object, const char* name)
{
    return object ? object->FindMember(Slot(name)) : nullptr;
}

inline void SetVariable(VXObjectBase* object, const char* name, const Val& value)
{
    object->AddRValue(name, &value.v, 0);
}

// A struct as a script literal makes it, with its members.
inline Val StructWith(std::initializer_list<std::pair<const char*, Val>> members)
{
    Val made;
    RValue_NewStruct(&made.v);
    made.v.obj->SetupAsStruct();
    for (const auto& [name, value] : members)
        SetVariable(made.v.obj, name, value);
    return made;
}

class RollbackStateTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
        Run_SetFrameNumber(0);
    }

    void TearDown() override
    {
        // A test's garbage dies in that test, so a fault in freeing it shows
        // there and not in whichever test collects next. Without a game of its
        // own nothing reaches the roots' container, which a collection would free.
        if (image) {
            GC_Collect(GC_LOAD_GENERATION);
            GC_WaitForThread();
        }
        Run_SetRollbackActive(false);
        Run_SetFrameNumber(0);
        Run_SetDestroyFrame(-1);
        Rollback_ResetInputs();
        AnimCurve_FreeAll();
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        InstancesTest::TearDown();
        // Every load registers the builtins again, as each pass of the runner
        // does after the last one's shutdown freed them; kept, the table would
        // grow with each test until builtin ids reach the scripts' range.
        Function_FreeTable();
    }

    // The Clean Up event of the managed object for the next StartWith, in
    // place of its log line.
    EventHandler managedCleanUp;

    // The managed objects log their Create, Destroy and Clean Up events.
    void StartWith(const std::vector<lxdata::RoomInstanceDesc>& placed)
    {
        lxdata::ObjectDesc managed = ObjectNamed(
            "managed",
            {Log(EVENT_CREATE, 0, "create"), Log(EVENT_DESTROY, 0, "destroy"),
             managedCleanUp ? On(EVENT_CLEAN_UP, 0, managedCleanUp) : Log(EVENT_CLEAN_UP, 0, "cleanup")});
        managed.managed = true;
        lxdata::ObjectDesc keeper = ObjectNamed("keeper", {Log(EVENT_CLEAN_UP, 0, "cleanup")});
        keeper.managed = true;
        keeper.persistent = true;
        lxdata::RoomDesc room = RoomWith(placed);
        lxdata::LayerDesc front;
        front.name = "Front";
        front.id = kFrontLayer;
        front.depth = 0;
        for (const lxdata::RoomInstanceDesc& instance : placed)
            front.instances.push_back(instance.id);
        lxdata::LayerDesc back;
        back.name = "Back";
        back.id = kBackLayer;
        back.depth = 100;
        room.layers = {front, back};
        Start({managed, ObjectNamed("plain"), keeper}, {room});
        g_TestEvents.log.clear();
    }

    // The state of the current frame as the session saves it; with
    // keepObjects, the saved objects too, which Load then hands on.
    static Snapshot Save(bool keepObjects = false)
    {
        Buffer_Standard buffer(128, BUFFER_GROW, 1);
        const auto frame = uint64_t(Run_GetFrameNumber());
        buffer.WriteBytes(&frame, 8, 1);
        uint8_t* list = nullptr;
        int32_t listSize = 0;
        int32_t count = 0;
        std::vector<RollbackSavedObject> objects;
        EXPECT_TRUE(Rollback_SaveInstances(&buffer, &list, &listSize, &count, keepObjects ? &objects : nullptr));
        const InputBuffer& inputs = Rollback_GetPreviousSyncedInputs();
        buffer.WriteBytes(inputs.Data(), 1, int32_t(inputs.Size()));
        RandomState random;
        Random_SaveState(&random);
        buffer.WriteBytes(&random, int32_t(sizeof(random)), 1);
        Snapshot snapshot{Used(buffer), std::vector<uint8_t>(list, list + listSize), std::move(objects)};
        MemoryManager_Free(list);
        return snapshot;
    }

    // Loads it as the session does: the frame first, then the instances.
    static bool Load(const Snapshot& snapshot)
    {
        ReadBuffer in(snapshot.bytes, 8);
        uint64_t frame = 0;
        memcpy(&frame, snapshot.bytes.data(), 8);
        Run_SetFrameNumber(int64_t(frame));
        return Rollback_RestoreInstances(&in.buffer, snapshot.ids.data(), int32_t(snapshot.ids.size()),
                                         snapshot.objects);
    }

    static CInstance* Find(int32_t id) { return Instance_FindById(id); }

    // Removes the instance from the room at once, as the purge after its destroy does.
    static void Remove(int32_t id)
    {
        CInstance* instance = Find(id);
        Room_Current->RemoveInstance(instance, true);
    }

    static bool Exists(int32_t id) { return Call("instance_exists", {Real(id)}).v.real != 0.0; }
};

}  // namespace rollbackstate
