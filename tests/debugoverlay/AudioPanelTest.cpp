// The overlay's two audio panels, drawn offscreen over a frozen audio clock
// (the silent device mixes nothing) and read back: each text against the same
// text drawn where the panel should put it, boxes and markers by their colour.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Function/Sound/Sound_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/Sound_Load.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using gfxtest::DeviceTest;

constexpr int32_t kPanelWidth = 800;
constexpr int32_t kPanelHeight = 200;
constexpr uint32_t kPanelBlack = 0xFF000000;
constexpr uint32_t kPanelWhite = 0xFFFFFFFF;
// The colour words hold alpha, blue, green and red from the highest byte down, so blue is FF0000
// below the alpha, and yellow, which is green plus red, is 00FFFF.
constexpr uint32_t kPanelBlue = 0xFFFF0000;
constexpr uint32_t kPanelYellow = 0xFF00FFFF;

// Time never passes on this clock, so playback does not move on between setting a sample offset
// and drawing the panel.
int64_t PanelClockNow()
{
    return 1000000;
}

// Ignores the requested time and really sleeps 1 ms. The fake clock would not move however long a
// thread slept, but the thread still gives up the processor.
void PanelClockSleep(int32_t)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A sound builtin with one real argument, called by name as the script calls it.
void CallBuiltin(const char* name, double argument)
{
    int32_t id = -1;
    if (!Function_Find(name, &id))
        Audio_InitBuiltins();
    // The second lookup is the real check: the first may fail just because the sound builtins were
    // not registered yet. A failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    RValue result;
    // The result starts as undefined, so that RValue_Free finds a valid value even if the builtin
    // sets none.
    RValue_SetUndefined(&result);
    RValue arg;
    RValue_SetUndefined(&arg);
    RValue_SetReal(&arg, argument);
    RValue* argv[] = {&arg};
    Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
    RValue_Free(&result);
}

class AudioPanelTest : public DeviceTest {
protected:
    // Sets up the device itself at the panel's size instead of calling DeviceTest::SetUp, although
    // TearDown does end in the base class.
    void SetUp() override
    {
        g_Surfaces = SurfaceState{};
        GR_D3D_Init(nullptr, kPanelWidth, kPanelHeight, 0);
        if (!GR_D3D_HasDevice())
            GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
        ASSERT_TRUE(Start_Frame());
        GR_Draw_SetAlpha(1.0f);
        GR_Draw_SetColour(0);
        savedFlags = g_CommandLine.debugOverlayFlags;
        // The fake clock has to be in place before Audio_Init, so that audio runs on frozen time
        // from its start.
        AL_SetClock(PanelClockNow, PanelClockSleep);
        g_CommandLine.noAudio = false;
        Audio_Init();
        Graphics_RegisterBuiltinImages();
        DebugOverlay_Init();
        ASSERT_NE(g_DebugOverlay.font, nullptr) << "the overlay's font";
        line = float(AudioDebug_LineHeight());
    }

    // GoogleTest runs this after a skip in SetUp too, so these calls must also cope with audio and
    // the overlay not having been started. Audio is shut down before the clock functions are taken
    // away, as it may use them until then.
    void TearDown() override
    {
        Audio_Shutdown();
        Async_FreeAll();
        Buffer_FreeAll();
        AL_SetClock(nullptr, nullptr);
        g_CommandLine.debugOverlayFlags = savedFlags;
        DebugOverlay_ReleaseFont();
        DeviceTest::TearDown();
    }

    // One overlay frame over black.
    std::vector<uint32_t> Overlay()
    {
        return OnSurface([] {
            DebugOverlay_StartFrame();
            DebugOverlay_Draw();
        });
    }

    // The texts alone, drawn with the overlay's outlined text over black.
    struct Text {
        float x, y;
        uint32_t colour;
        std::string text;
    };
    std::vector<uint32_t> Expected(const std::vector<Text>& texts)
    {
        // The texts are captured by reference, which holds because OnSurface runs the drawing
        // before it returns. They pass through "%s", so a percent sign in one would be drawn as it
        // is.
        return OnSurface([&] {
            DebugOverlay_BeginDraw();
            for (const Text& t : texts)
                DebugOverlay_DrawTextOutlined(t.x, t.y, AUDIO_DEBUG_OUTLINE, t.colour, "%s", t.text.c_str());
            DebugOverlay_EndDraw();
        });
    }

    template <typename Draw>
    std::vector<uint32_t> OnSurface(Draw draw)
    {
        // Each call draws on a new surface cleared to opaque black, so a frame cannot show what an
        // earlier one left. The target is reset before the pixels are read back.
        const int32_t surface = Surface_Create(kPanelWidth, kPanelHeight, -1);
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_Clear(kPanelBlack);
        draw();
        Surface_ResetTarget();
        std::vector<uint32_t> pixels = SurfacePixels(surface);
        return pixels;
    }

    // Rows [top, bottom) of columns [left, right) agree, and there is text in them.
    static void ExpectSameArea(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int32_t left,
                               int32_t top, int32_t right, int32_t bottom)
    {
        ASSERT_EQ(got.size(), size_t(kPanelWidth * kPanelHeight));
        ASSERT_EQ(want.size(), got.size());
        // Two blank pictures would agree everywhere, so the wanted one must hold at least one
        // pixel that is not black. This looks at the whole surface, not just at the compared area.
        ASSERT_NE(std::count(want.begin(), want.end(), kPanelBlack), std::ptrdiff_t(want.size()));
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                ASSERT_EQ(got[size_t(y * kPanelWidth + x)], want[size_t(y * kPanelWidth + x)])
                    << "at " << x << ", " << y;
    }

    // Fractions are cut off, so x 57.9 reads column 57. The rows lie one after another, 800 pixels
    // each; there is no range check, and the caller must stay inside 800 x 200.
    static uint32_t At(const std::vector<uint32_t>& pixels, float x, float y)
    {
        return pixels[size_t(int32_t(y) * kPanelWidth + int32_t(x))];
    }

    // A play queue of two 400-sample buffers, playing, 200 samples into the first.
    uint32_t PlayingQueue()
    {
        const int32_t queue = Audio_CreatePlayQueue(4, 8000, 0);
        // 800 bytes make 400 samples, at 2 bytes a sample.
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(Audio_QueueSound(queue, Buffer_Create(800, 0, 1), 0, 0), -1);
        EXPECT_NE(Audio_PlaySound(Audio_MakeRequest(queue, 1.0f, false)), -1);
        voice = Audio_FindVoiceBySound(queue);
        EXPECT_NE(voice, nullptr);
        // The 0 makes the caller's ASSERT_NE end the test before it uses the null voice.
        if (!voice)
            return 0;
        const uint32_t source = g_AudioSources[voice->sourceIndex];
        EXPECT_EQ(source, uint32_t(voice->sourceIndex + 1)) << "sources are named from 1 in slot order";
        // 200 of 400 samples puts the position marker in the middle of the first box, and the
        // panel prints the same offset in hexadecimal as c8.
        alSourcef(source, AL_SAMPLE_OFFSET, 200.0f);
        return source;
    }

    int32_t savedFlags = 0;
    float line = 0.0f;
    // Set by PlayingQueue and owned by the audio engine; null until then.
    CNoise* voice = nullptr;
};

TEST_F(AudioPanelTest, APlayingVoiceShowsItsLineAndOneBoxPerQueuedBuffer)
{
    const uint32_t source = PlayingQueue();
    ASSERT_NE(source, 0u);
    CallBuiltin("audio_debug", 1.0);
    // The flags must be this one alone, since bars or another panel would draw into the compared
    // picture.
    ASSERT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_AUDIO);
    const std::vector<uint32_t> got = Overlay();

    uint32_t current = 0;
    {
        // The source record is read directly rather than through an al call, so the context stays
        // locked while it is in use. Only the buffer's name leaves the block, and the lock is gone
        // before the al calls below.
        ALContextLock locked;
        const VXALSource* record = AL_FindSource(locked.Context(), source);
        ASSERT_TRUE(record && record->currentBuffer);
        current = record->currentBuffer->name;
    }
    float gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    // The panel's columns are as wide as 3, 5 or 8 letters M in the overlay's font, so positions
    // are measured here rather than fixed.
    const auto w3 = float(DebugOverlay_TextWidth("MMM", 3));
    const auto w5 = float(DebugOverlay_TextWidth("MMMMM", 5));
    const auto w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    // The title and "Active Sources" take the first two lines, which puts the voice on the third.
    // Its boxes start after four columns of 3, one of 5 and three of 8 letters.
    const float y = AUDIO_DEBUG_TOP + 2.0f * line;
    const float boxes = AUDIO_DEBUG_LEFT + 4.0f * w3 + w5 + 3.0f * w8;
    int32_t queued = 0, processed = -1;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ASSERT_EQ(queued, 2);
    const std::string name = std::to_string(voice ? g_AudioSources[voice->sourceIndex] : 0);
    // The voice's row reads: source name, current buffer, buffers processed, buffers queued, gain,
    // "none" and sample offset. Gain is shown times 65536, so 1.0 reads 65536. "none" takes two of
    // the widest columns, and the offset 200 follows as 000000c8.
    const std::vector<uint32_t> want = Expected({
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP, kPanelWhite, "Audio Debug!"},
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP + line, kPanelWhite, "Active Sources"},
        {AUDIO_DEBUG_LEFT, y, kPanelWhite, name},
        {AUDIO_DEBUG_LEFT + w3, y, kPanelWhite, std::to_string(current)},
        {AUDIO_DEBUG_LEFT + 2 * w3, y, kPanelWhite, std::to_string(processed)},
        {AUDIO_DEBUG_LEFT + 3 * w3, y, kPanelWhite, "2"},
        {AUDIO_DEBUG_LEFT + 4 * w3, y, kPanelWhite, std::to_string(int32_t(gain * 65536.0f))},
        {AUDIO_DEBUG_LEFT + 4 * w3 + w5, y, kPanelWhite, "none      "},
        {AUDIO_DEBUG_LEFT + 4 * w3 + w5 + 2 * w8, y, kPanelWhite, "000000c8"},
    });
    // Stops 2 pixels short of the boxes, which the expected picture does not have; they are
    // checked by colour below.
    ExpectSameArea(got, want, 0, 0, int32_t(boxes) - 2, kPanelHeight);

    const float middle = y + line / 2.0f;
    EXPECT_EQ(At(got, boxes + 5, middle), kPanelWhite) << "the first box, in the playing colour";
    // A box is 100 pixels wide, so 200 of 400 samples lies at +50, and the marker is gone again at
    // +51. With the gap of 5 the second box starts at +105, and a third would start at +210.
    EXPECT_EQ(At(got, boxes + 50, middle), kPanelBlue) << "the marker halfway through the first buffer";
    EXPECT_EQ(At(got, boxes + 51, middle), kPanelWhite);
    EXPECT_EQ(At(got, boxes + 99, middle), kPanelWhite);
    EXPECT_EQ(At(got, boxes + 102, middle), kPanelBlack) << "5 pixels between boxes";
    EXPECT_EQ(At(got, boxes + 105 + 5, middle), kPanelWhite) << "the second box";
    EXPECT_EQ(At(got, boxes + 105 + 50, middle), kPanelWhite) << "no marker on a buffer not playing";
    EXPECT_EQ(At(got, boxes + 210 + 5, middle), kPanelBlack) << "two buffers, two boxes";
    EXPECT_EQ(At(got, boxes + 5, y - 2), kPanelBlack) << "one line tall";
    // The name's glyphs mark the box at +40 and nowhere before it.
    int32_t label = 0, outside = 0;
    for (float row = y; row < y + line; ++row) {
        // Counts pixels that are not the box's colour. The range ends before +50, or the marker
        // would be taken for part of the name.
        for (float x = boxes + 40; x < boxes + 49; ++x)
            label += At(got, x, row) != kPanelWhite ? 1 : 0;
        for (float x = boxes + 1; x < boxes + 39; ++x)
            outside += At(got, x, row) != kPanelWhite ? 1 : 0;
    }
    EXPECT_GT(label, 0) << "the buffer's name at +40";
    EXPECT_EQ(outside, 0);
}

TEST_F(AudioPanelTest, APausedVoiceTakesThePausedColour)
{
    ASSERT_NE(PlayingQueue(), 0u);
    Audio_PauseSound(voice->instanceId);
    g_CommandLine.debugOverlayFlags = OVERLAY_AUDIO;
    const std::vector<uint32_t> got = Overlay();
    const float boxes = AUDIO_DEBUG_LEFT + 4.0f * float(DebugOverlay_TextWidth("MMM", 3)) +
        float(DebugOverlay_TextWidth("MMMMM", 5)) + 3.0f * float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    // The voice's row starts 2 lines below the top, so 2.5 lines is its middle; +5 lies inside the
    // first box, clear of the name and the marker.
    EXPECT_EQ(At(got, boxes + 5, AUDIO_DEBUG_TOP + 2.5f * line), kPanelYellow);
}

TEST_F(AudioPanelTest, TheSyncGroupPanelListsTheChosenGroupsMembers)
{
    const int32_t group = g_OggAudio.CreateSyncGroup(false);
    ASSERT_EQ(group, 0);
    cAudio_Sound sound;
    sound.fileName = MemAlloc_StrDup("snd_music");
    sound.channels = 2;
    sound.sampleRate = 44100;
    sound.totalSamples = 22050;
    // PlaySound returns the member's channel in the group, 0 and then 1, which are the numbers the
    // panel lists them under.
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, group), 0);
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, group), 1);
    CallBuiltin("audio_sync_group_debug", double(group));
    ASSERT_EQ(g_CommandLine.debugOverlayFlags, OVERLAY_SYNC_GROUP);
    const std::vector<uint32_t> chosen = Overlay();
    // 22050, 2 and 44100 are the sound's fields set above; 9223372036854775807 is the largest
    // signed 64-bit number.
    const std::string member = " : snd_music : 22050 bytes 2 channels 44100 hz synclen 0 (9223372036854775807)";
    // Not yet played: the group's source is initial, its members yellow.
    const std::vector<uint32_t> want = Expected({
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP, kPanelWhite, "Audio Sync Count 1 Debug 0, 2 channels, 0 fails"},
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP + 2 * line, kPanelWhite, "0 buffers queued"},
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP + 3 * line, kPanelYellow, "Channel 0" + member},
        {AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP + 4 * line, kPanelYellow, "Channel 1" + member},
    });
    // Compares the whole surface, so the second line must be blank and nothing may follow the two
    // members.
    ExpectSameArea(chosen, want, 0, 0, kPanelWidth, kPanelHeight);

    // No group 3 exists, so the panel keeps only its count, which is still 1 because the real
    // group lives on.
    g_OggAudio.SetDebugSyncGroup(3);
    const std::vector<uint32_t> none = Overlay();
    ExpectSameArea(none, Expected({{AUDIO_DEBUG_LEFT, AUDIO_DEBUG_TOP, kPanelWhite, "Audio Sync Count 1"}}), 0, 0,
                   kPanelWidth, kPanelHeight);
    // Both members were given the address of the local sound, so the group is destroyed while the
    // sound still exists.
    g_OggAudio.DestroySyncGroup(group);
}

}  // namespace
