// The file-name, message, question and input dialogs as scripts call them,
// answered from the scripted list.
#include <filesystem>

#include "Files/Debug/Dialog.h"
#include "Files/IO/FileSandbox.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_State.h"
#include "InteractionTestSupport.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

bool Listed(const FileSandboxList& list, const std::string& path)
{
    return FileSandbox_IsPathListed(&list, path.c_str());
}

// A key and a mouse button held on the frame side, as the click that closed a dialog leaves them.
void HoldInput()
{
    // Each input is set in two places, the per-code array and the current value, and
    // ExpectInputCleared checks that a dialog resets both.
    g_IOFrame.keyHeld['A'] = 1;
    g_IOFrame.currentKey = 'A';
    g_IOFrame.mouseHeld[0] = 1;
    g_IOFrame.mouseButton[0] = 1;
}

void ExpectInputCleared(const char* after)
{
    EXPECT_EQ(g_IOFrame.keyHeld['A'], 0) << after;
    EXPECT_EQ(g_IOFrame.currentKey, 0) << after;
    EXPECT_EQ(g_IOFrame.mouseHeld[0], 0) << after;
    EXPECT_EQ(g_IOFrame.mouseButton[0], 0) << after;
}

TEST(FileDialogs, ChosenPathsAreAllowedCancelAddsNothingAndTheWorkingDirectoryStays)
{
    const std::string cwd = std::filesystem::current_path().string();
    // One line answers one dialog, in the order of the calls below, and an empty line cancels.
    // Adding or moving a call shifts the answers of those after it.
    ScriptedAnswers answers(
        "/pictures/in.png\n"
        "\n"
        "/out/mask\n"
        "relative/CollisionMask.txt\n"
        "/out/picked.bin\n"
        "\n");
    const Value png = Str("Image File|*.png");
    const Value txt = Str("Text File|*.txt");
    const Value name = Str("wave_mask.png");
    const Value dir = Str("/home");
    const Value title = Str("Choose");

    HoldInput();
    EXPECT_EQ(TextOf(Call("get_open_filename_ext", {&png, &name, &dir, &title})), "/pictures/in.png");
    ExpectInputCleared("an open dialog");
    EXPECT_TRUE(Listed(g_FileSandboxRead, "/pictures/in.png"));
    // An open dialog allows its path for reading only, and a save dialog allows its path for
    // writing only, as checked further down.
    EXPECT_FALSE(Listed(g_FileSandboxWrite, "/pictures/in.png"));

    HoldInput();
    EXPECT_EQ(TextOf(Call("get_open_filename", {&png, &name})), "") << "cancelled";
    ExpectInputCleared("a cancelled dialog");

    // The answer "/out/mask" has no extension, so the one from the filter "*.png" is added. The
    // path with the extension is the one that must be listed, as it is the one the script will
    // write.
    EXPECT_EQ(TextOf(Call("get_save_filename_ext", {&png, &name, &dir, &title})), "/out/mask.png");
    EXPECT_TRUE(Listed(g_FileSandboxWrite, "/out/mask.png"));
    EXPECT_FALSE(Listed(g_FileSandboxRead, "/out/mask.png"));
    // A relative answer is made absolute against the working directory, both in the result and in
    // the list.
    EXPECT_EQ(TextOf(Call("get_save_filename", {&txt, &name})), cwd + "/relative/CollisionMask.txt");
    EXPECT_TRUE(Listed(g_FileSandboxWrite, cwd + "/relative/CollisionMask.txt"));
    // A name with an extension keeps it, also when it is another one.
    EXPECT_EQ(TextOf(Call("get_save_filename", {&txt, &name})), "/out/picked.bin");
    EXPECT_EQ(TextOf(Call("get_save_filename", {&txt, &name})), "");
    // The dialogs were given "/home" as their folder; that must not move the process there.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

TEST(FileDialogs, FiltersAndTheSaveDialogsDefaultExtension)
{
    // A filter is a row of description|pattern pairs, and groups counts the pairs. The extension
    // comes from the first pattern of the first pair: "Images|*.png;*.jpg" is one group with
    // "png". The pattern "*.*" gives no extension, and a text without a bar gives no group at all.
    struct Case {
        const char* filter;
        size_t groups;
        const char* extension;
    };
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
    EXPECT_EQ(images[0].description, "Images");
    EXPECT_EQ(images[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
}

TEST(MessageDialogs, QuestionsAndInputFromTheScriptedList)
{
    // show_message takes no line from the list, so "yes" goes to the first question. The empty
    // lines cancel a get_string and a get_integer.
    ScriptedAnswers answers("yes\nno\nhello world\n\n12abc\n\nabc\n");
    const Value text = Str("Go on?");
    const Value prompt = Str("Value?");
    const Value start = Num(7);

    // With scripted answers the message text goes to the standard error stream, so it is captured
    // there.
    testing::internal::CaptureStderr();
    HoldInput();
    EXPECT_TRUE(IsUndefined(Call("show_message", {&text})));
    ExpectInputCleared("show_message");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Go on?"), std::string::npos) << logged;

    HoldInput();
    // Yes is 1 and no is 0.
    EXPECT_EQ(NumberOf(Call("show_question", {&text})), 1);
    ExpectInputCleared("show_question");
    EXPECT_EQ(NumberOf(Call("show_question", {&text})), 0);
    EXPECT_EQ(TextOf(Call("get_string", {&prompt, &start})), "hello world");
    EXPECT_EQ(TextOf(Call("get_string", {&prompt, &start})), "") << "cancelled";
    // The answer "12abc" gives 12. The starting value 7 is never handed back: a cancel leaves the
    // result undefined, and "abc" reads as 0.
    EXPECT_EQ(NumberOf(Call("get_integer", {&prompt, &start})), 12) << "the leading number";
    EXPECT_TRUE(IsUndefined(Call("get_integer", {&prompt, &start}))) << "cancel sets no result";
    EXPECT_EQ(NumberOf(Call("get_integer", {&prompt, &start})), 0) << "no number at all";
}

TEST(MessageDialogs, ShowErrorReportsTheTextAsItIs)
{
    ErrorCapture errors;
    // The percent signs would be changed or read missing arguments if the text were ever used as a
    // format string.
    const Value text = Str("100% broken %s");
    const Value abort = Num(1);
    Call("show_error", {&text, &abort});
    EXPECT_EQ(errors.Last(), "100% broken %s");
}

}  // namespace
