/*
 * Checks how the host asks the user about errors and shows messages, through a scripted answer
 * list, the zenity program and a terminal. Dialogs_CreateProvider picks the provider from the
 * environment, so those tests set their variables with EnvScope before they call it; the other
 * tests build a provider directly. Across all three, an answer that is missing, unknown or not
 * offered by the dialog ends as Abort.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "host/dialogs/Dialogs.h"
#include "host/dialogs/scripted/ScriptedDialogs.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "tests/runner/RunnerTestSupport.h"

namespace {

using host::kErrorDialogAbort;
using host::kErrorDialogIgnore;

// Sets an environment variable for one scope and restores it after.
class EnvScope {
public:
    // A null value removes the variable for the scope. The old value is copied before the change,
    // because the pointer from getenv may not stay valid after setenv.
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
    // A variable that was unset is removed again and not left empty; m_had keeps the two apart.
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

TEST(ScriptedDialogs, EveryDialogTakesTheNextLineInOrder)
{
    ScratchDir dir;
    const std::string answers = dir.File("answers.txt");
    // The lines cover a Windows line ending, mixed case, an unknown word and a last line without a
    // line break. A refused answer still uses up its line: "Ignore" is spent on dialog "c", which
    // has no such button, so "d" gets "bogus" and "e" the last "ignore".
    WriteFile(answers, "ignore\r\nok\nABORT\nIgnore\nbogus\nignore");
    EnvScope env("LX_DIALOG_ANSWERS", answers.c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();

    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "a", true), kErrorDialogIgnore);
    dialogs->ShowMessage("Game", "a message uses up its line");
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "b", true), kErrorDialogAbort);
    // Ignore is no answer to a dialog without the Ignore button, nor is an unknown word.
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "c", false), kErrorDialogAbort);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "d", true), kErrorDialogAbort);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "e", true), kErrorDialogIgnore);
    // The list has run out.
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "f", true), kErrorDialogAbort);
    const std::string notes = testing::internal::GetCapturedStderr();
    // The note quotes the word as the file spells it, so the capital letter ties it to the fourth
    // line.
    EXPECT_NE(notes.find("\"Ignore\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"bogus\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("no answer left"), std::string::npos) << notes;
}

TEST(ScriptedDialogs, UnreadableListIsReportedAndAnswersAbort)
{
    // Capturing starts before the object is made, so a report from its constructor is caught as
    // well.
    testing::internal::CaptureStderr();
    host::ScriptedDialogs dialogs("/nonexistent/answers.txt");
    EXPECT_EQ(dialogs.ShowErrorDialog("Code Error", "x", true), kErrorDialogAbort);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("cannot read /nonexistent/answers.txt"), std::string::npos) << notes;
}

// A stand-in zenity that records its arguments, one per line, and exits
// with the code in the file "code".
class FakeZenity {
public:
    FakeZenity()
    {
        // The script finds its files beside itself through $0. It overwrites "args" at each run,
        // so Arguments() shows the latest call only, and it reads "code" each time, so a test can
        // change the exit code between dialogs.
        WriteFile(m_dir.File("zenity"),
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                  "exit $(cat \"$(dirname \"$0\")/code\")\n");
        chmod(m_dir.File("zenity").c_str(), 0755);
        ExitWith(0);
    }
    void ExitWith(int code) { WriteFile(m_dir.File("code"), std::to_string(code)); }
    std::string Arguments() const { return ReadFile(m_dir.File("args")); }
    const std::string& Dir() const { return m_dir.Path(); }

private:
    ScratchDir m_dir;
};

TEST(ZenityDialogs, UsedWithADisplayAndGivenTheTextWithoutAShell)
{
    FakeZenity zenity;
    // Removed so that an answer list set in the surrounding environment does not take the place of
    // zenity.
    EnvScope answers("LX_DIALOG_ANSWERS", nullptr);
    EnvScope display("DISPLAY", ":77");
    EnvScope path("PATH", (zenity.Dir() + ":/usr/bin:/bin").c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();

    // If this text went through a shell, the command in it would create a file named "pwned" in
    // the working directory; the last check looks for that file.
    const char* text = "it's $(touch pwned) \"quoted\"";
    // Abort is the OK button and Ignore the cancel button, so exit code 1 means Ignore and 0 means
    // Abort.
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogIgnore);
    EXPECT_EQ(zenity.Arguments(),
              std::string("--question\n--no-markup\n--title=Code Error\n--text=") + text +
                  "\n--ok-label=Abort\n--cancel-label=Ignore\n");
    zenity.ExitWith(0);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogAbort);
    // The same exit code 1 must give Abort here, since this dialog has no Ignore button.
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "fatal", false), kErrorDialogAbort);
    EXPECT_EQ(zenity.Arguments(), "--error\n--no-markup\n--title=Code Error\n--text=fatal\n--ok-label=Abort\n");
    dialogs->ShowMessage("My Game", "hello");
    EXPECT_EQ(zenity.Arguments(), "--info\n--no-markup\n--title=My Game\n--text=hello\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ZenityDialogs, NotUsedWithoutADisplay)
{
    FakeZenity zenity;
    EnvScope answers("LX_DIALOG_ANSWERS", nullptr);
    EnvScope display("DISPLAY", nullptr);
    // Both display variables are removed, or a desktop session running the tests would still offer
    // a display.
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
    // With "i\nA\n" and no Ignore button, the first line is refused and the second gives Abort.
    // Empty input ends at once and must give Abort instead of asking forever.
    const Case cases[] = {
        {"i\n", true, kErrorDialogIgnore},   {"IGNORE\r\n", true, kErrorDialogIgnore},
        {"what\nabort\n", true, kErrorDialogAbort}, {"i\nA\n", false, kErrorDialogAbort},
        {"", true, kErrorDialogAbort},
    };
    for (const Case& c : cases) {
        FILE* input = tmpfile();
        FILE* output = tmpfile();
        fputs(c.typed, input);
        // Needed between writing and reading the same stream; without it the dialog would start
        // reading at the end of the typed text.
        rewind(input);
        host::TerminalDialogs dialogs(input, output);
        EXPECT_EQ(dialogs.ShowErrorDialog("Code Error", "text", c.canIgnore), c.answer) << c.typed;
        fclose(input);
        fclose(output);
    }
}

}  // namespace
