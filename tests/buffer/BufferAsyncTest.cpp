// Asynchronous saves and loads: the files land in a folder of the save area
// named after the group, the result reaches instances as event 72 through
// async_load, and a load never writes into a buffer other than its own.
#include <thread>

#include "Files/IO/Files/FileSandbox.h"
#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;

// A save and then a load of the same file, each followed from the call to the listener's event.
// The log shows the request's id, then 1 for success or 0 for failure, then a third value that is
// 0 here.
TEST_F(BufferTest, ASaveReachesAnInstanceAsEvent72AndItsMapIsGoneAfterwards)
{
    StartWithListener();
    const double buffer = NewBuffer(4);
    // Stored with the lowest byte first, 0x64636261 becomes the bytes 61 62 63 64, which read as
    // "abcd".
    Call("buffer_write", {Real(buffer), Real(BUFFER_S32), Real(0x64636261)});
    const double id = Number(Call("buffer_save_async", {Real(buffer), Str("four.bin"), Real(0), Real(4)}));
    ASSERT_GE(id, 0);
    // Changes the buffer between the request and its handling. Had the save kept a reference to
    // the live data, the file would begin with z.
    Call("buffer_poke", {Real(buffer), Real(0), Real(BUFFER_U8), Real('z')});
    HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{std::to_string(int(id)) + "/1/0"}));
    EXPECT_EQ(ReadFile(save / "default" / "four.bin"), "abcd") << "the bytes as they were when the save was asked for";
    ASSERT_EQ(seenMaps.size(), 1u);
    // The map exists only while the event runs. Afterwards it is destroyed, async_load is back to
    // -1 and the request has left the list.
    EXPECT_EQ(DsMap_Get(seenMaps[0]), nullptr);
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_EQ(g_pHttpRequests, nullptr);

    // The target starts with no bytes at all, so the load has to grow it. A size of -1 asks for
    // the whole file.
    const double target = NewBuffer(0);
    const double loadId = Number(Call("buffer_load_async", {Real(target), Str("four.bin"), Real(0), Real(-1)}));
    EXPECT_EQ(loadId, id + 1);
    HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log.back(), std::to_string(int(loadId)) + "/1/0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(int32_t(target))->data), 4), "abcd");
    // The comparison is of the whole text, so it also shows that the save wrote nothing to the
    // error console.
    EXPECT_EQ(consoles.error.Text(), "LOAD: numFiles 1, numBundleFiles 0\n");
}

// A pending load holds a count on its buffer, and buffer_delete refuses with an error while that
// count is above zero.
TEST_F(BufferTest, ABufferWithAPendingLoadCannotBeDeletedUntilItsEventRan)
{
    StartWithListener();
    WriteFile(save / "default" / "x.bin", "xy");
    const double buffer = NewBuffer(2, BUFFER_FIXED);
    Call("buffer_load_async", {Real(buffer), Str("x.bin"), Real(0), Real(-1)});
    Call("buffer_delete", {Real(buffer)});
    EXPECT_EQ(errors.Last(), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_Get(int32_t(buffer)), nullptr);
    // The event itself may delete it: the count was given back before it ran.
    onEvent = [buffer] { Call("buffer_delete", {Real(buffer)}); };
    HandleAsyncEvents();
    EXPECT_EQ(Buffer_Get(int32_t(buffer)), nullptr);
}

TEST_F(BufferTest, ALoadForAFreedBufferNeverWritesIntoTheBufferThatTookItsSlot)
{
    StartWithListener();
    WriteFile(save / "default" / "x.bin", "xyz");
    const double first = NewBuffer(3, BUFFER_FIXED);
    Call("buffer_load_async", {Real(first), Str("x.bin"), Real(0), Real(-1)});
    // Frees the slot while the load is still pending, which makes the next buffer of this test
    // take the same index.
    Buffer_Free(int32_t(first));  // engine code does not look at the count
    const double second = NewBuffer(3, BUFFER_FIXED);
    ASSERT_EQ(second, first);
    HandleAsyncEvents();
    const IBuffer* reused = Buffer_Get(int32_t(second));
    // The new buffer must still have its three zero bytes and not "xyz". Matching by index alone
    // would not tell the two buffers apart.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reused->data), 3), std::string(3, '\0'));
    // The finished load gives back a count that belonged to the old buffer. It must leave the new
    // one at 0 and report the missing buffer instead.
    EXPECT_EQ(reused->refCount, 0);
    EXPECT_EQ(consoles.error.Text().find(
                  "Attempting to dec buffer ref count on buffer that doesn't exist index: 0\n") != std::string::npos,
              true);
}

// The calls build on one another: the state of the group left by one step is what the next step
// checks.
TEST_F(BufferTest, GroupsCollectTheirFilesAndRefuseMisuse)
{
    StartWithListener();
    const double buffer = NewBuffer(2);
    Call("buffer_async_group_end");
    EXPECT_EQ(errors.Last(), "no matching buffer_group_begin");
    Call("buffer_async_group_begin", {Str("bad name")});
    EXPECT_EQ(errors.Last(), "Group name should not contain whitespace or slash characters.");
    Call("buffer_async_group_begin", {Str("slot1")});
    // Ending an empty group fails but leaves it open, which is why the next begin is refused and
    // the loads below still belong to slot1.
    EXPECT_EQ(Number(Call("buffer_async_group_end")), -1);
    EXPECT_EQ(errors.Last(), "no content in group to save");
    Call("buffer_async_group_begin", {Str("slot2")});
    EXPECT_EQ(errors.Last(), "only one buffer group at a time");

    // Inside a group the single calls return -1 even when accepted, as the request gets its id
    // only from buffer_async_group_end.
    EXPECT_EQ(Number(Call("buffer_load_async", {Real(buffer), Str("a.bin"), Real(0), Real(-1)})), -1);
    EXPECT_EQ(Number(Call("buffer_save_async", {Real(buffer), Str("b.bin"), Real(0), Real(2)})), -1);
    EXPECT_EQ(errors.Last(), "mixing async save and loads in the same group");
    // The load was accepted and holds one count; the refused save added none.
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 1);
    const double id = Number(Call("buffer_async_group_end"));
    ASSERT_GE(id, 0);
    HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{std::to_string(int(id)) + "/0/0"}))
        << "a file found nowhere fails the request";
    // The count is given back even though the load failed, so the buffer can be deleted again.
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 0);

    Call("buffer_async_group_begin", {Str("slot1")});
    Call("buffer_save_async", {Real(buffer), Str("a.bin"), Real(0), Real(2)});
    // The buffer has 2 bytes, so from offset 1 only one of the 99 requested is left to save.
    Call("buffer_save_async", {Real(buffer), Str("b.bin"), Real(1), Real(99)});
    Call("buffer_async_group_end");
    HandleAsyncEvents();
    EXPECT_TRUE(fs::exists(save / "slot1" / "a.bin"));
    EXPECT_EQ(fs::file_size(save / "slot1" / "b.bin"), 1u) << "the range is cut to the buffer";
}

// The mixture is noticed only when the group ends. The whole group is then dropped: both counts on
// the buffer are given back and no request is queued.
TEST_F(BufferTest, ALoadGroupMayNotMixProgramFilesWithSavedOnes)
{
    StartWithListener();
    WriteFile(program / "bundled.bin", "b");
    const double buffer = NewBuffer(2);
    Call("buffer_async_group_begin", {Str("g")});
    // This file exists nowhere, and a name not found among the program's files counts as save
    // data.
    Call("buffer_load_async", {Real(buffer), Str("saved.bin"), Real(0), Real(-1)});
    Call("buffer_load_async", {Real(buffer), Str("bundled.bin"), Real(0), Real(-1)});
    EXPECT_EQ(Number(Call("buffer_async_group_end")), -1);
    EXPECT_EQ(errors.Last(), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 0);
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

// An accepted location is added to the folders the write sandbox allows, so the list is checked
// after each call to see whether it grew.
TEST_F(BufferTest, TheTemporaryLocationOpensOnlyTheSaveAreaOrTheTemporaryFolder)
{
    StartWithListener();
    const fs::path inside = save / "scratch";
    const fs::path elsewhere = root / "elsewhere";
    Call("buffer_async_group_option", {Str("temprloc"), Str(elsewhere.c_str())});
    EXPECT_FALSE(FileSandbox_IsUnderListedDir(&g_FileSandboxWrite, (elsewhere / "f").c_str()));
    EXPECT_NE(consoles.error.Text().find("refused"), std::string::npos);
    // This path begins with the save folder's own path but climbs out of it through "..", so it
    // has to be resolved before it is compared.
    const std::string sneaky = (save / ".." / ".." / "elsewhere").string();
    Call("buffer_async_group_option", {Str("temprloc"), Str(sneaky.c_str())});
    EXPECT_FALSE(FileSandbox_IsUnderListedDir(&g_FileSandboxWrite, (elsewhere / "f").c_str()));
    EXPECT_EQ(Number(Call("buffer_async_group_option", {Str("temprloc"), Str(inside.c_str())})), 0);
    EXPECT_TRUE(FileSandbox_IsUnderListedDir(&g_FileSandboxWrite, (inside / "f").c_str()));

    EXPECT_EQ(Number(Call("buffer_async_group_option", {Str("subtitle"), Str("s")})), 1);
    EXPECT_EQ(Number(Call("buffer_async_group_option", {Str("accountindex"), Real(2)})), 0);
    // An option with an unknown name is reported on the error console rather than as a script
    // error.
    Call("buffer_async_group_option", {Str("colour"), Real(1)});
    EXPECT_NE(consoles.error.Text().find("unknown option colour passed to F_BUFFER_Async_Group_Option\n"),
              std::string::npos);
}

TEST_F(BufferTest, PostedEventsRunInOrderAndFreeTheirMapAndBuffer)
{
    // The lambda becomes a plain event function and can capture nothing, so it logs to a global.
    // It reads n through async_load, which shows that each event saw its own map.
    lxdata::ObjectDesc listener = ObjectNamed("listener", {On(EVENT_OTHER, 68, [](CInstance*, VXObjectBase*) {
                                                  g_TestEvents.log.push_back(
                                                      "n" + std::to_string(int(MapNumber(g_AsyncLoad, "n"))));
                                              })});
    Start({listener}, {RoomWith({Placed(0, 100001)})});
    const int32_t first = DsMap_CreateFromPairs(1, "n", 1.0, static_cast<const char*>(nullptr));
    const int32_t second = DsMap_CreateFromPairs(1, "n", 2.0, static_cast<const char*>(nullptr));
    const int32_t buffer = int32_t(NewBuffer(4));
    HTTP_REQ_CONTEXT* record = Async_PostMapEvent(first, 68);
    Async_PostMapBufferEvent(second, buffer, 68);
    // A posted record has no work to wait for: it is finished from the start, and the next round
    // of event handling delivers it.
    EXPECT_EQ(record->status, ASYNC_STATUS_FINISHED);
    HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(DsMap_Get(first), nullptr);
    EXPECT_EQ(DsMap_Get(second), nullptr);
    // Posting handed the maps and the buffer over to the records, so they are freed after their
    // events and the caller must not free them.
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

// With -1 for the map a record carries none, which is enough to look at the fields that posting
// fills in.
TEST_F(BufferTest, RecordsTakeIdsInTurnAndPostedOnesCarryNoHeaderMap)
{
    HTTP_REQ_CONTEXT* first = Async_PostMapEvent(-1, 0);
    HTTP_REQ_CONTEXT* second = Async_PostMapEvent(-1, 0);
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(first->httpStatus, 200);
    EXPECT_EQ(first->contentLength, -1);
    EXPECT_EQ(first->headerMap, -1);
    // No events are handled in this test, so the two records are still listed and have to be freed
    // here.
    Async_FreeAll();
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

// Game end may free the list while another thread posts: a record is never
// seen, and so never freed, before it is whole (the thread checker and the
// address checker both watch this one).
TEST_F(BufferTest, EventsPostedFromAnotherThreadAreWholeWhenGameEndFreesTheList)
{
    std::thread poster([] {
        for (int i = 0; i < 500; ++i)
            Async_PostMapEvent(-1, 0);
    });
    // Runs alongside the poster, so that frees land between and during its posts.
    for (int i = 0; i < 500; ++i)
        Async_FreeAll();
    poster.join();
    // The poster may outlast the loop above and leave records behind. Only after the join can a
    // last call empty the list for good.
    Async_FreeAll();
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

}  // namespace
