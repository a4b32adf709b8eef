/*
 * Feeds whole command lines to the parser and checks the globals it fills: the settings struct,
 * the game path and the argument list. The fixture frees and clears the settings and the path
 * around each test. Other globals that a test changes, such as the sleep margin and the collector
 * switch, are put back by that test itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/CrashHandler.h"
#include "Window/MessagePump.h"

namespace {

std::vector<std::string> Arguments()
{
    return std::vector<std::string>(g_Arguments, g_Arguments + g_ArgumentCount);
}

// Each test starts from no command line and leaves none behind: a
// "-headless" left set would take the game dialog from a later test.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }

    static void Forget()
    {
        MemoryManager_Free(g_GameFilePath);
        // Cleared so that the next Forget does not free the same path again.
        g_GameFilePath = nullptr;
        // The parser owns the copies it made for the previous test's settings.
        for (char* text : {g_CommandLine.debugOutputFile, g_CommandLine.dir, g_CommandLine.exitGame,
                           g_CommandLine.inputFile, g_CommandLine.minidumpDir, g_CommandLine.outputFile,
                           g_CommandLine.profileDumpFile, g_CommandLine.vxdebugPath})
            MemoryManager_Free(text);
        g_CommandLine = {};
    }
};

TEST_F(CommandLine, TokensLoseTheirQuotesAndEveryTokenIsKept)
{
    CommandLine_Parse("runner -game \"C:/my games/data.win\"   stray -trace");
    EXPECT_STREQ(g_GameFilePath, "C:/my games/data.win");
    EXPECT_TRUE(g_CommandLine.trace);
    const std::vector<std::string> expected = {"runner", "-game", "C:/my games/data.win", "stray", "-trace"};
    EXPECT_EQ(Arguments(), expected);
}

TEST_F(CommandLine, RepeatedStringsKeepTheLastAndMissingArgumentsAreEmpty)
{
    // The last -game has nothing after it and so replaces b.win with an empty string. -record and
    // -playback share inputFile, where the later play.rec wins.
    CommandLine_Parse("runner -game a.win -game b.win -record in.rec -playback play.rec -game");
    EXPECT_STREQ(g_GameFilePath, "");
    EXPECT_TRUE(g_CommandLine.record);
    EXPECT_TRUE(g_CommandLine.playback);
    EXPECT_STREQ(g_CommandLine.inputFile, "play.rec");
    CommandLine_Parse("runner -game a.win -game b.win");
    EXPECT_STREQ(g_GameFilePath, "b.win");
}

TEST_F(CommandLine, NumbersReadTheirDecimalPrefix)
{
    // Starts from a nonzero margin, so the 0 below shows that the option without a number was
    // applied.
    g_SleepMargin = 10;
    CommandLine_Parse("runner -sleepmargin");
    EXPECT_EQ(g_SleepMargin, 0);
    EXPECT_TRUE(g_CommandLine.sleepMarginGiven);
    // "7ms" reads as 7. -profiledump takes a file and an interval, and "x5" has no leading digits,
    // so the interval is 0.
    CommandLine_Parse("runner -sleepmargin 7ms -profiledump prof.txt x5");
    EXPECT_EQ(g_SleepMargin, 7);
    EXPECT_STREQ(g_CommandLine.profileDumpFile, "prof.txt");
    EXPECT_EQ(g_CommandLine.profileDumpInterval, 0);
    g_SleepMargin = 10;
}

TEST_F(CommandLine, DebugOnlyWithoutAGameFile)
{
    CommandLine_Parse("runner -debug -game x.win");
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 2);
    // With the game file named first, -debug adds nothing: only the 0x10 of -audiodebug is set.
    CommandLine_Parse("runner -game x.win -debug -audiodebug");
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0x10);
}

TEST_F(CommandLine, HeadlessSwitchesOffDialogsLoopAndCollection)
{
    // Switched on first, so that the 0 checked below must come from the parse.
    g_GCSettings.enabled = 1;
    CommandLine_Parse("runner -headless -oldexec");
    EXPECT_TRUE(g_CommandLine.headless);
    EXPECT_TRUE(g_CrashDumpSettings.enabled);
    EXPECT_EQ(g_GCSettings.enabled, 0);
    EXPECT_FALSE(g_CodeExecutionEnabled);
    // A parse without -oldexec turns execution on again, so that flag needs no reset by hand.
    CommandLine_Parse("runner");
    EXPECT_TRUE(g_CodeExecutionEnabled);
    // Forget does not cover these two globals, so they are reset here for later tests.
    g_GCSettings.enabled = 1;
    g_CrashDumpSettings = {};
}

TEST_F(CommandLine, OptionsAreCaseSensitiveAndWhole)
{
    CommandLine_Parse("runner -Trace -traces --trace");
    EXPECT_FALSE(g_CommandLine.trace);
    // All four tokens are still counted, though none of the three options matched.
    EXPECT_EQ(g_ArgumentCount, 4);
}

TEST_F(CommandLine, ArgvIsRebuiltWithQuotesWhereNeeded)
{
    char a0[] = "runner";
    char a1[] = "-game";
    char a2[] = "/tmp/a b/data.win";
    char* argv[] = {a0, a1, a2};
    char* line = CommandLine_FromArgv(3, argv);
    // Only the path holds a space, so only it gains quotes; parsing the line again gives back the
    // same path.
    EXPECT_STREQ(line, "runner -game \"/tmp/a b/data.win\"");
    CommandLine_Parse(line);
    EXPECT_STREQ(g_GameFilePath, "/tmp/a b/data.win");
    // The line belongs to the caller and comes from the memory manager, so it is released there.
    MemoryManager_Free(line);
}

}  // namespace
