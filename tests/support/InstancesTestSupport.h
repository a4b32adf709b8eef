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
extern TestEvents g_TestEvents;

// Points each of the kTestRows rows at the handler of the same number.
void FillTestRows(LinkCode* rows);

// An event whose code is the handler.
lxdata::ObjectEventDesc On(int32_t type, int32_t subtype, EventHandler handler);

// An event that logs "<tag>:<id>".
lxdata::ObjectEventDesc Log(int32_t type, int32_t subtype, std::string tag);

lxdata::ObjectDesc ObjectNamed(const char* name, std::vector<lxdata::ObjectEventDesc> events = {}, int32_t parent = -1);

lxdata::RoomInstanceDesc Placed(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0);

// Forgets the earlier load before the fixture's error capture is installed.
struct LoaderReset {
    LoaderReset() { ResetLoaderState(); }
};

// Compiled once in the support library: the fixture's bodies are large, and
// every test file that includes this header would otherwise compile them again.
class InstancesTest : public ::testing::Test, private LoaderReset {
protected:
    void SetUp() override;
    void TearDown() override;

    // Frees the game a Start made, as the teardown does.
    void EndGame();

    // Loads the game with the test link table and starts its first room,
    // after ending the game an earlier Start of the test began. The time
    // lines come before the objects, as in a game file.
    void Start(std::vector<std::optional<lxdata::ObjectDesc>> objects,
               std::vector<std::optional<lxdata::RoomDesc>> rooms, int32_t majorVersion = 2,
               const std::vector<std::optional<lxdata::TimeLineDesc>>& timeLines = {});

    // A room holding these placed instances.
    static lxdata::RoomDesc RoomWith(std::vector<lxdata::RoomInstanceDesc> instances, bool persistent = false);

    // The ids of the room's active list, front-most first.
    static std::vector<int32_t> ActiveIds();
    static std::vector<int32_t> InactiveIds();
    static std::vector<int32_t> ObjectIds(int32_t objectIndex);

    // The game's globals are the link table's own variables, named before
    // anything else takes a variable id.
    void NameGlobals(GameLinkRecord* link);

    // The scripts of the next Start take the last rows of the link table.
    static int32_t ScriptRow(size_t i) { return kTestRows - 1 - int32_t(i); }

    std::vector<lxdata::ScriptDesc> ScriptRecords() const;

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
