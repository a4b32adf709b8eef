/*
 * Checks where text printed through the global console objects ends up: standard output, standard
 * error and log files in a scratch directory. A fixture test changes fields of the shared
 * g_ConsoleSettings, starts a gtest capture, calls Output and compares the captured text and the
 * file with what is expected. The capture has to start before the first Output call, and reading
 * it back also ends it. The last two tests use a local TErrStreamConsole, which keeps its text in
 * memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Console.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

// Every test starts from the default settings and leaves them so.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        // By the time TearDown runs, the test's local strings are gone, so the file name pointers
        // in the settings may dangle. Replacing the settings before Console_Init keeps those
        // pointers from being used.
        g_ConsoleSettings = ConsoleSettings{};
        Console_Init();
    }

    ScratchDir m_dir;
};

TEST_F(ConsoleTest, LongLineIsCutTo4095InEveryDestinationOfAVersion2Game)
{
    const std::string log = m_dir.File("out.log");
    // Console_Init is not called again after this change, so the console has to pick up the file
    // name when it writes.
    g_ConsoleSettings.outputFile = log.c_str();
    g_ConsoleSettings.version2 = true;
    const std::string line(5000, 'x');

    testing::internal::CaptureStdout();
    g_pOutputConsole->Output("%s", line.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line.substr(0, 4095));
    EXPECT_EQ(ReadFile(log), line.substr(0, 4095));
}

TEST_F(ConsoleTest, OlderGameGetsTheWholeLineOnStandardOutputAndTheCutOneInTheFile)
{
    const std::string log = m_dir.File("out.log");
    g_ConsoleSettings.outputFile = log.c_str();
    const std::string line(5000, 'y');

    testing::internal::CaptureStdout();
    g_pOutputConsole->Output("%s", line.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    EXPECT_EQ(ReadFile(log), line.substr(0, 4095));
}

TEST_F(ConsoleTest, LineEndPairsBecomeOneLineEndOnlyInVersion2)
{
    // The text holds one \n\r pair, one \r\n pair, a lone \r, a lone \n and a double \n. Only the
    // two mixed pairs collapse, so \n\n must stay two line ends.
    const char* text = "a\n\rb\r\nc\rd\ne\n\n";
    struct Case {
        bool version2;
        const char* printed;
    };
    for (const Case& c : {Case{true, "a\nb\nc\rd\ne\n\n"}, Case{false, "a\n\rb\r\nc\rd\ne\n\n"}}) {
        g_ConsoleSettings.version2 = c.version2;
        testing::internal::CaptureStdout();
        g_pErrorConsole->Output("%s", text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << "version 2: " << c.version2;
    }
}

TEST_F(ConsoleTest, LogFilesAppendAndBothStreamsMayShareOne)
{
    const std::string log = m_dir.File("shared.log");
    WriteFile(log, "old\n");
    g_ConsoleSettings.outputFile = log.c_str();
    g_ConsoleSettings.debugOutputFile = log.c_str();
    Console_Init();

    testing::internal::CaptureStdout();
    g_pOutputConsole->Output("out %d\n", 1);
    g_pErrorConsole->Output("err %d\n", 2);
    g_pDebugConsole->Output("debug %d\n", 3);
    // The captured text is not needed here, but the call ends the capture and gives standard
    // output back.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile(log), "old\nout 1\nerr 2\ndebug 3\n");
}

TEST_F(ConsoleTest, EachStreamWritesOnlyItsOwnLogFile)
{
    const std::string out = m_dir.File("out.log");
    const std::string debug = m_dir.File("debug.log");
    g_ConsoleSettings.outputFile = out.c_str();
    g_ConsoleSettings.debugOutputFile = debug.c_str();

    testing::internal::CaptureStdout();
    g_pOutputConsole->Output("to output\n");
    g_pErrorConsole->Output("to error\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to output\nto error\n");
    EXPECT_EQ(ReadFile(out), "to output\n");
    EXPECT_EQ(ReadFile(debug), "to error\n");
}

TEST_F(ConsoleTest, DebugConsoleIsSilentWithoutDebugOutput)
{
    const std::string out = m_dir.File("out.log");
    g_ConsoleSettings.outputFile = out.c_str();
    // The debug console gets no file of its own here. Neither the output log nor the copy to
    // standard error may stand in for it, and the log must not even be created empty.
    g_ConsoleSettings.outputDebugString = true;
    Console_Init();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_pDebugConsole->Output("start-up trace\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ConsoleTest, UnwritableLogFileIsReportedOnce)
{
    // Nothing here creates the directory, so the file cannot be opened. Both lines must still
    // reach standard output, with a single note for the two writes.
    const std::string log = m_dir.File("missing/out.log");
    g_ConsoleSettings.outputFile = log.c_str();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_pOutputConsole->Output("one\n");
    g_pOutputConsole->Output("two\n");
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ntwo\n");
    EXPECT_EQ(notes, "cannot append to the log file " + log + ": No such file or directory\n");
}

TEST_F(ConsoleTest, OutputDebugStringCopiesEveryLineToStandardError)
{
    g_ConsoleSettings.outputDebugString = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_pErrorConsole->Output("warning %s\n", "here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning here\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning here\n");
}

TEST(ErrStreamConsole, CollectsTextAndGrowsByTheNewLengthPlus1024)
{
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), 102400);
    EXPECT_STREQ(console.Text(), "");
    const std::string piece(16000, 'z');
    std::string expected;
    // Six pieces make 96000 characters, which fit in 102400. The seventh makes 112000 and forces
    // growth to 102400 + 16000 + 1024 = 119424.
    for (int i = 0; i < 6; ++i) {
        console.Output("%s", piece.c_str());
        expected += piece;
    }
    EXPECT_EQ(console.Capacity(), 102400);
    console.Output("%s", piece.c_str());
    expected += piece;
    EXPECT_EQ(console.Capacity(), 102400 + 16000 + 1024);
    EXPECT_EQ(console.Text(), expected);

    console.Clear();
    console.Output("%d-%s", 5, "x");
    EXPECT_STREQ(console.Text(), "5-x");
}

TEST(ErrStreamConsole, OnePieceIsCutToTheScratchBuffer)
{
    TErrStreamConsole console;
    const std::string piece(20000, 'q');
    console.Output("%s", piece.c_str());
    // With its terminator the kept text takes 16384 bytes; the other 3617 characters are dropped
    // although the console's own buffer has room for them.
    EXPECT_EQ(std::string(console.Text()), piece.substr(0, 16383));
}

}  // namespace
