// The file-name, message, question and input dialogs as scripts call them,
// answered from the scripted list.
#include <filesystem>
#include <map>

#include "Files/Dialog/Dialog.h"
#include "Files/Dialog/InputQuery.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/InteractionTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using FileDialogs = InteractionTest;
using MessageDialogs = InteractionTest;
using AsyncDialogs = InteractionTest;

bool Listed(const FileSandboxList& list, const std::string& path)
{
    return FileSandbox_IsPathListed(&list, path.c_str());
}

constexpr int kKeyA = 'A';

// A key and a mouse button held on the frame side, as the click that closed a dialog leaves them.
void HoldInput()
{
    // Four fields are set by hand so that ExpectInputCleared can tell a dialog that clears the
    // input from one that leaves it alone. Call this again before each dialog to be checked, as
    // the one before has cleared them.
    g_IOFrame.keyHeld[kKeyA] = 1;
    g_IOFrame.currentKey = kKeyA;
    g_IOFrame.mouseHeld[0] = 1;
    g_IOFrame.mouseButton[0] = 1;
}

void ExpectInputCleared(const char* after)
{
    EXPECT_EQ(g_IOFrame.keyHeld[kKeyA], 0) << after;
    EXPECT_EQ(g_IOFrame.currentKey, 0) << after;
    EXPECT_EQ(g_IOFrame.mouseHeld[0], 0) << after;
    EXPECT_EQ(g_IOFrame.mouseButton[0], 0) << after;
}

TEST_F(FileDialogs, ChosenPathsAreAllowedCancelAddsNothingAndTheWorkingDirectoryStays)
{
    const std::string cwd = std::filesystem::current_path().string();
    // Each dialog takes the next line, so the calls below must keep this order. An empty line is a
    // cancel: the second and the sixth dialog are cancelled.
    ScriptedAnswers answers("/pictures/in.png\n"
                            "\n"
                            "/out/mask\n"
                            "relative/CollisionMask.txt\n"
                            "/out/picked.bin\n"
                            "\n");
    const Val png = Str("Image File|*.png");
    const Val txt = Str("Text File|*.txt");
    const Val name = Str("wave_mask.png");
    const Val dir = Str("/home");
    const Val title = Str("Choose");

    HoldInput();
    EXPECT_EQ(Text(Call("get_open_filename_ext", {png, name, dir, title})), "/pictures/in.png");
    ExpectInputCleared("an open dialog");
    // An open dialog allows its path for reading only, a save dialog for writing only; both lists
    // are checked so that neither permission spreads to the other.
    EXPECT_TRUE(Listed(g_FileSandboxRead, "/pictures/in.png"));
    EXPECT_FALSE(Listed(g_FileSandboxWrite, "/pictures/in.png"));

    HoldInput();
    EXPECT_EQ(Text(Call("get_open_filename", {png, name})), "") << "cancelled";
    ExpectInputCleared("a cancelled dialog");

    // The answer "/out/mask" has no extension and gets "png" from the filter. The path that is
    // allowed is the completed one.
    EXPECT_EQ(Text(Call("get_save_filename_ext", {png, name, dir, title})), "/out/mask.png");
    EXPECT_TRUE(Listed(g_FileSandboxWrite, "/out/mask.png"));
    EXPECT_FALSE(Listed(g_FileSandboxRead, "/out/mask.png"));
    // A relative answer is made absolute against the working directory, both in the result and in
    // the write list.
    EXPECT_EQ(Text(Call("get_save_filename", {txt, name})), cwd + "/relative/CollisionMask.txt");
    EXPECT_TRUE(Listed(g_FileSandboxWrite, cwd + "/relative/CollisionMask.txt"));
    // A name with an extension keeps it, also when it is another one.
    EXPECT_EQ(Text(Call("get_save_filename", {txt, name})), "/out/picked.bin");
    EXPECT_EQ(Text(Call("get_save_filename", {txt, name})), "");
    // Two of the dialogs were given "/home" as their folder, which must not become the working
    // directory.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

TEST_F(FileDialogs, FiltersAndTheSaveDialogsDefaultExtension)
{
    struct Case {
        const char* filter;
        size_t groups;
        const char* extension;
    };
    // A group is a description and its patterns, split by a bar. The extension comes from the
    // first pattern of the first group: "*.png;*.jpg" gives png, and a later "All Files" changes
    // nothing. "*.*" gives no extension, and a text without a bar gives no group at all.
    const Case cases[] = {
        {"Image File|*.png", 1, "png"},
        {"Text File|*.txt|All Files|*.*", 2, "txt"},
        {"Images|*.png;*.jpg", 1, "png"},
        {"All Files|*.*", 1, ""},
        {"no bar.txt", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dialog_ParseFilter(c.filter).size(), c.groups) << c.filter;
        EXPECT_EQ(Dialog_DefaultExtension(c.filter), c.extension) << c.filter;
    }
    const std::vector<host::FileFilter> images = Dialog_ParseFilter("Images|*.png;*.jpg");
    // Indexing is fine here because the table above holds the same filter with one group.
    EXPECT_EQ(images[0].description, "Images");
    EXPECT_EQ(images[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
}

TEST_F(MessageDialogs, QuestionsAndInputFromTheScriptedList)
{
    // Seven answers for the seven calls after show_message, which takes none and only writes its
    // text to stderr. Adding a call in between shifts the answers of those behind it.
    ScriptedAnswers answers("yes\nno\nhello world\n\n12abc\n\nabc\n");
    const Val text = Str("Go on?");
    const Val prompt = Str("Value?");
    const Val start = Real(7);

    testing::internal::CaptureStderr();
    HoldInput();
    EXPECT_TRUE(Call("show_message", {text}).IsUndefined());
    ExpectInputCleared("show_message");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Go on?"), std::string::npos) << logged;

    HoldInput();
    EXPECT_EQ(Number(Call("show_question", {text})), 1);
    ExpectInputCleared("show_question");
    EXPECT_EQ(Number(Call("show_question", {text})), 0);
    EXPECT_EQ(Text(Call("get_string", {prompt, start})), "hello world");
    // Cancelling gives an empty string here, not the default 7 that was passed in, while
    // get_integer below gives undefined.
    EXPECT_EQ(Text(Call("get_string", {prompt, start})), "") << "cancelled";
    EXPECT_EQ(Number(Call("get_integer", {prompt, start})), 12) << "the leading number";
    EXPECT_TRUE(Call("get_integer", {prompt, start}).IsUndefined()) << "cancel sets no result";
    EXPECT_EQ(Number(Call("get_integer", {prompt, start})), 0) << "no number at all";
}

TEST_F(MessageDialogs, ShowErrorReportsTheTextAsItIs)
{
    ErrorCapture errors;
    // The text holds percent signs on purpose: used as a format, its %s would ask for an argument
    // that is not there.
    const Val text = Str("100% broken %s");
    const Val abort = Real(1);
    Call("show_error", {text, abort});
    EXPECT_EQ(errors.Last(), "100% broken %s");
}

}  // namespace

namespace {

// Raises a finished dialog request's event by hand: its map's entries as
// text, the request gone afterwards.
std::map<std::string, std::string> TakeDialogEvent(int32_t id)
{
    HTTP_REQ_CONTEXT* record = nullptr;
    // Walks the links rather than the records, so Async_Unlink can take out the first record in
    // the same way as a later one.
    for (HTTP_REQ_CONTEXT** link = &g_pHttpRequests; *link; link = &(*link)->next) {
        if ((*link)->id == id) {
            record = *link;
            Async_Unlink(link);
            break;
        }
    }
    // The ASSERT macros need a function that returns void, so the null case is reported here and
    // then left by hand.
    EXPECT_NE(record, nullptr) << id;
    if (!record)
        return {};
    EXPECT_EQ(record->status, ASYNC_STATUS_FINISHED) << id;
    int32_t map = -1;
    // The callback builds the event's map and hands back its index through the last argument; its
    // return value names the event to raise.
    EXPECT_EQ(record->resultCallback(record, record->userData, &map), ASYNC_EVENT_DIALOG);
    std::map<std::string, std::string> entries;
    for (const char* key : {"id", "result", "value", "status", "username", "password"}) {
        Val name = Str(key);
        // A key that is missing is left out, so comparing whole maps also proves that a question
        // has no "username". Keys outside these six would go unnoticed.
        const DsMapNode* node = DsMap_Get(map)->Find(&name.v);
        if (!node)
            continue;
        // Values without text are numbers here and are written as integers, so 12.0 becomes "12".
        const char* text = RValue_Text(&node->value);
        entries[key] = text ? text : std::to_string(int64_t(node->value.real));
    }
    // The request is no longer in the list, so its map and record are released here. The entries
    // are copies and outlive both.
    DsMap_Destroy(map);
    delete record;
    return entries;
}

// False means either still waiting or not in the list, so ask before TakeDialogEvent removes the
// request.
bool Finished(int32_t id)
{
    for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
        if (record->id == id)
            return record->status == ASYNC_STATUS_FINISHED;
    }
    return false;
}

TEST_F(AsyncDialogs, AnsweredInTheOrderAskedOneAtATime)
{
    // Three answers for four dialogs, as the message takes none. The login's line is split at the
    // colon into an empty user name and the password "secret".
    ScriptedAnswers answers("12abc\nno\n:secret\n");
    const Val prompt = Str("Value?");
    const Val start = Str("1");
    const Val text = Str("Hello");
    const Val empty = Str("");

    const int32_t input = int32_t(Number(Call("get_integer_async", {prompt, start})));
    const int32_t message = int32_t(Number(Call("show_message_async", {text})));
    const int32_t question = int32_t(Number(Call("show_question_async", {text})));
    const int32_t login = int32_t(Number(Call("get_login_async", {empty, empty})));
    EXPECT_EQ(message, input + 1);
    EXPECT_TRUE(Finished(input)) << "the first dialog is shown at once";
    EXPECT_FALSE(Finished(message)) << "the others wait for it";

    using Map = std::map<std::string, std::string>;
    // The events must be taken in the order asked: taking one lets the next dialog be shown, and
    // TakeDialogEvent expects its request to be finished. "12abc" keeps the typed text as result
    // and its leading number as value.
    EXPECT_EQ(TakeDialogEvent(input),
              (Map{{"id", std::to_string(input)}, {"result", "12abc"}, {"value", "12"}, {"status", "1"}}));
    EXPECT_TRUE(Finished(message));
    EXPECT_FALSE(Finished(question));
    EXPECT_EQ(TakeDialogEvent(message), (Map{{"id", std::to_string(message)}, {"status", "1"}}));
    EXPECT_EQ(TakeDialogEvent(question),
              (Map{{"id", std::to_string(question)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    // An empty user name with OK gives status 0 and the typed password.
    EXPECT_EQ(TakeDialogEvent(login),
              (Map{{"id", std::to_string(login)}, {"username", ""}, {"password", "secret"}, {"status", "0"}}));
}

}  // namespace
