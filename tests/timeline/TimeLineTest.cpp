// Time lines: moments read from TMLN with events that are functions of the
// test link table, the moment lookups and changes, the table with its names,
// and corrupt records that end the load.
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Files/Object/Object.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "Platform/MemoryManager.h"
#include "tests/support/BytecodeTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// In decimal this is 2147483632, the number the expected messages below carry. It is the largest
// kind of offset that still stays positive as a signed 32-bit value.
constexpr uint32_t kOutsideOffset = 0x7FFFFFF0u;

// A moment whose event is the handler.
TimeLineMomentDesc At(int32_t time, EventHandler handler)
{
    // The descriptor carries the row number, not the handler, so the handler has to be stored in
    // the same row. Rows are handed out in call order and are not reused here.
    const int32_t row = g_TestEvents.used++;
    g_TestEvents.handlers[row] = std::move(handler);
    return {time, row};
}

TimeLineMomentDesc Logging(int32_t time, std::string tag)
{
    // The tag is captured by value because the handler runs long after this call has returned. A
    // run without an instance logs id -1.
    return At(time, [tag](CInstance* self, VXObjectBase*) {
        g_TestEvents.log.push_back(tag + ":" + std::to_string(self ? self->id : -1));
    });
}

TimeLineDesc TimeLineNamed(const char* name, std::vector<TimeLineMomentDesc> moments = {})
{
    TimeLineDesc timeLine;
    timeLine.name = name;
    timeLine.moments = std::move(moments);
    return timeLine;
}

// Reads back in index order without sorting or dropping duplicates, so the copy that ClearMoment
// leaves in the last slot shows up in the result.
std::vector<int32_t> Times(const CTimeLine& timeLine)
{
    std::vector<int32_t> times;
    for (int32_t i = 0; i < timeLine.GetMomentCount(); ++i)
        times.push_back(timeLine.GetMomentTime(i));
    return times;
}

// The scripts of the moments; -1 for no event, -2 for an event record.
std::vector<int32_t> Scripts(const CTimeLine& timeLine)
{
    std::vector<int32_t> scripts;
    for (int32_t i = 0; i < timeLine.GetMomentCount(); ++i) {
        const TimeLineMoment entry = timeLine.GetMomentEvent(i);
        // An entry is a single word: zero, a script, or the address of a CEvent, which RunMoment
        // casts back. Zero is sorted out before the script test so that it gets its own mark.
        scripts.push_back(entry == 0 ? -1 : TimeLineMoment_IsScript(entry) ? TimeLineMoment_Script(entry) : -2);
    }
    return scripts;
}

// Moments added by script at these times, script = time + 1000.
void AddScripts(CTimeLine& timeLine, std::vector<int32_t> times)
{
    // Moments go in one at a time in the order given, so an unsorted list exercises the insertion.
    // Time -3 gets script 997.
    for (int32_t time : times)
        timeLine.AddMoment(time, time + 1000);
}

// Starts a game whose first room holds one instance, 100001, of the object "runner". Moments run
// against that instance, which is why the expected log entries end in its id.
class TimeLineTest : public InstancesTest {
protected:
    // An entry without a value leaves an empty slot, so the positions in this list are the time
    // line indexes the tests use.
    void StartWith(const std::vector<std::optional<TimeLineDesc>>& timeLines)
    {
        Start({ObjectNamed("runner")}, {RoomWith({Placed(0, 100001)})}, 2, timeLines);
    }

    // Runs a moment's event record as the runner's frame does.
    static void RunMoment(const CTimeLine& timeLine, int32_t i)
    {
        const TimeLineMoment entry = timeLine.GetMomentEvent(i);
        // A failed ASSERT returns from this helper only, and the calling test goes on; the log
        // comparison after the call then fails as well.
        ASSERT_NE(entry, 0u);
        ASSERT_FALSE(TimeLineMoment_IsScript(entry));
        CInstance* self = Instance_FindById(100001);
        Event_ExecuteCode(reinterpret_cast<const CEvent*>(entry), self, self);
    }
};

TEST_F(TimeLineTest, LoadsTheMomentsInFileOrderWithTheirEventsNamesAndEmptySlots)
{
    // Its name is never set, so slot 3 holds a real time line whose name reads the same as that of
    // a missing one.
    TimeLineDesc nameless;
    nameless.moments = {{7, std::nullopt}};
    StartWith({TimeLineNamed("tl_walk", {Logging(0, "start"), Logging(5, "step"), {30, std::nullopt}}), std::nullopt,
               TimeLineNamed("tl_empty"), nameless});

    ASSERT_EQ(TimeLine_Count(), 4);
    const CTimeLine* walk = TimeLine_Get(0);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->self, walk);
    EXPECT_EQ(Times(*walk), (std::vector<int32_t>{0, 5, 30}));
    // A moment without an event entry has no event.
    EXPECT_EQ(Scripts(*walk), (std::vector<int32_t>{-2, -2, -1}));
    // The events were read before OBJT and outlive its event store being renewed.
    RunMoment(*walk, 1);
    // Moment 1 runs before moment 0, so the log order shows that each entry reaches its own
    // handler and not just the next one in the table.
    RunMoment(*walk, 0);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"step:100001", "start:100001"}));

    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(TimeLine_Get(1), nullptr);
    EXPECT_EQ(TimeLine_Get(4), nullptr);
    EXPECT_EQ(TimeLine_Get(-1), nullptr);
    EXPECT_EQ(TimeLine_Get(2)->GetMomentCount(), 0);
    EXPECT_EQ(TimeLine_Get(3)->GetMomentCount(), 1);

    // An empty slot (1), a nameless time line (3) and indexes out of range (4 and -1) all give the
    // same placeholder, so a name alone does not tell whether a time line exists.
    const std::pair<int32_t, const char*> names[] = {{0, "tl_walk"},     {1, "<undefined>"}, {2, "tl_empty"},
                                                     {3, "<undefined>"}, {4, "<undefined>"}, {-1, "<undefined>"}};
    for (const auto& [index, name] : names)
        EXPECT_STREQ(TimeLine_GetName(index), name) << index;
    EXPECT_EQ(TimeLine_Find("tl_empty"), 2);
    EXPECT_EQ(TimeLine_Find("TL_EMPTY"), -1);
    // The placeholder is not a name that can be looked up, although slots 1 and 3 report it.
    EXPECT_EQ(TimeLine_Find("<undefined>"), -1);
    EXPECT_EQ(TimeLine_Find(nullptr), -1);
}

TEST(TimeLineMoments, LookupsFindTheFirstMomentFromAndTheLastUpToATime)
{
    CTimeLine empty;
    // With no moments the forward lookup gives the count, here 0, while the backward lookup gives
    // -1. Callers have to compare with the count in one direction and with zero in the other.
    EXPECT_EQ(empty.FirstMomentFrom(3.0), 0);
    EXPECT_EQ(empty.LastMomentUpTo(3.0), -1);
    EXPECT_EQ(empty.FindMoment(0), -1);
    EXPECT_EQ(empty.GetMomentEvent(0), 0u);
    EXPECT_EQ(empty.GetMomentTime(0), 0);

    CTimeLine timeLine;
    AddScripts(timeLine, {5, 10, 20});
    struct Case {
        double x;
        int32_t first;
        int32_t last;
    };
    // The forward lookup takes the first time >= x, the backward one the last time <= x. At 5.5
    // that is index 1 (time 10) and index 0 (time 5); at 10.0 both give 1. Past the last time the
    // forward result is 3, the count. 4.99 shows that x is compared as a fraction: rounded to 5 it
    // would give 0 for the backward lookup.
    const Case cases[] = {{-1.0, 0, -1}, {4.0, 0, -1}, {4.99, 0, -1}, {5.0, 0, 0},  {5.5, 1, 0}, {10.0, 1, 1},
                          {19.99, 2, 1}, {20.0, 2, 2}, {20.5, 3, 2},  {25.0, 3, 2}, {1e9, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(timeLine.FirstMomentFrom(c.x), c.first) << c.x;
        EXPECT_EQ(timeLine.LastMomentUpTo(c.x), c.last) << c.x;
    }
    EXPECT_EQ(timeLine.FindMoment(10), 1);
    EXPECT_EQ(timeLine.FindMoment(11), -1);
    // Zero is also a valid moment time, so this result does not mark a bad index; only a check
    // against the count does.
    EXPECT_EQ(timeLine.GetMomentTime(-1), 0);
    EXPECT_EQ(timeLine.GetMomentTime(3), 0);
    EXPECT_EQ(timeLine.GetMomentEvent(3), 0u);
}

TEST(TimeLineMoments, AddedMomentsGoInTimeOrderAndAnExistingTimeOnlyChangesItsScript)
{
    CTimeLine timeLine;
    AddScripts(timeLine, {10, 5, 20, -3, 15});
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{-3, 5, 10, 15, 20}));
    EXPECT_EQ(Scripts(timeLine), (std::vector<int32_t>{997, 1005, 1010, 1015, 1020}));

    timeLine.AddMoment(10, 7);  // a moment at 10 exists
    EXPECT_EQ(timeLine.GetMomentCount(), 5);
    // AddMoment leaves the script of an existing time alone: 1010 stays and 7 is dropped.
    // SetMomentScript, next, is the call that replaces it.
    EXPECT_EQ(TimeLineMoment_Script(timeLine.GetMomentEvent(2)), 1010);

    timeLine.SetMomentScript(10, 7);
    timeLine.SetMomentScript(11, 8);  // no moment at 11
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{-3, 5, 10, 15, 20}));
    EXPECT_EQ(Scripts(timeLine), (std::vector<int32_t>{997, 1005, 7, 1015, 1020}));

    timeLine.Clear();
    EXPECT_EQ(timeLine.GetMomentCount(), 0);
    AddScripts(timeLine, {1});
    EXPECT_EQ(Times(timeLine), std::vector<int32_t>{1});
}

TEST(TimeLineMoments, ClearingAMomentMovesTheLaterOnesDownAndTheLastKeepsItsTimeWithNoEvent)
{
    CTimeLine timeLine;
    timeLine.ClearMoment(5);  // no moments
    EXPECT_EQ(timeLine.GetMomentCount(), 0);

    AddScripts(timeLine, {5, 10, 20});
    // These times lie between two moments, after the last and before the first; a nearest match in
    // any direction would remove something.
    for (int32_t time : {7, 25, 4})  // no moment with exactly that time
        timeLine.ClearMoment(time);
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{5, 10, 20}));

    // Index 1 is removed and 20 moves down into it. The last slot keeps its time 20 but loses its
    // event, and the count stays 3, so clearing a moment never shortens the list.
    timeLine.ClearMoment(10);
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{5, 20, 20}));
    EXPECT_EQ(Scripts(timeLine), (std::vector<int32_t>{1005, 1020, -1}));
    EXPECT_EQ(timeLine.GetMomentCount(), 3);

    // The lookups still see ascending times; a new moment goes past the copy.
    EXPECT_EQ(timeLine.FindMoment(20), 1);
    timeLine.AddMoment(30, 3);
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{5, 20, 20, 30}));
    // The first moment at 20 goes. The copy without an event moves to index 1 and 30 to index 2,
    // and the last slot keeps 30 with no event.
    timeLine.ClearMoment(20);
    EXPECT_EQ(Times(timeLine), (std::vector<int32_t>{5, 20, 30, 30}));
    EXPECT_EQ(Scripts(timeLine), (std::vector<int32_t>{1005, -1, 3, -1}));
}

TEST_F(TimeLineTest, ReplacedAndClearedLoadedEventsAreReleasedOnce)
{
    StartWith({TimeLineNamed("tl", {Logging(1, "a"), Logging(2, "b"), Logging(3, "c"), Logging(4, "d")})});
    CTimeLine* timeLine = TimeLine_Get(0);
    // Index 1 held the loaded event "b"; the script takes its place, so that event has to be
    // released here and not again with the time line.
    timeLine->SetMomentScript(2, 9);
    timeLine->ClearMoment(1);
    EXPECT_EQ(Times(*timeLine), (std::vector<int32_t>{2, 3, 4, 4}));
    EXPECT_EQ(Scripts(*timeLine), (std::vector<int32_t>{9, -2, -2, -1}));
    // Index 2 was "c" before the clear. Logging "d" shows that the events moved down along with
    // their times.
    RunMoment(*timeLine, 2);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"d:100001"});
    // The rest go with the time line; the sanitizer build sees a double or missed release.
    EXPECT_TRUE(TimeLine_Delete(0));
}

TEST_F(TimeLineTest, DeleteMovesTheLaterTimeLinesDownAndAddedOnesAreNamedByIndex)
{
    StartWith({TimeLineNamed("a"), TimeLineNamed("b"), TimeLineNamed("c", {{5, std::nullopt}})});
    // The pointer is kept across the delete: the index of a time line changes, its object does not
    // move.
    const CTimeLine* c = TimeLine_Get(2);

    EXPECT_TRUE(TimeLine_Delete(1));
    // The count stays 3 after a delete. The later slots move down and the last one is left empty.
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_Get(1), c);
    EXPECT_STREQ(TimeLine_GetName(1), "c");
    EXPECT_EQ(TimeLine_Find("c"), 1);
    EXPECT_EQ(TimeLine_Find("b"), -1);
    EXPECT_FALSE(TimeLine_Exists(2));
    EXPECT_STREQ(TimeLine_GetName(2), "<undefined>");
    // Slot 2 is the one just vacated, 3 is past the end and -1 is before the start; each is
    // refused without a change.
    for (int32_t index : {2, 3, -1})
        EXPECT_FALSE(TimeLine_Delete(index)) << index;

    // A new time line goes at the end, even though slot 2 is free, and its name is built from the
    // index it gets.
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
    EXPECT_EQ(TimeLine_Find("__newtimeline3"), 3);
    EXPECT_EQ(TimeLine_Get(3)->GetMomentCount(), 0);
    EXPECT_EQ(TimeLine_Add(), 4);
    // The added name moves down with its time line, and is freed with it.
    EXPECT_TRUE(TimeLine_Delete(0));
    // Slots now hold c, nothing, the two added ones and nothing. The names keep the numbers they
    // were made with, so "__newtimeline4" is found at index 3.
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    EXPECT_EQ(TimeLine_Find("__newtimeline4"), 3);
    EXPECT_TRUE(TimeLine_Delete(2));
    EXPECT_EQ(TimeLine_Count(), 5);

    TimeLine_Free();
    EXPECT_EQ(TimeLine_Count(), 0);
    EXPECT_EQ(TimeLine_Get(0), nullptr);
    EXPECT_STREQ(TimeLine_GetName(0), "<undefined>");
    // Unlike single deletes, TimeLine_Free takes the count back to 0, so numbering starts over.
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
}

// () -> logs "a0", as a moment's bytecode does.
void F_TestLogFirstMoment(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_TestEvents.log.push_back("a0");
}

// The moment's event runs this bytecode in place of its compiled code.
void UseBytecode(const CTimeLine& timeLine, int32_t moment, const std::string& text)
{
    // The assembled words die with this function, so the code gets a heap copy. Setting ownsCode
    // passes that copy to the VMBuffer, which is why it comes from LX_ALLOC and is not freed here.
    const std::vector<uint32_t> words = Assemble(text);
    const size_t bytes = 4 * words.size();
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(copy, words.data(), bytes);
    CCode* code = reinterpret_cast<const CEvent*>(timeLine.GetMomentEvent(moment))->code;
    code->compiled = nullptr;
    code->bytecode = new VMBuffer(copy, int32_t(bytes), 0, 0);
    code->bytecode->ownsCode = true;
}

// A step runs the moments by time: one that clears itself leaves the later
// ones to run as they would have, one that clears or deletes its time line
// ends the walk, and the code that goes with it runs to its end.
TEST_F(TimeLineTest, AMomentThatClearsItselfOrItsTimeLineLeavesTheRestOfTheStepAsItIs)
{
    int32_t id;
    if (!Function_Find("test_log_first_moment", &id))
        Function_Add("test_log_first_moment", F_TestLogFirstMoment, 0, false);
    // The logs tell the cases apart: after timeline_moment_clear, "a1" and "a2" slide down one
    // index and must still run, while clearing or deleting the whole time line leaves only "a0".
    const struct {
        const char* call;  // on time line 0, the arguments pushed before it
        std::vector<std::string> log;
    } cases[] = {
        {"push.d 0\nconv.d.v\npush.d 0\nconv.d.v\ncall timeline_moment_clear 2", {"a0", "a1:100001", "a2:100001"}},
        {"push.d 0\nconv.d.v\ncall timeline_clear 1", {"a0"}},
        {"push.d 0\nconv.d.v\ncall timeline_delete 1", {"a0"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.call);
        StartWith({TimeLineNamed("tl", {Logging(0, "unused"), Logging(1, "a1"), Logging(2, "a2")})});
        // After the call the bytecode still adds 1 and 2, drops the sum and returns 0. It thus
        // keeps reading its own instructions after the moment that held them is gone. The tag
        // "unused" never reaches the log because the bytecode replaces that handler.
        UseBytecode(*TimeLine_Get(0), 0,
                    std::string("call test_log_first_moment 0\npopz.v\n") + row.call +
                        "\npopz.v\npush.d 1\nconv.d.v\npush.d 2\nconv.d.v\nadd.v.v\npopz.v\npush.d 0\nconv.d.v\nret.v");
        CInstance* instance = Instance_FindById(100001);
        instance->SetTimelineIndex(0);
        // At speed 3 a single HandleTimelines call reaches the times 0, 1 and 2, so the whole walk
        // happens inside one step.
        instance->SetTimelineSpeed(3.0f);
        instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING;
        g_TestEvents.log.clear();
        HandleTimelines();
        EXPECT_EQ(g_TestEvents.log, row.log);
        // Each row gets a fresh fixture by hand. The loop ends on SetUp so that GoogleTest's own
        // TearDown finds a state to take down.
        TearDown();
        SetUp();
    }
}

// A name in the game data is never freed, even when the bytes before it look
// like a block of the memory manager's heap.
TEST_F(TimeLineTest, ANameInTheGameDataIsNeverFreed)
{
    ChunkBody body;
    // One record, then a zero that holds the place of its offset. PatchHere fills in byte 4 once
    // the name is written and the record's position is known.
    body.U32(1).U32(0);
    body.U32(0xDEADC0DEu).U32(0xBAADB00Bu).Zeros(12);
    const uint32_t nameAt = body.Size();
    // Five bytes are the four letters and the terminator; the record after them has to start on a
    // multiple of 4.
    body.Bytes("fake\0", 5).Align(4);
    body.PatchHere(4, body.Size());
    body.Here(nameAt).S32(0);
    GameDataFile file = GameWith();
    file.Add("TMLN", std::move(body));
    image = std::make_unique<LoadedImage>(file.Build());
    ASSERT_TRUE(LoadImage(*image));
    EXPECT_STREQ(TimeLine_GetName(0), "fake");
    EXPECT_TRUE(TimeLine_Delete(0));
    TimeLine_FreeAll();
    EXPECT_EQ(TimeLine_Count(), 0);
}

// A patch gets the bytes of the whole file, the offset of the chunk's body and the offset of the
// second time line's record. The message is the part expected after "Corrupt game data ".
struct CorruptCase {
    const char* name;
    void (*patch)(std::vector<uint8_t>& bytes, uint32_t body, uint32_t record);
    const char* message;
};

void PatchWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// The body starts with the count at +0, then the record offsets: +4 for "first", +8 for "second".
// A record has its name at +0, its moment count at +4 and 8-byte moments from +8, so record + 8 +
// 8 + 4 is the event offset of the second moment. 0x10000000 moments need 2147483648 bytes, one
// more than a signed 32-bit size can hold.
const CorruptCase kCorruptCases[] = {
    {"CountPastTheChunk", [](auto& b, uint32_t body, uint32_t) { PatchWord(b, body, 1000); },
     "(TMLN): time line records: 1000 entries run past the end of the chunk"},
    {"RecordOutsideTheFile", [](auto& b, uint32_t body, uint32_t) { PatchWord(b, body + 8, kOutsideOffset); },
     "(TMLN): time line record at 2147483632 outside the file"},
    {"NameOutsideTheFile", [](auto& b, uint32_t, uint32_t record) { PatchWord(b, record, kOutsideOffset); },
     "(TMLN): time line name: text at 2147483632 does not end inside the file"},
    {"MomentsPastTheFile", [](auto& b, uint32_t, uint32_t record) { PatchWord(b, record + 4, 0x10000000u); },
     "(TMLN): time line moments outside the file"},
    {"NegativeMomentCount", [](auto& b, uint32_t, uint32_t record) { PatchWord(b, record + 4, uint32_t(-2)); },
     "(TMLN): time line moments: negative count -2"},
    {"EventEntryOutsideTheFile",
     [](auto& b, uint32_t, uint32_t record) { PatchWord(b, record + 8 + 8 + 4, kOutsideOffset); },
     "(TMLN): event entry at 2147483632 outside the file"},
};

class CorruptTimeLines : public TimeLineTest, public ::testing::WithParamInterface<CorruptCase> { };

TEST_P(CorruptTimeLines, EndTheLoadWithTheirMessageAndTheNextLoadStartsClean)
{
    GameDataFile file = GameWith();
    file.Add("TMLN", BuildTimeLines({TimeLineNamed("first"), TimeLineNamed("second", {{1, 0}, {2, 0}})}));
    std::vector<uint8_t> bytes = file.Build();
    // The 8 bytes skipped are the chunk's tag and length, which come before its body.
    const uint32_t body = FindChunk(bytes, "TMLN") + 8;
    // The damage goes into "second", or into the table before it, so in the later cases "first"
    // has been passed by the time the load ends.
    GetParam().patch(bytes, body, ReadWord(bytes, body + 8));
    image = std::make_unique<LoadedImage>(bytes);
    EXPECT_THROW(LoadImage(*image), std::runtime_error);
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + GetParam().message), std::string::npos)
        << consoles.error.Text();

    // What the corrupt chunk left is gone once the game data is released.
    ResetLoaderState();
    StartWith({TimeLineNamed("fresh", {Logging(3, "fresh")})});
    // One time line, not two or three, shows that neither "first" nor "second" was carried over
    // into the new load.
    EXPECT_EQ(TimeLine_Count(), 1);
    EXPECT_EQ(TimeLine_Find("fresh"), 0);
    RunMoment(*TimeLine_Get(0), 0);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"fresh:100001"});
}

// The case name becomes part of the test name, where GoogleTest allows only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Table, CorruptTimeLines, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
