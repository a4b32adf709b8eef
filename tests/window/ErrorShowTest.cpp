/*
 * Checks how an error text is laid out for the dialog and what showing one does to the global
 * error state. The effects of Error_Show are read from captured stdout, from the calls the
 * recording dialogs keep, and from g_pLastError, the two error flags and g_PendingRoom. These
 * globals outlive a test, so the fixture resets them before and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/ErrorRecord.h"
#include "Files/Code/Value/RValue.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Window/ErrorShow.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

std::string Layout(const char* text)
{
    // The caller must free the layout, so its text is copied first.
    char* layout = ErrorDialog_Layout(text);
    std::string copy = layout;
    MemoryManager_Free(layout);
    return copy;
}

const std::string kRule = "\r\n" + std::string(43, '_') + "\r\n";

TEST(ErrorDialogLayout, TabsLineEndsAndTheRule)
{
    struct Case {
        const char* text;
        std::string shown;
    };
    // A tab becomes seven spaces whatever its column; \r\n and \n\r each count as one break, \n\n
    // as two, and a break comes out as \r\n.
    const Case cases[] = {
        {"", kRule},
        {"a\tb", kRule + "a       b"},
        {"one\r\ntwo\n\rthree\rfour\nfive", kRule + "one\r\ntwo\r\nthree\r\nfour\r\nfive"},
        {"blank\n\nline\r\n\r\nkept", kRule + "blank\r\n\r\nline\r\n\r\nkept"},
        {"ends\n", kRule + "ends\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout(c.text), c.shown) << c.text;
}

TEST(ErrorDialogLayout, LongLayoutIsCutToTwiceTheTextPlus255)
{
    // The rule takes 47 characters and 100 tabs would add 700, 747 in all; the cut at 2 * 100 +
    // 255 = 455 leaves 408 spaces.
    const std::string tabs(100, '\t');
    const std::string shown = Layout(tabs.c_str());
    EXPECT_EQ(shown.size(), 2 * tabs.size() + 255);
    EXPECT_EQ(shown.substr(0, kRule.size()), kRule);
    EXPECT_EQ(shown.find_first_not_of(' ', kRule.size()), std::string::npos);
}

// A fresh error state with a dialog that answers from a list.
class ErrorShowTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        host::Dialogs_SetProvider(nullptr);
    }

    static void Reset()
    {
        g_ErrorAborting = false;
        g_ErrorOccurred = false;
        g_PendingRoom = PENDING_ROOM_NONE;
        if (g_pLastError)
            RefString_Release(g_pLastError);
        g_pLastError = nullptr;
    }

    static std::string Show(const char* text, bool fatal)
    {
        testing::internal::CaptureStdout();
        Error_Show(text, fatal);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ErrorShowTest, IgnoredErrorIsRecordedAndTheGameGoesOn)
{
    RecordingDialogs::Install({host::kErrorDialogIgnore});
    EXPECT_EQ(Show("first\tproblem", false), "ERROR!!! :: first\tproblem\n");
    ASSERT_EQ(RecordingDialogs::Calls().size(), 1u);
    EXPECT_EQ(RecordingDialogs::Calls()[0].caption, "Code Error");
    EXPECT_EQ(RecordingDialogs::Calls()[0].text, kRule + "first       problem");
    EXPECT_TRUE(RecordingDialogs::Calls()[0].canIgnore);
    EXPECT_STREQ(g_pLastError->text, "first\tproblem");
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
}

TEST_F(ErrorShowTest, AbortMakesAnErrorFatal)
{
    // The error is not fatal by its argument; the Abort answer alone leads to the room request a
    // fatal error makes.
    RecordingDialogs::Install({host::kErrorDialogAbort});
    Show("stop", false);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);
}

TEST_F(ErrorShowTest, FatalErrorOffersNoIgnoreAndLaterErrorsAreIgnored)
{
    RecordingDialogs::Install();
    Show("fatal one", true);
    ASSERT_EQ(RecordingDialogs::Calls().size(), 1u);
    EXPECT_FALSE(RecordingDialogs::Calls()[0].canIgnore);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);

    // Cleared so that a second abort request would show; the ignored error must also add no
    // output, dialog or record.
    g_PendingRoom = PENDING_ROOM_NONE;
    EXPECT_EQ(Show("second one", true), "");
    EXPECT_EQ(RecordingDialogs::Calls().size(), 1u);
    EXPECT_STREQ(g_pLastError->text, "fatal one");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
}

TEST_F(ErrorShowTest, SuppressedErrorWritesNoLineButIsRecorded)
{
    RecordingDialogs::Install({host::kErrorDialogIgnore, host::kErrorDialogIgnore});
    // Recorded outside the scope, so that finding "new" below proves the record was replaced.
    Show("old", false);
    ErrorSuppressScope suppress;
    EXPECT_EQ(Show("new", false), "");
    EXPECT_STREQ(g_pLastError->text, "new");
}

}  // namespace
