/*
 * Runs whole games made inside a test, with C++ lambdas as their event code. On and Log store a
 * handler in the next free row of g_TestEvents and return an event whose code index is that row.
 * Start writes the described objects, rooms and assets as a game file, publishes a link table
 * whose rows call those handlers, loads the image and starts room 0. When the engine runs an
 * event, TestRow looks the handler up by its row number. EndGame takes the game down again, before
 * another Start or at teardown.
 */
#include "tests/support/InstancesTestSupport.h"

#include <stdexcept>
#include <utility>

TestEvents g_TestEvents;

namespace {

// A link row holds a plain function pointer that carries no data, so each row gets its own
// instantiation with its number built in. The handler is looked up at call time, and a row without
// one does nothing.
template <int N>
void TestRow(VXObjectBase* self, VXObjectBase* other)
{
    if (g_TestEvents.handlers[N])
        g_TestEvents.handlers[N](Instance_FromObject(self), other);
}

// The fold writes one row per number in the sequence, so FillTestRows with kTestRows of 64 fills
// rows 0 to 63.
template <int... N>
void FillRows(LinkCode* rows, std::integer_sequence<int, N...>)
{
    ((rows[N] = LinkCode{"lxl_Object_test_event", reinterpret_cast<void (*)()>(&TestRow<N>), nullptr}), ...);
}

// An exit would take the whole test process with it; an exception ends only the running test or
// can be expected by it.
[[noreturn]] void ThrowInsteadOfExitInstances(int)
{
    throw std::runtime_error("the load ended the process");
}

}  // namespace

void FillTestRows(LinkCode* rows)
{
    FillRows(rows, std::make_integer_sequence<int, kTestRows>{});
}

lxdata::ObjectEventDesc On(int32_t type, int32_t subtype, EventHandler handler)
{
    // Handlers take rows from 0 upwards while Start gives scripts rows from 63 downwards, so the
    // two together must fit in kTestRows. A second Start in the same test keeps the rows already
    // used.
    const int32_t row = g_TestEvents.used++;
    g_TestEvents.handlers[row] = std::move(handler);
    lxdata::ObjectEventDesc event;
    event.type = type;
    event.subtype = subtype;
    event.codeIndex = row;
    return event;
}

lxdata::ObjectEventDesc Log(int32_t type, int32_t subtype, std::string tag)
{
    // The tag is captured by value because the handler outlives this call. A null self logs -1, as
    // in "step:-1".
    return On(type, subtype, [tag](CInstance* self, VXObjectBase*) {
        g_TestEvents.log.push_back(tag + ":" + std::to_string(self ? self->id : -1));
    });
}

lxdata::ObjectDesc ObjectNamed(const char* name, std::vector<lxdata::ObjectEventDesc> events, int32_t parent)
{
    lxdata::ObjectDesc object;
    object.name = name;
    object.parent = parent;
    object.events = std::move(events);
    return object;
}

lxdata::RoomInstanceDesc Placed(int32_t object, int32_t id, int32_t x, int32_t y)
{
    lxdata::RoomInstanceDesc instance;
    instance.object = object;
    instance.id = id;
    instance.x = x;
    instance.y = y;
    return instance;
}

void InstancesTest::SetUp()
{
    // Rebuilding the object in place drops the last test's handlers and log and starts the rows at
    // 0 again. Events must therefore be made after SetUp, in the test itself.
    g_TestEvents.~TestEvents();
    new (&g_TestEvents) TestEvents();
    GameData_SetExitFunction(ThrowInsteadOfExitInstances);
    g_PendingRoom = PENDING_ROOM_NONE;
}

void InstancesTest::TearDown()
{
    // A test may leave stress mode on, so it is switched off before the game is freed. The
    // throwing exit function stays in place until EndGame is done.
    GC_SetStressMode(GC_STRESS_OFF);
    EndGame();
    GameData_SetExitFunction(nullptr);
}

// The rooms go before the objects their instances point to: the engine
// loads its game once, and its loader frees the objects first.
void InstancesTest::EndGame()
{
    // A room change the ended game asked for must not carry over into the next Start.
    g_PendingRoom = PENDING_ROOM_NONE;
    Room_FreeAll();
    Sequence_FreeAll();
    Object_FreeAll();
    Object_FreeEventLists();
    InstanceLists_Free();
    Event_NestingDepth = 0;
    ResetLoaderState();
    // The image goes last, after everything that was loaded from it.
    image.reset();
}

void InstancesTest::Start(std::vector<std::optional<lxdata::ObjectDesc>> objects,
                          std::vector<std::optional<lxdata::RoomDesc>> rooms, int32_t majorVersion,
                          const std::vector<std::optional<lxdata::TimeLineDesc>>& timeLines)
{
    // A current room means that an earlier Start of this test got as far as its first room.
    if (Room_Current)
        EndGame();
    lxdata::GameHeaderDesc header;
    header.majorVersion = majorVersion;
    header.lastInstanceId = 100100;
    header.featureFlags = featureFlags;
    header.roomOrder.clear();
    // The order is the rooms' own order, so position 0 and room index 0 are the same room for
    // Run_StartRoom.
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
    FillTestRows(rows);
    // This comes after FillTestRows, which would overwrite the scripts' rows: script 0 takes row
    // 63, script 1 row 62.
    for (size_t i = 0; i < startScripts.size(); ++i)
        rows[ScriptRow(i)] = LinkCode{"lxl_Script_test", reinterpret_cast<void (*)()>(startScripts[i].function),
                                      nullptr};
    link->codeCount = kTestRows;
    link->code = rows;
    // The globals are named before the image loads, so that they take their variable ids first.
    NameGlobals(link);
    g_pGameLink = link;
    image = std::make_unique<LoadedImage>(file.Build());
    // A failed ASSERT returns from Start only, and the test body goes on without a started room
    // unless it checks for a fatal failure.
    ASSERT_TRUE(LoadImage(*image));
    // Scripts take their compiled functions as the game is prepared.
    if (!startScripts.empty()) {
        ASSERT_TRUE(Script_Prepare(nullptr, 0, g_pGlobalObject));
    }
    // And the sequences their event methods.
    if (!startSequences.empty()) {
        ASSERT_TRUE(Sequence_BindEventFunctions());
    }
    // The lists are built from the loaded objects and have to be there before the room start runs
    // the first events.
    Object_CreateEventLists();
    Run_StartRoom(0, true);
}

lxdata::RoomDesc InstancesTest::RoomWith(std::vector<lxdata::RoomInstanceDesc> instances, bool persistent)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.persistent = persistent;
    room.instances = std::move(instances);
    return room;
}

std::vector<int32_t> InstancesTest::ActiveIds()
{
    // Needs a started game, since the current room is read without a check.
    std::vector<int32_t> ids;
    for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
        ids.push_back(i->id);
    return ids;
}

std::vector<int32_t> InstancesTest::InactiveIds()
{
    std::vector<int32_t> ids;
    for (CInstance* i = Room_Current->inactiveHead; i; i = i->nextInstance)
        ids.push_back(i->id);
    return ids;
}

std::vector<int32_t> InstancesTest::ObjectIds(int32_t objectIndex)
{
    std::vector<int32_t> ids;
    // The object must exist. The ids come in the order of the object's own list, which need not be
    // that of the room.
    for (ObjectInstanceNode* n = Object_Find(objectIndex)->allInstances.head; n; n = n->next)
        ids.push_back(n->instance->id);
    return ids;
}

void InstancesTest::NameGlobals(GameLinkRecord* link)
{
    // Both vectors get their full size before addresses are taken, as growing them would move the
    // variables. The names point into startGlobals, so it must stay unchanged while the game is
    // loaded.
    globalVariables.resize(startGlobals.size());
    // The extra slot keeps a null after the last variable: two globals give three entries, while
    // ownVariableCount stays 2.
    globalList.assign(startGlobals.size() + 1, nullptr);
    for (size_t i = 0; i < startGlobals.size(); ++i) {
        globalVariables[i] = LinkVariable{startGlobals[i].c_str(), -1};
        globalList[i] = &globalVariables[i];
    }
    link->ownVariableCount = int32_t(startGlobals.size());
    link->variables = globalList.data();
}

std::vector<lxdata::ScriptDesc> InstancesTest::ScriptRecords() const
{
    std::vector<lxdata::ScriptDesc> records;
    // Each record names the same row that Start fills with the script's function, so both must go
    // through ScriptRow.
    for (size_t i = 0; i < startScripts.size(); ++i)
        records.push_back({startScripts[i].name, ScriptRow(i), startScripts[i].constructor});
    return records;
}
