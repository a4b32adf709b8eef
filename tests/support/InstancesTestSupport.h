// Shared fixture of the instance tests: writer-made games whose events are
// C++ functions of a test link table, loaded as start-up loads them, with
// the first room started and everything freed between tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Lumbrix/PendingRoom.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

using EventHandler = std::function<void(CInstance* self, VXObjectBase* other)>;

constexpr int32_t kTestRows = 64;

// The handlers behind the link table's rows, and a log the handlers write.
struct TestEvents {
    EventHandler handlers[kTestRows];
    int32_t used = 0;
    std::vector<std::string> log;
};
inline TestEvents g_TestEvents;

template <int N>
void TestRow(VXObjectBase* self, VXObjectBase* other)
{
    if (g_TestEvents.handlers[N])
        g_TestEvents.handlers[N](Instance_FromObject(self), other);
}

template <int... N>
void FillRows(LinkCode* rows, std::integer_sequence<int, N...>)
{
    ((rows[N] = LinkCode{"lxl_Object_test_event", reinterpret_cast<void (*)()>(&TestRow<N>), nullptr}), ...);
}

// An event whose code is the handler.
inline lxdata::ObjectEventDesc On(int32_t type, int32_t subtype, EventHandler handler)
{
    const int32_t row = g_TestEvents.used++;
    g_TestEvents.handlers[row] = std::move(handler);
    lxdata::ObjectEventDesc event;
    event.type = type;
    event.subtype = subtype;
    event.codeIndex = row;
    return event;
}

// An event that logs "<tag>:<id>".
inline lxdata::ObjectEventDesc Log(int32_t type, int32_t subtype, std::string tag)
{
    return On(type, subtype, [tag](CInstance* self, VXObjectBase*) {
        g_TestEvents.log.push_back(tag + ":" + std::to_string(self ? self->id : -1));
    });
}

inline lxdata::ObjectDesc ObjectNamed(const char* name, std::vector<lxdata::ObjectEventDesc> events = {},
                                      int32_t parent = -1)
{
    lxdata::ObjectDesc object;
    object.name = name;
    object.parent = parent;
    object.events = std::move(events);
    return object;
}

inline lxdata::RoomInstanceDesc Placed(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0)
{
    lxdata::RoomInstanceDesc instance;
    instance.object = object;
    instance.id = id;
    instance.x = x;
    instance.y = y;
    return instance;
}

[[noreturn]] inline void ThrowInsteadOfExitInstances(int)
{
    throw std::runtime_error("the load ended the process");
}

// Forgets the earlier load before the fixture's error capture is installed.
struct LoaderReset {
    LoaderReset() { ResetLoaderState(); }
};

class InstancesTest : public ::testing::Test, private LoaderReset {
protected:
    void SetUp() override
    {
        g_TestEvents.~TestEvents();
        new (&g_TestEvents) TestEvents();
        GameData_SetExitFunction(ThrowInsteadOfExitInstances);
        g_PendingRoom = PENDING_ROOM_NONE;
    }

    void TearDown() override
    {
        GC_SetStressMode(GC_STRESS_OFF);
        g_PendingRoom = PENDING_ROOM_NONE;
        Room_FreeAll();
        Sequence_FreeAll();
        Object_FreeAll();
        Object_FreeEventLists();
        InstanceLists_Free();
        Event_NestingDepth = 0;
        ResetLoaderState();
        image.reset();
        GameData_SetExitFunction(nullptr);
    }

    // Loads the game with the test link table and starts its first room. The
    // time lines come before the objects, as in a game file.
    void Start(std::vector<std::optional<lxdata::ObjectDesc>> objects,
               std::vector<std::optional<lxdata::RoomDesc>> rooms, int32_t majorVersion = 2,
               const std::vector<std::optional<lxdata::TimeLineDesc>>& timeLines = {})
    {
        lxdata::GameHeaderDesc header;
        header.majorVersion = majorVersion;
        header.lastInstanceId = 100100;
        header.featureFlags = featureFlags;
        header.roomOrder.clear();
        for (size_t i = 0; i < rooms.size(); ++i)
            header.roomOrder.push_back(int32_t(i));
        lxdata::GameDataFile file = GameWith(header);
        if (!timeLines.empty())
            file.Add("TMLN", lxdata::BuildTimeLines(timeLines));
        if (!startSprites.empty())
            file.Add("SPRT", lxdata::BuildSprites(startSprites));
        if (!startPageEntries.empty())
            file.Add("TPAG", lxdata::BuildTexturePages(startPageEntries));
        if (!startTextures.empty())
            file.Add("TXTR", lxdata::BuildTextures(startTextures));
        if (!startPaths.empty())
            file.Add("PATH", lxdata::BuildPaths(startPaths));
        if (!startBackgrounds.empty())
            file.Add("BGND", lxdata::BuildBackgrounds(startBackgrounds));
        if (!startScripts.empty())
            file.Add("SCPT", lxdata::BuildScripts(ScriptRecords()));
        if (!startShaders.empty())
            file.Add("SHDR", lxdata::BuildShaders(startShaders));
        if (!startEffects.empty())
            file.Add("FEDS", lxdata::BuildEffects(startEffects));
        lxdata::ObjectsDesc desc;
        desc.objects = std::move(objects);
        file.Add("OBJT", lxdata::BuildObjects(desc));
        // Before the rooms, whose records place the sequences they list.
        if (!startSequences.empty())
            file.Add("SEQN", lxdata::BuildSequences(startSequences));
        file.Add("ROOM", lxdata::BuildRooms(rooms));
        auto* link = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
        FillRows(rows, std::make_integer_sequence<int, kTestRows>{});
        for (size_t i = 0; i < startScripts.size(); ++i)
            rows[ScriptRow(i)] = LinkCode{"lxl_Script_test", reinterpret_cast<void (*)()>(startScripts[i].function),
                                          nullptr};
        link->codeCount = kTestRows;
        link->code = rows;
        NameGlobals(link);
        g_pGameLink = link;
        image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*image));
        // Scripts take their compiled functions as the game is prepared.
        if (!startScripts.empty()) {
            ASSERT_TRUE(Script_Prepare(nullptr, 0, g_pGlobalObject));
        }
        // And the sequences their event methods.
        if (!startSequences.empty()) {
            ASSERT_TRUE(Sequence_BindEventFunctions());
        }
        Object_CreateEventLists();
        Run_StartRoom(0, true);
    }

    // A room holding these placed instances.
    static lxdata::RoomDesc RoomWith(std::vector<lxdata::RoomInstanceDesc> instances, bool persistent = false)
    {
        lxdata::RoomDesc room;
        room.name = "room";
        room.persistent = persistent;
        room.instances = std::move(instances);
        return room;
    }

    // The ids of the room's active list, front-most first.
    static std::vector<int32_t> ActiveIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
            ids.push_back(i->id);
        return ids;
    }

    static std::vector<int32_t> InactiveIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = Room_Current->inactiveHead; i; i = i->nextInstance)
            ids.push_back(i->id);
        return ids;
    }

    static std::vector<int32_t> ObjectIds(int32_t objectIndex)
    {
        std::vector<int32_t> ids;
        for (ObjectInstanceNode* n = Object_Find(objectIndex)->allInstances.head; n; n = n->next)
            ids.push_back(n->instance->id);
        return ids;
    }

    // The game's globals are the link table's own variables, named before
    // anything else takes a variable id.
    void NameGlobals(GameLinkRecord* link)
    {
        globalVariables.resize(startGlobals.size());
        globalList.assign(startGlobals.size() + 1, nullptr);
        for (size_t i = 0; i < startGlobals.size(); ++i) {
            globalVariables[i] = LinkVariable{startGlobals[i].c_str(), -1};
            globalList[i] = &globalVariables[i];
        }
        link->ownVariableCount = int32_t(startGlobals.size());
        link->variables = globalList.data();
    }

    // The scripts of the next Start take the last rows of the link table.
    static int32_t ScriptRow(size_t i) { return kTestRows - 1 - int32_t(i); }

    std::vector<lxdata::ScriptDesc> ScriptRecords() const
    {
        std::vector<lxdata::ScriptDesc> records;
        for (size_t i = 0; i < startScripts.size(); ++i)
            records.push_back({startScripts[i].name, ScriptRow(i), startScripts[i].constructor});
        return records;
    }

    struct TestScript {
        std::string name;
        CompiledScriptFunction function;
        bool constructor = false;
    };

    // The game header's feature flags for the next Start.
    uint64_t featureFlags = 0;
    // The sprites of the next Start; none writes no SPRT chunk.
    std::vector<std::optional<lxdata::SpriteDesc>> startSprites;
    // The texture page entries and textures of the next Start, for sprite
    // frames; none writes no TPAG or TXTR chunk.
    std::vector<lxdata::TexturePageEntryDesc> startPageEntries;
    std::vector<lxdata::TextureDesc> startTextures;
    // The paths of the next Start; none writes no PATH chunk.
    std::vector<std::optional<lxdata::PathDesc>> startPaths;
    // The backgrounds of the next Start; none writes no BGND chunk.
    std::vector<std::optional<lxdata::BackgroundDesc>> startBackgrounds;
    // The scripts of the next Start, in script order; none writes no SCPT chunk.
    std::vector<TestScript> startScripts;
    // The game shaders and effect descriptions of the next Start; none writes no chunk.
    std::vector<std::optional<lxdata::ShaderDesc>> startShaders;
    std::vector<lxdata::EffectDesc> startEffects;
    // The sequences of the next Start; none writes no SEQN chunk.
    std::vector<std::optional<lxdata::SequenceDesc>> startSequences;
    // The global variables of the next Start, by name.
    std::vector<std::string> startGlobals;
    std::vector<LinkVariable> globalVariables;
    std::vector<LinkVariable*> globalList;
    ConsoleCapture consoles;
    ErrorCapture errors;
    LinkCode rows[kTestRows];
    std::unique_ptr<LoadedImage> image;
};
