// The game held for the IDE outside the interpreter: an error shown while
// connected waits paused with its text kept for the IDE, and "Debugger
// Thread" answers the IDE while a modal dialog holds the main thread.
#include <memory>
#include <string>

#include "Files/DebugRemote/DebugValues.h"
#include "Files/DebugRemote/DebugWriters.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Window/ErrorShow.h"
#include "host/dialogs/Dialogs.h"
#include "tests/debug/DebugTestSupport.h"

namespace {

using namespace debugtest;

// Dialogs that count what they were asked; with an IDE, each dialog pauses
// the game through it and asks for its status before it answers.
class HeldDialogs : public host::DialogProvider {
public:
    void ShowMessage(const char*, const char*) override { Hold(); }
    // Counts the dialog without going through Hold, so the IDE is not asked from here. The abort
    // answer belongs with the true that Error_ShowDialog is expected to return when no IDE is
    // connected.
    int ShowErrorDialog(const char*, const char*, bool) override
    {
        ++shown;
        return host::kErrorDialogAbort;
    }
    bool OpenFile(const char*, const std::vector<host::FileFilter>&, std::string*) override { return false; }
    bool AskQuestion(const char*, const char*) override
    {
        Hold();
        return true;
    }
    bool AskString(const char*, const char*, const char*, std::string*) override
    {
        Hold();
        return false;
    }

    // Runs on the thread that called the builtin, inside the dialog. That thread is stuck here
    // until NextStop returns, so the IDE's pause has to be answered from another thread.
    void Hold()
    {
        ++shown;
        if (!ide)
            return;
        ide->Send(kPause);
        status = ide->NextStop();
    }

    Ide* ide = nullptr;
    int shown = 0;
    Status status{false, -2, ""};
};

class DebugWaitTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        auto provider = std::make_unique<HeldDialogs>();
        // The raw pointer is taken before the move, since the provider is owned by the dialog
        // layer afterwards. It must not be used once TearDown has set another provider.
        dialogs = provider.get();
        host::Dialogs_SetProvider(std::move(provider));
    }
    void TearDown() override
    {
        host::Dialogs_SetProvider(nullptr);
        DebugTest::TearDown();
    }
    HeldDialogs* dialogs = nullptr;
};

std::string LastErrorWritten()
{
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    Debug_WriteLastError(&buffer);
    // The text follows a 4-byte length that counts the closing zero, so length - 1 drops it: an
    // empty text has length 1 and gives "". The subtraction relies on a length of at least 1.
    const uint32_t length = ReadWord(buffer.data);
    return std::string(reinterpret_cast<const char*>(buffer.data) + 4, length - 1);
}

// A program-state reply that holds what it writes whole, which empties the
// gathered text and the last error it sent.
void SendProgramState()
{
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_BeginReply(&reply, kProgramState);
    Debug_WriteVMState(&reply, 0);
}

TEST_F(DebugWaitTest, AnErrorWhileConnectedWaitsPausedAndKeepsItsText)
{
    Ide ide(port);
    Connect(ide);
    // Both requests are sent ahead because Error_ShowDialog holds this same thread until it is
    // resumed. The status request goes first, so that its answer is written while the game is
    // still paused.
    ide.SendStatus();
    ide.Send(kResume);
    EXPECT_FALSE(Error_ShowDialog("boom\tat\r\nline 2", true)) << "the game goes on";
    EXPECT_TRUE(ide.ReadStatus([] {}).paused) << "the IDE was answered while the game waited";
    EXPECT_EQ(dialogs->shown, 0);
    EXPECT_FALSE(Debug_IsPaused());
    // The kept text begins with a rule of 43 underscores on its own line. The tab arrives as
    // spaces, while the line break inside the message stays.
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    EXPECT_EQ(LastErrorWritten(), rule + "boom       at\r\nline 2");
    EXPECT_EQ(LastErrorWritten(), rule + "boom       at\r\nline 2") << "kept until a reply holds it";
    SendProgramState();
    EXPECT_EQ(LastErrorWritten(), "") << "the text goes with the first reply that holds it";
}

TEST_F(DebugWaitTest, WithoutTheIdeTheErrorDialogShows)
{
    // Connect was not called, so the error goes to the dialog provider and nothing is kept for an
    // IDE.
    EXPECT_TRUE(Error_ShowDialog("boom", true));
    EXPECT_EQ(dialogs->shown, 1);
    EXPECT_EQ(LastErrorWritten(), "");
}

TEST_F(DebugWaitTest, TheDebuggerThreadAnswersWhileAModalDialogHoldsTheGame)
{
    int32_t id = -1;
    // Registers the builtins only when the lookup fails, so they are not added again if an earlier
    // test in this process did it.
    if (!Function_Find("show_message", &id))
        InitInteractionFunctions();
    Ide ide(port);
    Connect(ide);
    g_GameHeader.debug = 0;
    dialogs->ide = &ide;
    struct Case {
        const char* builtin;
        std::vector<Val> args;
        bool announced;
    } cases[] = {
        {"show_message", {Str("hello")}, true},
        {"show_question", {Str("sure?")}, true},
        {"get_string", {Str("name?"), Str("")}, false},
    };
    for (const Case& c : cases) {
        // The previous dialog leaves a message, the paused state and a paused status behind.
        // Without this reset the next case could pass on those leftovers.
        Debug_ClearMessages();
        Debug_SetPaused(false);
        dialogs->status = Status{false, -2, ""};
        Call(c.builtin, c.args);
        EXPECT_TRUE(dialogs->status.paused) << c.builtin;
        EXPECT_TRUE(Debug_IsPaused()) << c.builtin;
        const DebugMessageList& messages = Debug_Messages();
        // An assertion that ends the test, because records[0] is read next and must exist. The two
        // show_ dialogs leave one message, get_string none.
        ASSERT_EQ(messages.count, c.announced ? 1 : 0) << c.builtin;
        if (c.announced) {
            EXPECT_EQ(messages.records[0].kind, kDebugMessageText);
            EXPECT_STREQ(messages.records[0].text, "Show modal dialog");
        }
    }
    EXPECT_EQ(dialogs->shown, 3);
}

TEST_F(DebugWaitTest, WritersSendGatheredTextOnceAndEmptyListsWithoutWant)
{
    Debug_AppendOutput("line one\n");
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    Debug_WriteOutputText(&buffer);
    // The reply between the two writes empties the gathered text, so the second
    // Debug_WriteOutputText has only an empty string left.
    SendProgramState();
    Debug_WriteOutputText(&buffer);
    Debug_WriteTexturesAndSurfaces(&buffer, false);
    Debug_WriteString(&buffer, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(buffer.data), size_t(buffer.cursor));
    // Lengths count the closing zero: "line one\n" is 9 characters and gives 10, the emptied text
    // gives 1, "<null>" gives 7. The two zero words are the empty texture and surface lists. The
    // explicit sizes keep the zero bytes, at which a plain literal would be cut.
    const std::string expected = Words({10}) + std::string("line one\n\0", 10) + Words({1}) + std::string(1, '\0') +
        Words({0, 0}) + Words({7}) + std::string("<null>\0", 7);
    EXPECT_EQ(bytes, expected);
}

TEST_F(DebugWaitTest, RequestFieldsPastTheEndReadAsMinusThree)
{
    // After the command word come a string whose length 5 is true and one that claims 1000 bytes
    // with nothing behind it.
    std::string packet = Packet(kStep) + Words({5}) + "abcde" + Words({1000});
    auto* bytes = reinterpret_cast<uint8_t*>(packet.data());
    Buffer_Standard request;
    request.InitFromMemory(bytes, int32_t(packet.size()), BUFFER_FIXED, 1, false);
    request.Seek(BUFFER_SEEK_START, 12);
    EXPECT_EQ(Debug_ReadU32(&request), kStep);
    char* text = Debug_ReadString(&request);
    EXPECT_STREQ(text, "abcde");
    MemoryManager_Free(text);
    text = Debug_ReadString(&request);
    EXPECT_STREQ(text, "") << "a length past the end takes what is left";
    MemoryManager_Free(text);
    // 4294967293 is 2^32 - 3, the same -3 read as unsigned.
    EXPECT_EQ(Debug_ReadU32(&request), 4294967293u);
    EXPECT_EQ(Debug_ReadS32(&request), -3);
}

}  // namespace
