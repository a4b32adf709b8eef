#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <string>

#include "host/dialogs/Dialogs.h"
#include "host/dialogs/scripted/ScriptedDialogs.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

using host::kErrorDialogAbort;
using host::kErrorDialogIgnore;

// Sets an environment variable for one scope and restores it after.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : m_name(name)
    {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had;
};

// A provider made from an answer list written into a scratch directory.
std::string WriteAnswers(const ScratchDir& dir, const std::string& lines)
{
    const std::string path = dir.File("answers.txt");
    WriteFile(path, lines);
    return path;
}

class ScriptedList {
public:
    explicit ScriptedList(const std::string& lines)
        : m_path(WriteAnswers(m_dir, lines)),
          m_env("LX_DIALOG_ANSWERS", m_path.c_str()),
          m_dialogs(host::Dialogs_CreateProvider())
    { }
    host::DialogProvider& operator*() { return *m_dialogs; }
    host::DialogProvider* operator->() { return m_dialogs.get(); }

private:
    ScratchDir m_dir;
    std::string m_path;
    EnvScope m_env;
    std::unique_ptr<host::DialogProvider> m_dialogs;
};

TEST(ScriptedDialogs, AnswersAreTakenInOrderAndMessageBoxesTakeNone)
{
    ScriptedList dialogs("ignore\r\nABORT\nIgnore\nbogus\nignore\nyes\nNo\nmaybe\nSome text\n\nalice:se:cret\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "a", true), kErrorDialogIgnore);
    dialogs->ShowMessage("Game", "a message is answered OK and logged");
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "b", true), kErrorDialogAbort);
    // Ignore is no answer to a dialog without the Ignore button, nor is an unknown word.
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "c", false), kErrorDialogAbort);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "d", true), kErrorDialogAbort);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "e", true), kErrorDialogIgnore);
    EXPECT_TRUE(dialogs->AskQuestion("Game", "Sure?"));
    EXPECT_FALSE(dialogs->AskQuestion("Game", "Sure?"));
    EXPECT_FALSE(dialogs->AskQuestion("Game", "Sure?"));
    std::string text = "unchanged";
    EXPECT_TRUE(dialogs->AskString("Game", "Name?", "", &text));
    EXPECT_EQ(text, "Some text");
    // An empty line cancels.
    EXPECT_FALSE(dialogs->AskString("Game", "Name?", "default", &text));
    std::string user;
    std::string password;
    EXPECT_TRUE(dialogs->AskLogin("Login", "", "", &user, &password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "se:cret");
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("Game: a message is answered OK and logged"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"Ignore\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"bogus\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"maybe\" does not answer"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("se:cret"), std::string::npos) << "a password is never logged: " << notes;
}

TEST(ScriptedDialogs, AWarningWhenTheListRunsOutAndEveryLaterDialogCancels)
{
    ScriptedList dialogs("yes\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(dialogs->AskQuestion("Game", "first"));
    dialogs->ShowMessage("Game", "still answered");
    std::string text;
    EXPECT_FALSE(dialogs->AskString("Game", "second", "x", &text));
    EXPECT_FALSE(dialogs->AskQuestion("Game", "third"));
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "fourth", true), kErrorDialogAbort);
    host::FileRequest request;
    EXPECT_FALSE(dialogs->ChooseFile("Game", request, &text));
    const std::string notes = testing::internal::GetCapturedStderr();
    const size_t first = notes.find("run out at the dialog \"Game\"");
    EXPECT_NE(first, std::string::npos) << notes;
    EXPECT_EQ(notes.find("run out", first + 1), std::string::npos) << "one warning: " << notes;
}

TEST(ScriptedDialogs, LoginWithoutAColonIsCancelledWithoutEchoingTheLine)
{
    ScriptedList dialogs("hunter2\n");
    testing::internal::CaptureStderr();
    std::string user;
    std::string password;
    EXPECT_FALSE(dialogs->AskLogin("Login", "", "", &user, &password));
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("has no \":\""), std::string::npos) << notes;
    EXPECT_EQ(notes.find("hunter2"), std::string::npos) << notes;
}

TEST(ScriptedDialogs, FileAnswersAreMadeAbsoluteAndSavesGetTheDefaultExtension)
{
    ScratchDir dir;
    const std::string answers = dir.File("answers.txt");
    WriteFile(answers, "in.png\n/abs/out\nsub/../out.txt\nnoext\n\n");
    EnvScope env("LX_DIALOG_ANSWERS", answers.c_str());
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    const std::string cwd = std::filesystem::current_path().string();

    host::FileRequest open;
    host::FileRequest save;
    save.save = true;
    save.defaultExtension = "txt";
    std::string path;
    EXPECT_TRUE(host::ChooseFile("Game", open, &path));
    EXPECT_EQ(path, cwd + "/in.png");
    EXPECT_TRUE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, "/abs/out.txt");
    EXPECT_TRUE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, cwd + "/out.txt");
    // An open dialog never adds an extension.
    EXPECT_TRUE(host::ChooseFile("Game", open, &path));
    EXPECT_EQ(path, cwd + "/noext");
    path = "unchanged";
    EXPECT_FALSE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, "unchanged");
    host::Dialogs_SetProvider(nullptr);
}

TEST(ScriptedDialogs, UnreadableListIsReportedAndAnswersAbort)
{
    testing::internal::CaptureStderr();
    host::ScriptedDialogs dialogs("/nonexistent/answers.txt");
    EXPECT_EQ(dialogs.ShowErrorDialog("Code Error", "x", true), kErrorDialogAbort);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("cannot read /nonexistent/answers.txt"), std::string::npos) << notes;
}

// A stand-in dialog program that records its arguments, one per line,
// prints the lines of the file "out" and exits with the code in the file
// "code". It uses only shell builtins, so the PATH may hold nothing else.
class FakeProgram {
public:
    explicit FakeProgram(const char* name)
    {
        WriteFile(m_dir.File(name),
                  "#!/bin/sh\n"
                  "d=\"${0%/*}\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args\"\n"
                  "while IFS= read -r l; do printf '%s\\n' \"$l\"; done < \"$d/out\"\n"
                  "read c < \"$d/code\"\n"
                  "exit $c\n");
        chmod(m_dir.File(name).c_str(), 0755);
        ExitWith(0);
        Print("");
    }
    void ExitWith(int code) { WriteFile(m_dir.File("code"), std::to_string(code)); }
    void Print(const std::string& text) { WriteFile(m_dir.File("out"), text); }
    std::string Arguments() const { return ReadFile(m_dir.File("args")); }
    const std::string& Dir() const { return m_dir.Path(); }

private:
    ScratchDir m_dir;
};

struct FakeZenity : FakeProgram {
    FakeZenity() : FakeProgram("zenity") { }
};

TEST(ZenityDialogs, UsedWithADisplayAndGivenTheTextWithoutAShell)
{
    FakeZenity zenity;
    EnvScope answers("LX_DIALOG_ANSWERS", nullptr);
    EnvScope display("DISPLAY", ":77");
    EnvScope path("PATH", (zenity.Dir() + ":/usr/bin:/bin").c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();

    const char* text = "it's $(touch pwned) \"quoted\"";
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogIgnore);
    EXPECT_EQ(zenity.Arguments(),
              std::string("--question\n--no-markup\n--title=Code Error\n--text=") + text +
                  "\n--ok-label=Abort\n--cancel-label=Ignore\n");
    zenity.ExitWith(0);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogAbort);
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "fatal", false), kErrorDialogAbort);
    EXPECT_EQ(zenity.Arguments(), "--error\n--no-markup\n--title=Code Error\n--text=fatal\n--ok-label=Abort\n");
    dialogs->ShowMessage("My Game", "hello");
    EXPECT_EQ(zenity.Arguments(), "--info\n--no-markup\n--title=My Game\n--text=hello\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The desktop environment of a test: a display and only the fake programs on the PATH.
struct DesktopScope {
    explicit DesktopScope(const std::string& dirs)
        : answers("LX_DIALOG_ANSWERS", nullptr), display("DISPLAY", ":77"), path("PATH", dirs.c_str())
    { }
    EnvScope answers;
    EnvScope display;
    EnvScope path;
};

TEST(ZenityDialogs, FileQuestionInputAndLoginArguments)
{
    FakeZenity zenity;
    DesktopScope desktop(zenity.Dir());
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());

    host::FileRequest save;
    save.save = true;
    save.title = "Save the mask";
    save.filters = {{"Image File", {"*.png"}}, {"All", {"*.png", "*.jpg"}}};
    save.directory = "/home/u";
    save.defaultName = "wave_mask";
    save.defaultExtension = "png";
    zenity.Print("/home/u/mask\n");
    std::string path;
    EXPECT_TRUE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, "/home/u/mask.png");
    EXPECT_EQ(zenity.Arguments(),
              "--file-selection\n--save\n--confirm-overwrite\n--title=Save the mask\n--filename=/home/u/wave_mask\n"
              "--file-filter=Image File | *.png\n--file-filter=All | *.png *.jpg\n");
    zenity.ExitWith(1);
    EXPECT_FALSE(host::ChooseFile("Game", host::FileRequest{}, &path));
    EXPECT_EQ(zenity.Arguments(), "--file-selection\n--title=Game\n");

    EXPECT_FALSE(host::AskQuestion("Game", "Quit?"));
    zenity.ExitWith(0);
    EXPECT_TRUE(host::AskQuestion("Game", "Quit?"));
    EXPECT_EQ(zenity.Arguments(), "--question\n--no-markup\n--title=Game\n--text=Quit?\n");

    zenity.Print("typed text\n");
    std::string text;
    EXPECT_TRUE(host::AskString("Game", "Name?", "-x $HOME", &text));
    EXPECT_EQ(text, "typed text");
    EXPECT_EQ(zenity.Arguments(), "--entry\n--title=Game\n--text=Name?\n--entry-text=-x $HOME\n");

    zenity.Print("bob|pa|ss\n");
    std::string user;
    std::string password;
    EXPECT_TRUE(host::AskLogin("Login", "", "", &user, &password));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "pa|ss");
    host::Dialogs_SetProvider(nullptr);
}

TEST(KDialogs, UsedWhenZenityIsMissingWithTextsNeverTakenAsOptions)
{
    FakeProgram kdialog("kdialog");
    DesktopScope desktop(kdialog.Dir());
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());

    host::FileRequest open;
    open.filters = {{"Image File", {"*.png"}}};
    open.directory = "/data";
    kdialog.Print("/data/a.png\n");
    std::string path;
    EXPECT_TRUE(host::ChooseFile("Game", open, &path));
    EXPECT_EQ(path, "/data/a.png");
    EXPECT_EQ(kdialog.Arguments(), "--title=Game\n--getopenfilename=/data\n--\nImage File (*.png)\n");

    std::string text;
    kdialog.Print("42\n");
    EXPECT_TRUE(host::AskString("Game", "--help", "--version", &text));
    EXPECT_EQ(text, "42");
    EXPECT_EQ(kdialog.Arguments(), "--title=Game\n--inputbox=--help\n--\n--version\n");
    host::Dialogs_SetProvider(nullptr);
}

TEST(ZenityDialogs, NotUsedWithoutADisplay)
{
    FakeZenity zenity;
    EnvScope answers("LX_DIALOG_ANSWERS", nullptr);
    EnvScope display("DISPLAY", nullptr);
    EnvScope wayland("WAYLAND_DISPLAY", nullptr);
    EnvScope path("PATH", (zenity.Dir() + ":/usr/bin:/bin").c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();
    // Standard input of a test run is no terminal, so nobody is asked.
    if (isatty(STDIN_FILENO))
        GTEST_SKIP() << "standard input is a terminal";
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "x", true), kErrorDialogAbort);
    EXPECT_FALSE(std::filesystem::exists(zenity.Dir() + "/args"));
}

TEST(TerminalDialogs, AsksUntilItGetsAnAnswer)
{
    struct Case {
        const char* typed;
        bool canIgnore;
        int answer;
    };
    const Case cases[] = {
        {"i\n", true, kErrorDialogIgnore},
        {"IGNORE\r\n", true, kErrorDialogIgnore},
        {"what\nabort\n", true, kErrorDialogAbort},
        {"i\nA\n", false, kErrorDialogAbort},
        {"", true, kErrorDialogAbort},
    };
    for (const Case& c : cases) {
        FILE* input = tmpfile();
        FILE* output = tmpfile();
        fputs(c.typed, input);
        rewind(input);
        host::TerminalDialogs dialogs(input, output);
        EXPECT_EQ(dialogs.ShowErrorDialog("Code Error", "text", c.canIgnore), c.answer) << c.typed;
        fclose(input);
        fclose(output);
    }
}

TEST(TerminalDialogs, AsksQuestionsTextAndLogins)
{
    FILE* input = tmpfile();
    FILE* output = tmpfile();
    fputs("maybe\ny\n\n.\nbob\nsecret\n", input);
    rewind(input);
    host::TerminalDialogs dialogs(input, output);
    EXPECT_TRUE(dialogs.AskQuestion("Game", "Sure?"));
    std::string text;
    // Enter keeps the default; a lone "." cancels.
    EXPECT_TRUE(dialogs.AskString("Game", "Name?", "anon", &text));
    EXPECT_EQ(text, "anon");
    EXPECT_FALSE(dialogs.AskString("Game", "Name?", "anon", &text));
    std::string user;
    std::string password;
    EXPECT_TRUE(dialogs.AskLogin("Login", "", "", &user, &password));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
    fclose(input);
    fclose(output);
}

TEST(TerminalDialogs, APasswordIsReadWithoutEcho)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    FILE* input = fdopen(slave, "r");
    FILE* output = tmpfile();
    host::TerminalDialogs dialogs(input, output);
    std::string user;
    std::string password;
    std::thread asker([&] { dialogs.AskLogin("Login", "", "", &user, &password); });
    ASSERT_EQ(write(master, "bob\n", 4), 4);
    // The password is typed once the terminal has stopped echoing.
    termios mode;
    for (int tries = 0; tries < 500; ++tries) {
        tcgetattr(slave, &mode);
        if (!(mode.c_lflag & ECHO))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(write(master, "secret\n", 7), 7);
    asker.join();
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
    tcgetattr(slave, &mode);
    EXPECT_TRUE(mode.c_lflag & ECHO) << "echo is back on";
    char echoed[256] = {};
    const ssize_t n = read(master, echoed, sizeof(echoed) - 1);
    const std::string seen(echoed, n > 0 ? size_t(n) : 0);
    EXPECT_NE(seen.find("bob"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("secret"), std::string::npos) << seen;
    fclose(input);
    fclose(output);
    close(master);
}

}  // namespace
