// The sound builtins read all their arguments before they look up a voice:
// a struct argument whose conversion stops the sound, or frees every voice,
// leaves the builtin without it, as for any sound that is not playing.
#include <functional>
#include <vector>

#include "Files/Sound/Audio_Play.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;

class SoundHandleArgumentsTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
        Start();
    }
};

TEST_F(SoundHandleArgumentsTest, AVoiceGoneByAConversionIsNotWritten)
{
    const struct {
        const char* what;
        std::function<void(double sound)> take;
    } rows[] = {
        {"stopped", [](double sound) { Call("audio_stop_sound", {Real(sound)}); }},
        {"every voice freed", [](double) { Call("audio_channel_num", {Real(8)}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const double sound = Number(Call("audio_play_sound", {Real(0), Real(1), Real(0)}));
        ASSERT_NE(Audio_FindVoice(int32_t(sound)), nullptr);
        const ConvertingStruct taking("valueOf", [&] {
            row.take(sound);
            return Val(2.0);
        });
        Call("audio_sound_set_listener_mask", {Real(sound), taking});
        EXPECT_EQ(Audio_FindVoice(int32_t(sound)), nullptr);
        EXPECT_EQ(Number(Call("audio_sound_get_listener_mask", {Real(sound)})), 1.0);
        for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
            const CNoise* voice = g_AudioVoices.data[i];
            EXPECT_TRUE(!voice || voice->listenerMask == 1) << "voice " << i;
        }
    }
}

}  // namespace
