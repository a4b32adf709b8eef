// GEN8 by format version: which fields each version carries, where the room
// order lies, and when the game speed is read.
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

using namespace lxdata;

// The version, major number and flags go into the built header, and the remaining fields say what
// must be found after loading it.
struct HeaderCase {
    int version;
    int major;
    uint32_t flags;
    bool windowRead;
    // 0 means the speed set before loading must survive, so the header's 50 was not taken.
    double gameSpeed;
    bool displayNameKept;
    // True where the loader must set all feature bits in place of the 0x4 that the description
    // holds.
    bool allFeatures;
};

// The loader fills globals, so they are reset on both sides of a case, and no case sees what an
// earlier one loaded.
class GameHeaderByVersion : public ::testing::TestWithParam<HeaderCase> {
protected:
    void SetUp() override { ResetLoaderState(); }
    void TearDown() override { ResetLoaderState(); }
    ConsoleCapture consoles;
};

TEST_P(GameHeaderByVersion, ReadsTheFieldsOfItsVersion)
{
    const HeaderCase& c = GetParam();
    GameHeaderDesc desc;
    desc.formatVersion = uint8_t(c.version);
    desc.majorVersion = c.major;
    desc.flags = c.flags;
    desc.windowWidth = 320;
    desc.windowHeight = 200;
    desc.displayName = "Shown";
    desc.featureFlags = 0x4;
    desc.roomOrder = {3, 1, 2};
    desc.gameSpeed = 50.0f;
    desc.kept72[0] = 0xAB;
    // A value the header does not hold: finding 1 after the load shows the width was not read, and
    // 320 that it was.
    g_GameHeader.windowWidth = 1;
    g_GameHeader.splashMode = 3;  // the default, which header flags without a splash bit keep
    // Serves the same purpose for the speed, where 50 would show that it was read.
    GameSpeed_SetFPS(0.0);
    if (c.version < 8) {
        EXPECT_LT(BuildGameHeader(desc).Size(), 100u) << "old headers end after their room order";
    }
    LoadedImage image(GameWith(desc).Build());
    ASSERT_TRUE(LoadImage(image));

    const GameHeader& h = g_GameHeader;
    EXPECT_EQ(h.formatVersion, c.version);
    EXPECT_EQ(h.windowWidth, c.windowRead ? 320 : 1);
    EXPECT_EQ(h.roomOrderCount, 3);
    // The next lines index the array, so a missing room order has to end the test here.
    ASSERT_NE(h.roomOrder, nullptr);
    EXPECT_EQ(h.roomOrder[0], 3);
    EXPECT_EQ(h.roomOrder[2], 2);
    EXPECT_EQ(g_GameSpeed.fps.load(), c.gameSpeed);
    EXPECT_EQ(h.displayName != nullptr, c.displayNameKept);
    EXPECT_EQ(h.featureFlags, c.allFeatures ? ~uint64_t(0) : 0x4u);
    // The change lies at version 15: the cases at 14 expect the old format and the one at 17 the
    // new.
    EXPECT_EQ(h.newCodeFormat, c.version >= 15);
    EXPECT_EQ(g_GameVersion2, c.major >= 2);
    EXPECT_STREQ(h.gameName, "Game");
    EXPECT_STREQ(h.configName, "Default");
    // Version 7 has no such byte, so it must be 0 there although the description sets it.
    EXPECT_EQ(h.kept72[0], c.version >= 8 ? 0xAB : 0);
}

// Neighbouring cases isolate one condition. The speed needs version 14 and major version 2
// together: 13 with major 2 and 14 with major 1 both keep 0, while 14 with major 2 gives 50.
INSTANTIATE_TEST_SUITE_P(
    Versions, GameHeaderByVersion,
    ::testing::Values(HeaderCase{7, 2, 0, false, 0.0, false, true}, HeaderCase{8, 2, 0, true, 0.0, false, true},
                      HeaderCase{10, 2, 0x400, true, 0.0, true, true}, HeaderCase{10, 2, 0x200, true, 0.0, false, true},
                      HeaderCase{12, 2, 0, true, 0.0, true, false}, HeaderCase{13, 2, 0, true, 0.0, true, false},
                      HeaderCase{14, 1, 0, true, 0.0, true, false}, HeaderCase{14, 2, 0x200, true, 50.0, false, false},
                      HeaderCase{17, 2, 0x800, true, 50.0, true, false}),
    [](const auto& paramInfo) {
        // The version alone would clash, since 10 and 14 appear twice. The flags are printed in
        // decimal, so 0x400 gives V10Major2Flags1024.
        const HeaderCase& c = paramInfo.param;
        return "V" + std::to_string(c.version) + "Major" + std::to_string(c.major) + "Flags" + std::to_string(c.flags);
    });

TEST(GameHeader, SplashModeRestrictedModeAndInAWindowComeFromTheFlags)
{
    ConsoleCapture consoles;
    ResetLoaderState();
    GameHeaderDesc desc;
    desc.flags = GAME_FLAG_FULLSCREEN | GAME_FLAG_SPLASH_1 | GAME_FLAG_SPLASH_2 | GAME_FLAG_RESTRICTED;
    // Has to be set before the load, because loading is what drops the fullscreen flag for a
    // windowed start.
    g_CommandLine.inAWindow = true;
    LoadedImage image(GameWith(desc).Build());
    ASSERT_TRUE(LoadImage(image));
    // The command line is global, so the switch is undone before the checks.
    g_CommandLine.inAWindow = false;
    // Both splash bits together give mode 4, while a header without either keeps the default.
    EXPECT_EQ(g_GameHeader.splashMode, 4);
    EXPECT_TRUE(g_GameHeader.restricted);
    EXPECT_EQ(g_GameHeader.flags & GAME_FLAG_FULLSCREEN, 0u);
    // Cleared by hand so that restricted mode does not outlast this test.
    g_GameHeader.restricted = false;
    ResetLoaderState();
}

TEST(GameHeader, EmptyRoomOrderAndIdCountersAreRead)
{
    ConsoleCapture consoles;
    ResetLoaderState();
    GameHeaderDesc desc;
    // A room order without entries is a valid header: the load succeeds and the count is 0.
    desc.roomOrder = {};
    // The two counters differ, so a mix-up of the fields would show.
    desc.lastInstanceId = 100123;
    desc.lastTileId = 10000456;
    desc.configName = "Release";
    LoadedImage image(GameWith(desc).Build());
    ASSERT_TRUE(LoadImage(image));
    EXPECT_EQ(g_GameHeader.roomOrderCount, 0);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100123);
    EXPECT_EQ(g_GameHeader.lastTileId, 10000456);
    EXPECT_STREQ(g_GameHeader.configName, "Release");
    ResetLoaderState();
}

}  // namespace
