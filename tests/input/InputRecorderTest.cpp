// The buffer recorder: a recording of the mouse and the keyboard saved
// compressed, loaded back with the random-number state, and replayed frame
// by frame until its end.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Files/Base/Random.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/InputRecorder.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

// Gives each test a temporary folder of its own, a captured debug console and a recorder that
// starts empty. Tests drive the global recorder through Frame(), which records a frame while a
// recording runs and plays one back while a replay runs. The usual order is StartRecording,
// frames, SaveRecording, LoadPlayback, StartPlayback, frames.
class InputRecorderTest : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        log.Install(g_pDebugConsole);
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_recorder_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer. The finished name is copied into m_dir.
        m_dir = mkdtemp(pattern.data());
        file = m_dir + "/input.rec";
        // Paths a file dialog would have allowed.
        FileSandbox_AddPath(&g_FileSandboxRead, m_dir.c_str(), true);
        FileSandbox_AddPath(&g_FileSandboxWrite, m_dir.c_str(), true);
    }
    void TearDown() override
    {
        // The limits and the recorder are global. They are put back here rather than in the tests,
        // so that a test that stops at a failed ASSERT does not pass its small limits or a running
        // replay on to the next one.
        g_BufferInflateLimit = m_inflateLimit;
        g_InputRecordingLimit = m_recordingLimit;
        g_InputRecorder.Reset();
        // A replay that ran to its end posted its system event.
        Async_FreeAll();
        std::filesystem::remove_all(m_dir);
        InputFixture::TearDown();
    }

    // Records frames in which the left button is clicked and 'K' tapped.
    void RecordClickAndKey(int32_t flags)
    {
        // Three frames are recorded: the first only moves the mouse to (12, 34), the second has
        // button 1 and 'K' going down, the third has both going up. The key is tapped whatever the
        // flags say, so a recording without the keyboard flag can be checked for leaving it out.
        g_InputRecorder.StartRecording(flags);
        window->InputMouseMove(12, 34);
        Frame();
        window->InputMouseButton(1, true, 12, 34);
        Key('K', true);
        Frame();
        window->InputMouseButton(1, false, 12, 34);
        Key('K', false);
        Frame();
        g_InputRecorder.SaveRecording(file.c_str());
    }

    // Collects what the recorder writes to the debug console. Many tests compare this text whole,
    // so an additional or missing message fails them too.
    TestConsole log;
    // The path of the test's main recording. Variants are made by adding a suffix, which keeps
    // them inside the folder the sandbox allows.
    std::string file;

private:
    std::string m_dir;
    // Bounds that tests make small.
    int64_t m_inflateLimit = g_BufferInflateLimit;
    // Both limits are read when the fixture is constructed, before a test body can lower them.
    int64_t m_recordingLimit = g_InputRecordingLimit;
};

TEST_F(InputRecorderTest, ARecordingReplaysTheMouseTheKeysAndTheRandomState)
{
    Random_SetSeed(1234);
    RandomState before;
    // The state is taken just before recording starts, because that is the state the recording
    // carries in its header.
    Random_SaveState(&before);
    RecordClickAndKey(INPUT_RECORD_MOUSE | INPUT_RECORD_KEYBOARD);
    ASSERT_TRUE(std::filesystem::exists(file)) << log.Text();
    EXPECT_EQ(g_InputRecorder.recordBuffer, nullptr);

    // Another seed moves the random state away, so the comparison below can only hold if
    // LoadPlayback put the recorded state back.
    Random_SetSeed(99);
    g_InputRecorder.LoadPlayback(file.c_str());
    RandomState after;
    Random_SaveState(&after);
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0) << "the replay draws the same numbers";
    EXPECT_NE(log.Text().find("Found input playback of 3 frames \n"), std::string::npos) << log.Text();
    g_InputRecorder.StartPlayback();

    // Replayed frames arrive one for each Frame() call, in the recorded order: the move first,
    // then the presses, then the releases.
    Frame();
    EXPECT_EQ(g_IOFrame.deviceX[0], 12);
    EXPECT_EQ(g_IOFrame.deviceY[0], 34);
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 0);
    Frame();
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 1);
    EXPECT_EQ(IO_KeyPressed('K'), 1);
    EXPECT_EQ(g_IOFrame.lastKey, 'K');
    Frame();
    EXPECT_EQ(IO_MouseButtonReleased(1, 0), 1);
    EXPECT_EQ(IO_KeyReleased('K'), 1);
    // Playing the last recorded frame does not end the replay. The end is noticed by the following
    // frame, which finds nothing left, so a recording of 3 frames takes 4 calls to stop.
    EXPECT_TRUE(g_InputRecorder.playing);
    Frame();
    EXPECT_FALSE(g_InputRecorder.playing);
    // One more frame after the end checks that the closing message is not written again.
    Frame();
    const std::string ending = "Ending playback as we have reached the end of the buffer";
    const size_t first = log.Text().find(ending);
    EXPECT_NE(first, std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find(ending, first + 1), std::string::npos) << "it ends once";
    EXPECT_NE(g_pHttpRequests, nullptr) << "the end of the playback is posted as a system event";
    Async_FreeAll();
}

TEST_F(InputRecorderTest, AMouseOnlyRecordingLeavesTheKeyboardToThePlayer)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    Frame();
    // The key is pressed live between two replayed frames. The next frame must show it together
    // with the recorded click, while the 'K' tapped during recording must not appear, as the file
    // holds no keyboard.
    Key('Q', true);
    Frame();
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 1);
    EXPECT_EQ(IO_KeyPressed('Q'), 1);
    EXPECT_EQ(IO_KeyPressed('K'), 0);
}

TEST_F(InputRecorderTest, RefusalsAndBadFilesAreReportedAndChangeNothing)
{
    // The calls up to PlaybackFrame give the log lines compared at the end, in the same order. The
    // first StartRecording and the first SaveRecording succeed and write nothing, while the second
    // of each is refused.
    g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE);
    g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE);
    g_InputRecorder.StartPlayback();
    EXPECT_TRUE(g_InputRecorder.recording);
    EXPECT_FALSE(g_InputRecorder.playing);
    // This save ends the recording and gives up its buffer, which is why the next RecordFrame and
    // SaveRecording find nothing to work on.
    g_InputRecorder.SaveRecording(file.c_str());
    g_InputRecorder.RecordFrame();
    g_InputRecorder.SaveRecording(file.c_str());

    // A compressed file whose first word is not the version.
    const int32_t words[] = {1234, 0, 0};
    // compress takes the room available in size and leaves the packed length there, so the file is
    // written with size and not with the vector's larger length.
    uLongf size = compressBound(sizeof(words));
    std::vector<Bytef> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(words), sizeof(words)), Z_OK);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.LoadPlayback((file + ".missing").c_str());
    g_InputRecorder.StartPlayback();
    g_InputRecorder.PlaybackFrame();

    EXPECT_EQ(log.Text(),
              "Input already recording, can't record\n"
              "Input already recording, can't playback\n"
              "Not recording, can't record frame\n"
              "Unable to find RecordBuffer, can't save recording\n"
              "Version mismatch in input playback 1234 to 20817 \n"
              "Unable to load file unable to playback input " +
                  file +
                  ".missing\n"
                  "Unable to find PlayBuffer, can't playback\n"
                  "Unable to find PlayBuffer, can't playback frame\n");
}

// A save that cannot be written (a folder that is a file, an empty name, a name too long)
// is reported and keeps the recording: a later save to a good name writes it
// whole.
TEST_F(InputRecorderTest, ASaveThatCannotBeWrittenKeepsTheRecordingForTheNext)
{
    // Failed saves are reported on the error console, which is captured apart from the debug
    // console in log.
    TestConsole errors(g_pErrorConsole);
    // A plain file takes the name that the path below uses as a folder, so opening that path fails
    // whatever rights the user running the test has.
    std::ofstream(file + ".blocker").put('x');
    const std::string underAFile = file + ".blocker/input.rec";
    g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE);
    window->InputMouseMove(5, 6);
    Frame();
    Frame();
    g_InputRecorder.SaveRecording(underAFile.c_str());
    EXPECT_NE(errors.Text().find("ERROR!!! :: Failed to save file: " + underAFile + "\n"), std::string::npos)
        << errors.Text();
    ASSERT_NE(g_InputRecorder.recordBuffer, nullptr);
    // A failed save still ends the recording and only the buffer stays. The RecordFrame that
    // follows must therefore add nothing, which the count of 2 frames at the end confirms.
    EXPECT_FALSE(g_InputRecorder.recording);
    g_InputRecorder.RecordFrame();

    errors.Clear();
    g_InputRecorder.SaveRecording("");
    EXPECT_EQ(errors.Text(), "ERROR!!! :: Failed to save file: the file name is empty\n");
    ASSERT_NE(g_InputRecorder.recordBuffer, nullptr);

    errors.Clear();
    // The 300 added characters take the file name past the 255 bytes that common file systems
    // allow for one name.
    const std::string tooLong = file + std::string(300, 'x');
    g_InputRecorder.SaveRecording(tooLong.c_str());
    EXPECT_NE(errors.Text().find("ERROR!!! :: Failed to save file: " + tooLong + "\n"), std::string::npos)
        << errors.Text();
    ASSERT_NE(g_InputRecorder.recordBuffer, nullptr);

    // Only the successful save releases the buffer. The three failed ones before it must have left
    // its contents as they were.
    g_InputRecorder.SaveRecording(file.c_str());
    ASSERT_TRUE(std::filesystem::exists(file)) << errors.Text() << log.Text();
    EXPECT_EQ(g_InputRecorder.recordBuffer, nullptr);
    g_InputRecorder.LoadPlayback(file.c_str());
    EXPECT_NE(log.Text().find("Found input playback of 2 frames \n"), std::string::npos) << log.Text();
}

TEST_F(InputRecorderTest, AMissingFileLeavesARunningReplayGoingOn)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    Frame();
    // The buffer's address is kept to show that the failed load neither replaces nor frees what
    // the replay is reading.
    const IBuffer* loaded = g_InputRecorder.playBuffer;
    log.Clear();
    g_InputRecorder.LoadPlayback((file + ".missing").c_str());
    // The earlier replay is still running, so this start is refused with a message and does not go
    // back to the first frame.
    g_InputRecorder.StartPlayback();
    EXPECT_EQ(log.Text(),
              "Unable to load file unable to playback input " + file +
                  ".missing\n"
                  "Input already playing back\n");
    EXPECT_TRUE(g_InputRecorder.playing);
    EXPECT_EQ(g_InputRecorder.playBuffer, loaded);
    EXPECT_EQ(g_InputRecorder.frameIndex, 1);
    Frame();
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 1) << "the replay's second frame";
    EXPECT_EQ(g_pHttpRequests, nullptr) << "no replay-stopped event";

    // Once the replay has ended, a missing file starts nothing again.
    Frame();
    // This is the fourth frame of a recording of three, so it is the one that ends the replay and
    // posts the event.
    Frame();
    EXPECT_FALSE(g_InputRecorder.playing);
    ASSERT_NE(g_pHttpRequests, nullptr);
    // The event of the first ending is removed, so that a list that is not empty further down
    // could only mean a second event.
    Async_FreeAll();
    log.Clear();
    g_InputRecorder.LoadPlayback((file + ".missing").c_str());
    g_InputRecorder.StartPlayback();
    Frame();
    EXPECT_FALSE(g_InputRecorder.playing);
    EXPECT_EQ(g_pHttpRequests, nullptr) << "no second replay-stopped event";
    EXPECT_EQ(log.Text(),
              "Unable to load file unable to playback input " + file +
                  ".missing\n"
                  "Unable to find PlayBuffer, can't playback\n");
    Async_FreeAll();
}

// Unlike a missing file, a file that exists but cannot be used has already taken the old replay's
// place when the load fails. The replay stops and its buffer is gone.
TEST_F(InputRecorderTest, AFileThatDoesNotUnpackStopsTheReplay)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    const std::string good = file;
    const std::string notPacked = good + ".raw";
    std::ofstream(notPacked, std::ios::binary) << "not a zlib stream";
    const std::string oldVersion = good + ".old";
    const int32_t words[] = {1234, 0, 0};
    uLongf size = compressBound(sizeof(words));
    std::vector<Bytef> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(words), sizeof(words)), Z_OK);
    std::ofstream(oldVersion, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    // The two files fail at different steps: the first is no zlib stream at all, the second
    // unpacks well but starts with another version number.
    for (const std::string& bad : {notPacked, oldVersion}) {
        SCOPED_TRACE(bad);
        g_InputRecorder.LoadPlayback(good.c_str());
        g_InputRecorder.StartPlayback();
        ASSERT_TRUE(g_InputRecorder.playing);
        g_InputRecorder.LoadPlayback(bad.c_str());
        EXPECT_FALSE(g_InputRecorder.playing);
        EXPECT_EQ(g_InputRecorder.playBuffer, nullptr);
        g_InputRecorder.StartPlayback();
        EXPECT_FALSE(g_InputRecorder.playing) << "a start after the failed load plays nothing";
        // The messages of the failed load and start are dropped here, so the check below sees only
        // what the frame itself writes.
        log.Clear();
        Frame();
        EXPECT_EQ(log.Text(), "") << "no frame is played";
    }
}

// The recording's data cut to its first bytes and packed again.
std::string CutShort(const std::string& file, size_t keep)
{
    // The result is still a valid zlib stream, so unpacking succeeds and it is the reading of the
    // header that runs out of data. An empty name is returned when the recording cannot be
    // unpacked, which includes one of more than 65536 bytes.
    std::ifstream in(file, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytef> data(1 << 16);
    uLongf size = data.size();
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK)
        return "";
    // A recording shorter than the wanted length is kept whole instead of being read past its end.
    size = std::min<uLongf>(size, keep);
    uLongf cutSize = compressBound(size);
    std::vector<Bytef> cut(cutSize);
    compress(cut.data(), &cutSize, data.data(), size);
    // The length is part of the name, so several cuts of one recording can lie side by side.
    const std::string name = file + ".cut" + std::to_string(keep);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cutSize));
    return name;
}

TEST_F(InputRecorderTest, AFileCutInItsHeaderLeavesTheRandomStateAndARunningReplayAsTheyWere)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    std::vector<std::string> cuts;
    // The version takes bytes 0 to 3, the random state 4 to 75, a reserved word 76 to 79 and the
    // frame count 80 to 83. The cuts thus fall after the version, twice within the random state,
    // right after the frame count and one word later, where the header still has not ended.
    for (const size_t keep : {4, 8, 40, 84, 88}) {
        cuts.push_back(CutShort(file, keep));
        ASSERT_FALSE(cuts.back().empty());
    }
    for (const bool replaying : {false, true}) {
        for (const std::string& cut : cuts) {
            SCOPED_TRACE(testing::Message() << cut << (replaying ? " while replaying" : ""));
            if (replaying) {
                g_InputRecorder.LoadPlayback(file.c_str());
                g_InputRecorder.StartPlayback();
                Frame();
            }
            const IBuffer* loaded = g_InputRecorder.playBuffer;
            const int32_t frame = g_InputRecorder.frameIndex;
            // The seed is set after the good file is loaded, since that load replaces the random
            // state itself. Taken earlier, the snapshot would differ even if the cut file changed
            // nothing.
            Random_SetSeed(77);
            RandomState before;
            Random_SaveState(&before);
            log.Clear();
            g_InputRecorder.LoadPlayback(cut.c_str());
            EXPECT_EQ(log.Text(), "Input playback " + cut + " ends inside its header\n");
            RandomState after;
            Random_SaveState(&after);
            EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0) << "the random numbers go on as they were";
            EXPECT_EQ(g_InputRecorder.playing, replaying);
            EXPECT_EQ(g_InputRecorder.playBuffer, loaded);
            EXPECT_EQ(g_InputRecorder.frameIndex, frame);
            if (replaying) {
                Frame();
                // The click is in the recording's second frame. Seeing it now shows that the
                // replay went on from its place and neither skipped a frame nor started over.
                EXPECT_EQ(IO_MouseButtonPressed(1, 0), 1) << "the replay's second frame";
                // Reset drops the replay before its end, so each cut meets a fresh one and no
                // event is posted, as the check after the loops expects.
                g_InputRecorder.Reset();
            }
        }
    }
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

TEST_F(InputRecorderTest, APlaybackAskedForWhileRecordingLeavesTheRecordingWhole)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    const std::string again = file + ".again";
    // The new recording differs from the saved file on purpose: keyboard instead of mouse, and 1
    // frame so far instead of 3. The recorder's flags and frameCount serve recording and replay
    // alike, so a load that got through would show in both.
    g_InputRecorder.StartRecording(INPUT_RECORD_KEYBOARD);
    Frame();
    RandomState before;
    Random_SaveState(&before);
    log.Clear();
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    // Two calls were refused but there is one line: the load is turned down silently and only
    // StartPlayback reports it.
    EXPECT_EQ(log.Text(), "Input already recording, can't playback\n");
    RandomState after;
    Random_SaveState(&after);
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(g_InputRecorder.flags, INPUT_RECORD_KEYBOARD);
    EXPECT_EQ(g_InputRecorder.frameCount, 1);
    EXPECT_EQ(g_InputRecorder.playBuffer, nullptr);
    Key('Q', true);
    Frame();
    Key('Q', false);
    Frame();
    g_InputRecorder.SaveRecording(again.c_str());

    // The recording made around the refused load replays whole.
    g_InputRecorder.LoadPlayback(again.c_str());
    // The frames are one without input, one with 'Q' going down and one with it going up. The
    // press is therefore expected in the second replayed frame, and the fourth ends the replay.
    EXPECT_EQ(g_InputRecorder.frameCount, 3);
    EXPECT_EQ(g_InputRecorder.flags, INPUT_RECORD_KEYBOARD);
    g_InputRecorder.StartPlayback();
    Frame();
    Frame();
    EXPECT_EQ(IO_KeyPressed('Q'), 1);
    Frame();
    Frame();
    EXPECT_FALSE(g_InputRecorder.playing);
    Async_FreeAll();
}

TEST_F(InputRecorderTest, ReplaysLoadedAgainAndAgainEndEachTimeAndHoldNothingAfterwards)
{
    RecordClickAndKey(INPUT_RECORD_MOUSE);
    const std::string empty = file + ".empty";
    // Creates a file of zero bytes, which exists but holds no stream to unpack.
    std::ofstream(empty, std::ios::binary).flush();
    const std::string missing = file + ".missing";
    // Each round goes through a replay, a missing file, a reload during the replay, an empty file
    // and a load during a recording. State left behind by one round would disturb the checks of
    // the next.
    for (int32_t round = 0; round < 200; ++round) {
        g_InputRecorder.LoadPlayback(file.c_str());
        g_InputRecorder.StartPlayback();
        g_InputRecorder.LoadPlayback(missing.c_str());
        g_InputRecorder.LoadPlayback(file.c_str());
        // Five frames are enough for any replay of this file to be over: three play it and the
        // fourth ends it.
        for (int32_t frame = 0; frame < 5; ++frame)
            Frame();
        ASSERT_FALSE(g_InputRecorder.playing) << round;
        ASSERT_EQ(g_InputRecorder.playBuffer, nullptr) << round;
        g_InputRecorder.LoadPlayback(empty.c_str());
        g_InputRecorder.StartPlayback();
        ASSERT_FALSE(g_InputRecorder.playing) << round;
        g_InputRecorder.StartRecording(INPUT_RECORD_KEYBOARD);
        g_InputRecorder.LoadPlayback(file.c_str());
        g_InputRecorder.StartPlayback();
        ASSERT_FALSE(g_InputRecorder.playing) << "never both at once";
        // The name is the same in each round, so the file is overwritten and the folder does not
        // fill up.
        g_InputRecorder.SaveRecording((file + ".again").c_str());
        g_InputRecorder.Reset();
        // Removes the events posted by finished replays, which would otherwise pile up over the
        // rounds.
        Async_FreeAll();
    }
}

// Frames recorded straight from the frame side with 'K' held in every one;
// the bytes of the recording's header.
int64_t RecordFramesWithKeyHeld(int32_t frames)
{
    g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE | INPUT_RECORD_KEYBOARD);
    // StartRecording writes the header at once, so the bytes used before the first frame are
    // exactly the header's size.
    const int64_t header = g_InputRecorder.recordBuffer->usedSize;
    // The key is set directly in the frame state and RecordFrame is called without Frame(), so no
    // window input is involved and nothing clears the key between frames. It is released
    // afterwards, so a later 'K' can only come from a replay.
    g_IOFrame.keyHeld[int32_t('K')] = 1;
    for (int32_t i = 0; i < frames; ++i)
        g_InputRecorder.RecordFrame();
    g_IOFrame.keyHeld[int32_t('K')] = 0;
    return header;
}

// A recording loads and replays whole however far it unpacks past what a
// buffer's own unpacking allows (made small here: 25 minutes at 60 frames a
// second unpack past the usual 256 MB), and 90,000 frames lie within the
// recorder's own bound.
TEST_F(InputRecorderTest, ALongRecordingLoadsAndReplays)
{
    g_BufferInflateLimit = 64 << 10;
    const int64_t header = RecordFramesWithKeyHeld(600);
    // The same input is recorded in every frame, so dividing what follows the header by 600 gives
    // the size of one frame.
    const int64_t frameBytes = (g_InputRecorder.recordBuffer->usedSize - header) / 600;
    // 25 minutes are 1500 seconds, and at 60 frames a second that makes 90,000 frames. The header
    // and all of them must fit below the recorder's usual limit.
    EXPECT_GT(g_InputRecordingLimit, header + frameBytes * 90000);
    g_InputRecorder.SaveRecording(file.c_str());
    ASSERT_TRUE(std::filesystem::exists(file)) << log.Text();
    g_InputRecorder.LoadPlayback(file.c_str());
    EXPECT_NE(log.Text().find("Found input playback of 600 frames \n"), std::string::npos) << log.Text();
    g_InputRecorder.StartPlayback();
    ASSERT_TRUE(g_InputRecorder.playing) << log.Text();
    Frame();
    EXPECT_EQ(IO_KeyDown('K'), 1);
    // The loop needs no count, as the replay switches playing off itself. The frame that ends it
    // does not advance frameIndex, which therefore stops at 600.
    while (g_InputRecorder.playing)
        Frame();
    EXPECT_EQ(g_InputRecorder.frameIndex, 600);
}

// At its bound the recorder stops adding frames and says so once; what it
// saved loads, also when it fills the bound to the byte. A file that unpacks
// past the bound is refused whole.
TEST_F(InputRecorderTest, ARecordingStopsAtItsBoundAndAFileThatUnpacksPastItIsRefused)
{
    g_InputRecordingLimit = 64 << 10;
    // The 100 frames do not fit into 65536 bytes, so the recorder keeps only the first ones. How
    // many depends on the size of a frame, so the test reads the number from frameCount.
    RecordFramesWithKeyHeld(100);
    const int32_t kept = g_InputRecorder.frameCount;
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 100);
    const std::string line = "Input recording is full at " + std::to_string(kept) + " frames";
    const size_t at = log.Text().find(line);
    EXPECT_NE(at, std::string::npos) << log.Text();
    // Every later frame is refused too, but only the first refusal may write the line.
    EXPECT_EQ(log.Text().find(line, at + 1), std::string::npos) << "said once";
    g_InputRecorder.SaveRecording(file.c_str());
    g_InputRecorder.LoadPlayback(file.c_str());
    EXPECT_NE(log.Text().find("Found input playback of " + std::to_string(kept) + " frames"), std::string::npos)
        << log.Text();
    g_InputRecorder.StartPlayback();
    EXPECT_TRUE(g_InputRecorder.playing);
    g_InputRecorder.Reset();

    // A bound that ten frames fill exactly.
    const int64_t header = RecordFramesWithKeyHeld(1);
    // A single frame is recorded just to measure it, and the limit is then built from the measured
    // sizes.
    const int64_t frameBytes = g_InputRecorder.recordBuffer->usedSize - header;
    g_InputRecorder.Reset();
    // With room for exactly 10 frames, 20 are offered and 10 kept. The tenth must still be
    // accepted when it ends right on the limit, and a file of that size must load again.
    g_InputRecordingLimit = header + 10 * frameBytes;
    RecordFramesWithKeyHeld(20);
    EXPECT_EQ(g_InputRecorder.frameCount, 10);
    EXPECT_EQ(g_InputRecorder.recordBuffer->usedSize, g_InputRecordingLimit);
    g_InputRecorder.SaveRecording(file.c_str());
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    EXPECT_TRUE(g_InputRecorder.playing) << log.Text();
    g_InputRecorder.Reset();

    // Zeros past the bound, packed small.
    const std::vector<Bytef> zeros(size_t(g_InputRecordingLimit) + 4, 0);
    uLongf size = compressBound(uLong(zeros.size()));
    std::vector<Bytef> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, zeros.data(), uLong(zeros.size())), Z_OK);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    EXPECT_FALSE(g_InputRecorder.playing);
    EXPECT_NE(log.Text().find("Unable to find PlayBuffer, can't playback"), std::string::npos) << log.Text();
}

// The recording's data unpacked, changed and packed again into a file beside it.
std::string Repacked(const std::string& file, const std::string& suffix,
                     const std::function<void(std::string&)>& change)
{
    // Reads the whole file and unpacks it into a string with room for 8 MB. An empty name is
    // returned if that fails, which callers can check before using the file.
    std::ifstream in(file, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string data(8 << 20, '\0');
    uLongf size = data.size();
    if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
        return "";
    // The string is cut to the unpacked length before change sees it, so an append lands right
    // behind the recording's last byte and not behind the spare room.
    data.resize(size);
    change(data);
    // The bound is worked out after the change, because the change may have made the data longer.
    uLongf repackedSize = compressBound(uLong(data.size()));
    std::string repacked(repackedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(repacked.data()), &repackedSize, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), Z_BEST_SPEED);
    const std::string name = file + suffix;
    std::ofstream(name, std::ios::binary).write(repacked.data(), std::streamsize(repackedSize));
    return name;
}

// Where the recorder writes the frame count: after the version, the random
// state (18 words) and a reserved word.
constexpr size_t kFrameCountAt = 4 * 20;

// Data past the frames a recording's header declares is neither unpacked nor
// played: the file holds what the recording alone holds, and replays its
// frames and no more. Frame counts no recording can hold are refused.
TEST_F(InputRecorderTest, DataPastTheDeclaredFramesIsNeitherUnpackedNorPlayed)
{
    constexpr int32_t kFrames = 200;
    g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE | INPUT_RECORD_ALL_MICE | INPUT_RECORD_KEYBOARD);
    g_IOFrame.keyHeld[int32_t('K')] = 1;
    for (int32_t i = 0; i < kFrames; ++i)
        g_InputRecorder.RecordFrame();
    g_IOFrame.keyHeld[int32_t('K')] = 0;
    g_InputRecorder.SaveRecording(file.c_str());
    g_InputRecorder.LoadPlayback(file.c_str());
    ASSERT_NE(g_InputRecorder.playBuffer, nullptr) << log.Text();
    // The buffer size for the plain recording is the measure for the padded file: both must unpack
    // to the same number of bytes.
    const int32_t alone = g_InputRecorder.playBuffer->size;
    g_InputRecorder.Reset();

    // Adds 16 MB of zeros behind the last frame. The header still declares 200 frames, so the
    // loader can tell where the recording ends.
    const std::string padded = Repacked(file, ".padded", [](std::string& data) { data.append(16 << 20, '\0'); });
    ASSERT_FALSE(padded.empty());
    log.Clear();
    g_InputRecorder.LoadPlayback(padded.c_str());
    EXPECT_EQ(log.Text(),
              "Input playback " + padded + " holds data past its 200 frames, which is not played\n" +
                  "Found input playback of 200 frames \n");
    ASSERT_NE(g_InputRecorder.playBuffer, nullptr);
    EXPECT_EQ(g_InputRecorder.playBuffer->size, alone) << "the zeros are not unpacked";
    g_InputRecorder.StartPlayback();
    int32_t held = 0;
    // The limit of 210 keeps the loop finite if the replay fails to stop. Normally it runs 201
    // times: 200 frames with 'K' held, and one that ends the replay and adds nothing to held.
    for (int32_t frame = 0; frame < kFrames + 10 && g_InputRecorder.playing; ++frame) {
        Frame();
        held += IO_KeyDown('K');
    }
    EXPECT_EQ(held, kFrames);
    EXPECT_EQ(g_InputRecorder.frameIndex, kFrames);
    EXPECT_FALSE(g_InputRecorder.playing);
    Async_FreeAll();

    // A negative count and the largest possible one are written over the real count at byte 80,
    // with the rest of the file left as it was. Both must be refused with the number in the
    // message and without a buffer being kept.
    for (const int32_t count : {-1, INT32_MAX}) {
        SCOPED_TRACE(count);
        const std::string changed = Repacked(
            file, ".count", [count](std::string& data) { memcpy(data.data() + kFrameCountAt, &count, sizeof(count)); });
        log.Clear();
        g_InputRecorder.LoadPlayback(changed.c_str());
        EXPECT_EQ(log.Text(),
                  "Input playback " + changed + " declares " + std::to_string(count) +
                      " frames, which no recording holds\n");
        EXPECT_EQ(g_InputRecorder.playBuffer, nullptr);
    }
}

}  // namespace
