/*
 * Checks the dialog providers: answers scripted in a file, the zenity and kdialog programs, the
 * terminal, and none at all, along with the text clean-up they share. Most tests first set
 * environment variables that decide which provider Dialogs_CreateProvider makes, then call that
 * provider directly or install it with Dialogs_SetProvider and use the free functions. Fake shell
 * scripts stand in for the desktop programs and record their arguments in a scratch folder, and
 * temporary files or a pseudo-terminal stand in for the user's terminal. Environment and installed
 * provider are shared by the whole process, so scopes restore the one and tests reset the other to
 * null.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <string>

#include "host/dialogs/DialogText.h"
#include "host/dialogs/Dialogs.h"
#include "host/dialogs/Program.h"
#include "host/dialogs/none/NoDialogs.h"
#include "host/dialogs/scripted/ScriptedDialogs.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

using host::kErrorDialogAbort;
using host::kErrorDialogIgnore;

// Sets an environment variable for one scope and restores it after.
class EnvScope {
public:
    // A null value unsets the variable for the scope. The old value is copied into a string
    // because the pointer from getenv may no longer hold once setenv or unsetenv has run.
    EnvScope(const char* name, const char* value) : m_name(name)
    {
        const char* old = getenv(name);
        // Kept apart from the text, so that a variable that was set but empty comes back as empty
        // and not as unset.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Scopes on the same variable restore properly only when they end in the reverse order of
    // their making, as local variables and members do.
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

// Holds a provider together with the answer file and the variable it was made from, and is used
// like a pointer to that provider.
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
    // The order of these members matters, since they are initialised in it: the folder, then the
    // file in it, then the variable naming the file, and only then the provider, which is chosen
    // by that variable. Destruction runs backwards, so the folder goes last.
    ScratchDir m_dir;
    std::string m_path;
    EnvScope m_env;
    std::unique_ptr<host::DialogProvider> m_dialogs;
};

TEST(ScriptedDialogs, AnswersAreTakenInOrderAndMessageBoxesTakeNone)
{
    // One line answers one dialog. The list mixes line ends and letter case, since "ignore\r\n"
    // and "ABORT" have to count as the plain words, and it holds lines that do not fit the dialog
    // they meet.
    ScriptedList dialogs("ignore\r\nABORT\nIgnore\nbogus\nignore\nyes\nNo\nmaybe\nSome text\n\nalice:se:cret\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "a", true), kErrorDialogIgnore);
    // Takes no line: the next error dialog still gets "ABORT", the second one in the list.
    dialogs->ShowMessage("Game", "a message is answered OK and logged");
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "b", true), kErrorDialogAbort);
    // Ignore is no answer to a dialog without the Ignore button, nor is an unknown word.
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "c", false), kErrorDialogAbort);
    // The line here is "bogus". An unfit line is used up all the same, so the dialog after this
    // one gets the next "ignore".
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "d", true), kErrorDialogAbort);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "e", true), kErrorDialogIgnore);
    EXPECT_TRUE(dialogs->AskQuestion("Game", "Sure?"));
    EXPECT_FALSE(dialogs->AskQuestion("Game", "Sure?"));
    // The line is "maybe", which counts as no.
    EXPECT_FALSE(dialogs->AskQuestion("Game", "Sure?"));
    std::string text = "unchanged";
    EXPECT_TRUE(dialogs->AskString("Game", "Name?", "", &text));
    EXPECT_EQ(text, "Some text");
    // An empty line cancels.
    EXPECT_FALSE(dialogs->AskString("Game", "Name?", "default", &text));
    std::string user;
    std::string password;
    // The line "alice:se:cret" is split at its first colon, so a password may hold colons while a
    // user name may not.
    EXPECT_TRUE(dialogs->AskLogin("Login", "", "", &user, &password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "se:cret");
    const std::string notes = testing::internal::GetCapturedStderr();
    // The notes on standard error tell whoever wrote the list what was shown and which lines did
    // not fit.
    EXPECT_NE(notes.find("Game: a message is answered OK and logged"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"Ignore\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"bogus\" does not answer"), std::string::npos) << notes;
    EXPECT_NE(notes.find("\"maybe\" does not answer"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("se:cret"), std::string::npos) << "a password is never logged: " << notes;
}

TEST(ScriptedDialogs, AWarningWhenTheListRunsOutAndEveryLaterDialogCancels)
{
    // There is a single answer for five dialogs that need one. The message in between needs none
    // and is no reason for the warning.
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
    // The search goes on just behind the first warning, so a second one anywhere later would be
    // found.
    EXPECT_EQ(notes.find("run out", first + 1), std::string::npos) << "one warning: " << notes;
}

TEST(ScriptedDialogs, LoginWithoutAColonIsCancelledWithoutEchoingTheLine)
{
    ScriptedList dialogs("hunter2\n");
    testing::internal::CaptureStderr();
    std::string user;
    std::string password;
    // A line without a colon might be a bare password, so the note may say what is missing but
    // must not quote the line.
    EXPECT_FALSE(dialogs->AskLogin("Login", "", "", &user, &password));
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("has no \":\""), std::string::npos) << notes;
    EXPECT_EQ(notes.find("hunter2"), std::string::npos) << notes;
}

TEST(ScriptedDialogs, FileAnswersAreMadeAbsoluteAndSavesGetTheDefaultExtension)
{
    ScratchDir dir;
    const std::string answers = dir.File("answers.txt");
    // The answers in turn: a relative name for opening, an absolute name without an extension for
    // saving, a relative one that already ends in ".txt", a name without an extension for opening,
    // and an empty line that cancels.
    WriteFile(answers, "in.png\n/abs/out\nsub/../out.txt\nnoext\n\n");
    EnvScope env("LX_DIALOG_ANSWERS", answers.c_str());
    // The provider is made after the variable is set and then installed, because this test goes
    // through host::ChooseFile and not through the provider itself.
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
    // "sub/../out.txt" is also tidied to "out.txt", and no second ".txt" is added.
    EXPECT_TRUE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, cwd + "/out.txt");
    // An open dialog never adds an extension.
    EXPECT_TRUE(host::ChooseFile("Game", open, &path));
    EXPECT_EQ(path, cwd + "/noext");
    // A cancelled dialog must leave the caller's string alone; the known text shows whether it was
    // written.
    path = "unchanged";
    EXPECT_FALSE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, "unchanged");
    host::Dialogs_SetProvider(nullptr);
}

TEST(ScriptedDialogs, UnreadableListIsReportedAndAnswersAbort)
{
    testing::internal::CaptureStderr();
    // Made directly, not through the environment. Ignore is allowed in the dialog below, yet
    // without a readable list the answer is Abort.
    host::ScriptedDialogs dialogs("/nonexistent/answers.txt");
    EXPECT_EQ(dialogs.ShowErrorDialog("Code Error", "x", true), kErrorDialogAbort);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("cannot read /nonexistent/answers.txt"), std::string::npos) << notes;
}

// A stand-in dialog program that records its arguments, one per line (and
// those of every run in "all"), prints the lines of the file "out" (or of
// "out.N" on its Nth run, when there is one) and exits with the code in the
// file "code". It uses only shell builtins, so the PATH may hold nothing else.
class FakeProgram {
public:
    // Writes the script under the given name. It finds its folder from its own path in $0, raises
    // the count in "runs", empties "args" and writes this run's arguments there and to the end of
    // "all". The output comes from "out.N" if that exists for run N, otherwise from "out".
    explicit FakeProgram(const char* name)
    {
        WriteFile(
            m_dir.File(name),
            "#!/bin/sh\n"
            "d=\"${0%/*}\"\n"
            "n=0; read n < \"$d/runs\"; n=$((n + 1)); echo $n > \"$d/runs\"\n"
            ": > \"$d/args\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$d/args\"; printf '%s\\n' \"$a\" >> \"$d/all\"; done\n"
            "o=\"$d/out\"; [ -f \"$o.$n\" ] && o=\"$o.$n\"\n"
            "while IFS= read -r l; do printf '%s\\n' \"$l\"; done < \"$o\"\n"
            "read c < \"$d/code\"\n"
            "exit $c\n");
        // Without the execute permission the script could not be started as a program.
        chmod(m_dir.File(name).c_str(), 0755);
        // The script reads "runs", "code" and "out" on every run, so all three are there before
        // the first one. By default it prints nothing and exits with 0.
        WriteFile(m_dir.File("runs"), "0\n");
        ExitWith(0);
        Print("");
    }
    // The number is written without a line end. The shell's read then reports failure but still
    // sets the variable, so the exit code arrives.
    void ExitWith(int code) { WriteFile(m_dir.File("code"), std::to_string(code)); }
    // The text needs a line end after its last line, as the script's read loop drops a last line
    // without one.
    void Print(const std::string& text) { WriteFile(m_dir.File("out"), text); }
    // What the run after `runs` more runs prints.
    void PrintOnRun(int runs, const std::string& text)
    {
        // "runs" holds the number of runs so far. If that is 5, a call with 1 writes "out.6",
        // which the very next run prints.
        const int run = std::stoi(ReadFile(m_dir.File("runs"))) + runs;
        WriteFile(m_dir.Path() + "/out." + std::to_string(run), text);
    }
    // Covers the latest run only. Each argument ends with a line end, so an argument that itself
    // holds one would look like two.
    std::string Arguments() const { return ReadFile(m_dir.File("args")); }
    // The arguments of every run since the last call.
    std::string AllArguments() const
    {
        // Reading also deletes the file, so calling this once and ignoring the result starts a
        // fresh record.
        const std::string all = ReadFile(m_dir.File("all"));
        std::filesystem::remove(m_dir.File("all"));
        return all;
    }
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
    // The folder of the fake comes first, so it is found before a zenity that the system may have.
    // The system folders stay on the PATH, which leaves touch within reach should the text ever go
    // through a shell.
    EnvScope path("PATH", (zenity.Dir() + ":/usr/bin:/bin").c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();

    const char* text = "it's $(touch pwned) \"quoted\"";
    // The question's OK button is labelled Abort and its cancel button Ignore, so exit code 1
    // means Ignore and 0 means Abort.
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogIgnore);
    EXPECT_EQ(zenity.Arguments(),
              std::string("--question\n--no-markup\n--title=Code Error\n--text=") + text +
                  "\n--ok-label=Abort\n--cancel-label=Ignore\n");
    zenity.ExitWith(0);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", text, true), kErrorDialogAbort);
    // The same exit code 1 without an Ignore button has to mean Abort, for instance when the
    // window is just closed.
    zenity.ExitWith(1);
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "fatal", false), kErrorDialogAbort);
    EXPECT_EQ(zenity.Arguments(), "--error\n--no-markup\n--title=Code Error\n--text=fatal\n--ok-label=Abort\n");
    dialogs->ShowMessage("My Game", "hello");
    EXPECT_EQ(zenity.Arguments(), "--info\n--no-markup\n--title=My Game\n--text=hello\n");
    // The file would exist in the current folder if a shell had run the $(touch pwned) in the
    // text.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The desktop environment of a test: a display and only the fake programs on the PATH.
struct DesktopScope {
    // The answer list is unset so that a script of answers in the surrounding environment cannot
    // take the place of the program under test.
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
    // The program answers with a name that has no extension, so the ".png" expected below comes
    // from defaultExtension and not from the program.
    zenity.Print("/home/u/mask\n");
    std::string path;
    EXPECT_TRUE(host::ChooseFile("Game", save, &path));
    EXPECT_EQ(path, "/home/u/mask.png");
    EXPECT_EQ(zenity.Arguments(),
              "--file-selection\n--save\n--confirm-overwrite\n--title=Save the mask\n--filename=/home/u/wave_mask\n"
              "--file-filter=Image File | *.png\n--file-filter=All | *.png *.jpg\n");
    // Exit code 1 is a cancel. The empty request has no title, so the caption "Game" is used, and
    // no options for a folder or filters are passed.
    zenity.ExitWith(1);
    EXPECT_FALSE(host::ChooseFile("Game", host::FileRequest{}, &path));
    EXPECT_EQ(zenity.Arguments(), "--file-selection\n--title=Game\n");

    EXPECT_FALSE(host::AskQuestion("Game", "Quit?"));
    zenity.ExitWith(0);
    EXPECT_TRUE(host::AskQuestion("Game", "Quit?"));
    EXPECT_EQ(zenity.Arguments(), "--question\n--no-markup\n--title=Game\n--text=Quit?\n");

    zenity.Print("typed text\n");
    std::string text;
    // The default text starts with a dash and names a variable. It has to reach the program as one
    // argument, tied to its option by "=", and unexpanded.
    EXPECT_TRUE(host::AskString("Game", "Name?", "-x $HOME", &text));
    EXPECT_EQ(text, "typed text");
    EXPECT_EQ(zenity.Arguments(), "--entry\n--title=Game\n--text=Name?\n--entry-text=-x $HOME\n");

    // The user name and the password come from two boxes: a "|" in either stays.
    zenity.AllArguments();
    // The first box, for the name, and the second, for the password, get answers of their own.
    // Counting from the runs so far keeps this right whatever ran before.
    zenity.PrintOnRun(1, "b|ob\n");
    zenity.PrintOnRun(2, "pa|ss\n");
    std::string user;
    std::string password;
    EXPECT_TRUE(host::AskLogin("Login", "bob", "default secret", &user, &password));
    EXPECT_EQ(user, "b|ob");
    EXPECT_EQ(password, "pa|ss");
    // The default password is in neither box's arguments. Command lines can be read by other
    // processes, for example through /proc, so it must not be put there.
    EXPECT_EQ(zenity.AllArguments(),
              "--entry\n--title=Login\n--text=Username\n--entry-text=bob\n--password\n--title=Login\n");
    host::Dialogs_SetProvider(nullptr);
}

TEST(KDialogs, UsedWhenZenityIsMissingWithTextsNeverTakenAsOptions)
{
    FakeProgram kdialog("kdialog");
    // The PATH holds nothing but the folder of the fake, so no zenity can be found and kdialog is
    // next.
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
    // Both texts look like options. The first is tied to --inputbox by "=", and the second follows
    // a lone "--", which ends the options.
    EXPECT_TRUE(host::AskString("Game", "--help", "--version", &text));
    EXPECT_EQ(text, "42");
    EXPECT_EQ(kdialog.Arguments(), "--title=Game\n--inputbox=--help\n--\n--version\n");
    host::Dialogs_SetProvider(nullptr);
}

// A text of the game with bytes of no UTF-8 sequence (a peer's Latin-1, a cut
// character) reaches the program as well-formed UTF-8, which it shows; a
// path stays as its bytes.
TEST(DialogProgram, TextsReachTheProgramAsWellFormedUtf8AndPathsAsTheirBytes)
{
    // The bytes are a lone Latin-1 E9, a proper two-byte character C3 A9, and E2 82, the start of
    // a three-byte character that is cut off.
    const std::string bad = "caf\xE9 \xC3\xA9 \xE2\x82";
    // Every byte that fits no sequence becomes one U+FFFD, written EF BF BD, so the cut E2 82
    // gives two of them. The proper character passes unchanged.
    const std::string shown = "caf\xEF\xBF\xBD \xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD";
    for (const char* name : {"zenity", "kdialog"}) {
        FakeProgram program(name);
        DesktopScope desktop(program.Dir());
        host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
        host::ShowMessage(bad.c_str(), bad.c_str());
        EXPECT_EQ(program.Arguments().find('\xE9'), std::string::npos) << name;
        EXPECT_NE(program.Arguments().find("=" + shown + "\n"), std::string::npos) << name << program.Arguments();
        host::ShowErrorDialog(bad.c_str(), bad.c_str(), true);
        EXPECT_EQ(program.Arguments().find('\xE9'), std::string::npos) << name;
        std::string typed;
        // The answer does not matter here, only the arguments that the program was given.
        host::AskString("Game", "Name?", bad.c_str(), &typed);
        EXPECT_NE(program.Arguments().find(shown + "\n"), std::string::npos) << name << program.Arguments();

        host::FileRequest save;
        save.save = true;
        // A file name on Linux is a row of bytes and need not be UTF-8. Replacing the E9 would
        // name another folder, so it has to arrive as it is.
        save.directory = "/data/\xE9";
        program.Print("/data/a.png\n");
        EXPECT_TRUE(host::ChooseFile("Game", save, &typed));
        EXPECT_NE(program.Arguments().find("/data/\xE9"), std::string::npos) << name;
        host::Dialogs_SetProvider(nullptr);
    }
}

TEST(ZenityDialogs, NotUsedWithoutADisplay)
{
    FakeZenity zenity;
    EnvScope answers("LX_DIALOG_ANSWERS", nullptr);
    EnvScope display("DISPLAY", nullptr);
    // Both variables have to be unset, as a Wayland session may offer a display without DISPLAY.
    EnvScope wayland("WAYLAND_DISPLAY", nullptr);
    // The fake can be found on this PATH, so only the missing display keeps it from being used.
    EnvScope path("PATH", (zenity.Dir() + ":/usr/bin:/bin").c_str());
    const std::unique_ptr<host::DialogProvider> dialogs = host::Dialogs_CreateProvider();
    // Standard input of a test run is no terminal, so nobody is asked.
    if (isatty(STDIN_FILENO))
        GTEST_SKIP() << "standard input is a terminal";
    EXPECT_EQ(dialogs->ShowErrorDialog("Code Error", "x", true), kErrorDialogAbort);
    // The script creates "args" on its first run and the constructor does not, so a missing file
    // proves that it never ran.
    EXPECT_FALSE(std::filesystem::exists(zenity.Dir() + "/args"));
}

TEST(TerminalDialogs, AsksUntilItGetsAnAnswer)
{
    struct Case {
        const char* typed;
        bool canIgnore;
        int answer;
    };
    // Unknown words are asked again: "what" is skipped and "abort" counts. Without the Ignore
    // button "i" is such a word too, so the following "A" decides. An input that ends without an
    // answer gives Abort.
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
        // Goes back to the start so that the dialog reads what was just written. C also requires a
        // repositioning between writing and reading one stream.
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
    // The lines in turn: "maybe" is no answer and the question is asked again, "y" accepts, the
    // empty line keeps the default, "." cancels, and the last two are the name and the password.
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
    // A pseudo-terminal is needed because a plain file has no echo to switch off. What is written
    // to the master arrives at the slave as if typed, and the echo can be read back from the
    // master.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The stream now owns the slave descriptor, so fclose closes it and only the master is closed
    // by hand.
    FILE* input = fdopen(slave, "r");
    FILE* output = tmpfile();
    host::TerminalDialogs dialogs(input, output);
    std::string user;
    std::string password;
    // AskLogin blocks until both lines are in, so it runs on a thread of its own while the test
    // types. The two strings are read only after the join.
    std::thread asker([&] { dialogs.AskLogin("Login", "", "", &user, &password); });
    ASSERT_EQ(write(master, "bob\n", 4), 4);
    // The password is typed once the terminal has stopped echoing.
    termios mode;
    // Waits up to five seconds, 500 times 10 ms. The terminal echoes bytes as they arrive, so a
    // password typed before ECHO is off would be seen whatever the dialog does.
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
    // The prompts go to the temporary file, so only the echo is waiting here. The name must be in
    // it, which shows that echoing worked at all, and the password must not.
    const ssize_t n = read(master, echoed, sizeof(echoed) - 1);
    const std::string seen(echoed, n > 0 ? size_t(n) : 0);
    EXPECT_NE(seen.find("bob"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("secret"), std::string::npos) << seen;
    fclose(input);
    fclose(output);
    close(master);
}

TEST(DialogText, ATerminalShowsPrintableTextAndEscapesEveryControl)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // "\r\n" becomes a plain line end, while a lone "\r", which would let text overwrite its own
    // line, is escaped. Some literals are split in two because a hex escape takes every hex digit
    // that follows: "\x9B" and "2J" written together would read the 2 as part of the number.
    const Case cases[] = {
        {"plain \xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\ttab\nline",
         "plain \xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\ttab\nline"},
        {"\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
        {"a\r\nb\rc\x7F\x01", "a\nb\\x0Dc\\x7F\\x01"},
        // C1 controls (CSI, NEL) escaped, the no-break space after them kept.
        {"\xC2\x9B"
         "2J\xC2\x85\xC2\xA0",
         "\\xC2\\x9B"
         "2J\\xC2\\x85\xC2\xA0"},
        // A lone CSI byte, an overlong "/", a surrogate, a cut sequence, past U+10FFFF.
        {"\x9B|\xC0\xAF|\xED\xA0\x80|\xE2\x82|\xF4\x90\x80\x80",
         "\\x9B|\\xC0\\xAF|\\xED\\xA0\\x80|\\xE2\\x82|\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::DialogText_ForTerminal(c.text), c.shown) << c.text;
}

// A message that no dialog could show goes to standard error, which may be
// the terminal, without the game's control sequences.
TEST(DialogText, AMessageNoDialogShowedIsLoggedWithItsControlsEscaped)
{
    ScratchDir dir;
    const std::string script = dir.File("zenity");
    // The script ends itself by a signal, so it starts but leaves no exit code that could count as
    // an answer, and the message has to go to the log.
    WriteFile(script, "#!/bin/bash\nkill -9 $$\n");
    chmod(script.c_str(), 0755);
    DesktopScope desktop(dir.Path());
    const char* text = "peer \x1B]0;TITLE\x07\x1B[2J hi";
    host::NoDialogs none;
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    // The same check runs on the provider without dialogs and on the one whose program fails. The
    // cast gives both list entries one pointer type, which the loop needs to deduce the list.
    for (host::DialogProvider* provider : {static_cast<host::DialogProvider*>(&none), &host::Dialogs_Provider()}) {
        testing::internal::CaptureStderr();
        provider->ShowMessage("Game\x1B[2J", text);
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(notes.find('\x1B'), std::string::npos) << notes;
        EXPECT_NE(notes.find("Game\\x1B[2J: peer \\x1B]0;TITLE\\x07\\x1B[2J hi\n"), std::string::npos) << notes;
    }
    host::Dialogs_SetProvider(nullptr);
}

TEST(DialogText, ACutKeepsWholeCharactersAndShowsThatTheTextGoesOn)
{
    struct Case {
        std::string text;
        size_t limit;
        std::string cut;
    };
    const std::string e = "\xC3\xA9";
    // The ellipsis takes three bytes and counts towards the limit. A limit of 5 leaves room for
    // "ab", and 8 leaves 5 bytes, which hold two whole two-byte characters, while 9 leaves 6 and
    // holds three. A text that fits is not touched, and a limit too small for the ellipsis gives
    // an empty text.
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, "ab\xE2\x80\xA6"},
        {e + e + e + e + e, 8, e + e + "\xE2\x80\xA6"},
        {e + e + e + e + e, 9, e + e + e + "\xE2\x80\xA6"},
        {"abcdef", 2, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        host::DialogText_Cut(&text, c.limit);
        EXPECT_EQ(text, c.cut) << c.text << " " << c.limit;
    }
}

// The byte counts of the arguments a fake program was given.
std::vector<size_t> ArgumentLengths(const std::string& arguments)
{
    // The line ends that the script adds are not counted, so each length is that of the argument
    // as the program received it.
    std::vector<size_t> lengths;
    std::istringstream in(arguments);
    for (std::string line; std::getline(in, line);)
        lengths.push_back(line.size());
    return lengths;
}

TEST(DialogProgram, ArgumentsPastTheSystemsBoundsAreCutAndTheProgramRuns)
{
    FakeProgram program("zenity");
    DesktopScope desktop(program.Dir());
    // Linux bounds a single argument to 32 pages with its closing null byte, so 32 pages less one
    // byte of text fit. With pages of 4096 bytes that is 131071.
    const size_t limit = size_t(sysconf(_SC_PAGESIZE)) * 32 - 1;
    // "--text=" is 7 bytes long, so this argument is exactly at the bound and the next one is a
    // single byte over it.
    const std::string atLimit = "--text=" + std::string(limit - 7, 'a');
    const std::string pastLimit = "--text=" + std::string(limit - 6, 'b');
    const std::string huge = "--entry-text=" + std::string(1000000, 'c');
    EXPECT_EQ(host::Program_Run("zenity", {atLimit, pastLimit, huge}), 0);
    const std::vector<size_t> lengths = ArgumentLengths(program.Arguments());
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_EQ(lengths[0], limit) << "an argument at the bound goes whole";
    EXPECT_EQ(lengths[1], limit) << "one byte more is cut";
    EXPECT_EQ(lengths[2], limit);
    // The first argument and its line end take limit + 1 bytes, so the second starts there. The
    // cut has to leave its option name whole at the front.
    EXPECT_EQ(program.Arguments().substr(limit + 1, 10), "--text=bbb");

    // An environment that fills most of the command line's room: the longest
    // arguments give way until the whole fits.
    const size_t room = size_t(std::min(sysconf(_SC_ARG_MAX), 6L << 20));
    const std::string filler(limit / 8, 'x');
    // Held by pointer so that each scope exists once. A copied scope would restore its variable
    // again when the copy is destroyed.
    std::vector<std::unique_ptr<EnvScope>> crowded;
    // Fills up while more than one and a half limits stay free after the next filler. By this
    // count at most about 1.6 limits are left, too little for two arguments of one limit each. The
    // running total in the name keeps the variables apart.
    for (size_t used = 0; used + filler.size() + 3 * limit / 2 < room; used += filler.size())
        crowded.push_back(
            std::make_unique<EnvScope>(("LX_TEST_CROWDED_" + std::to_string(used)).c_str(), filler.c_str()));
    EXPECT_EQ(host::Program_Run("zenity", {atLimit, huge}), 0);
    const std::vector<size_t> crowdedLengths = ArgumentLengths(program.Arguments());
    ASSERT_EQ(crowdedLengths.size(), 2u);
    // Uncut, the two would add up to two limits. The sum has to fall below one and three quarters.
    EXPECT_LT(crowdedLengths[0] + crowdedLengths[1], 2 * limit - limit / 4) << "both were cut";
}

TEST(DialogProgram, AProgramInheritsNoDescriptorOfTheGameAndOneLeftOpenIsEnded)
{
    ScratchDir dir;
    const std::string script = dir.File("zenity");
    // The script notes its open descriptors first and its process id second, so once "pid" has
    // text, "fds" is complete. The exec keeps the same process id for the sleep, which plays a
    // dialog that stays open.
    WriteFile(script,
              "#!/bin/bash\n"
              "d=\"${0%/*}\"\n"
              "for f in /proc/$$/fd/*; do echo \"${f##*/}\"; done > \"$d/fds\"\n"
              "echo $$ > \"$d/pid\"\n"
              "exec /bin/sleep 30\n");
    chmod(script.c_str(), 0755);
    DesktopScope desktop(dir.Path());
    // A descriptor of the game's, as a socket or file opened without close-on-exec.
    const int game = dup2(open("/dev/null", O_RDONLY), 77);
    ASSERT_EQ(game, 77);
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    std::unique_ptr<host::ModelessDialog> dialog = host::ShowModeless({host::DialogKind::Message, "Game", "open", {}});
    for (int tries = 0; tries < 1000 && ReadFile(dir.File("pid")).empty(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const pid_t pid = pid_t(std::stoi(ReadFile(dir.File("pid"))));
    host::DialogAnswer answer;
    EXPECT_FALSE(dialog->Poll(&answer)) << "the dialog is open";
    std::istringstream fds(ReadFile(dir.File("fds")));
    for (std::string fd; std::getline(fds, fd);)
        EXPECT_NE(fd, "77");
    // Destroying the dialog has to end its program and collect its exit status.
    dialog.reset();
    // Signal 0 only checks whether the process exists. A process that has ended but was not waited
    // for still counts as existing, so ESRCH shows that it was reaped as well.
    EXPECT_EQ(kill(pid, 0), -1) << "ended and reaped";
    EXPECT_EQ(errno, ESRCH);
    close(game);
    host::Dialogs_SetProvider(nullptr);
}

TEST(DialogProgram, AModalDialogEndsWithItsProgramEvenWhenAChildItLeftHoldsItsOutput)
{
    ScratchDir dir;
    const std::string script = dir.File("zenity");
    // The script answers and exits at once, but the sleep it leaves in the background has
    // inherited its output. The pipe therefore reaches no end for 30 seconds, and waiting for that
    // end would hold up the dialog.
    WriteFile(script,
              "#!/bin/bash\n"
              "echo typed\n"
              "/bin/sleep 30 &\n"
              "echo $! > \"${0%/*}/child\"\n");
    chmod(script.c_str(), 0755);
    DesktopScope desktop(dir.Path());
    host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    const auto start = std::chrono::steady_clock::now();
    std::string typed;
    EXPECT_TRUE(host::AskString("Game", "Name?", "", &typed));
    EXPECT_EQ(typed, "typed");
    // Ten seconds lies well below the 30 of the sleep, so a wait for the end of the output would
    // fail here even on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The sleep is no child of the test and nothing else ends it early, so it is ended by the
    // process id that the script noted.
    kill(pid_t(std::stoi(ReadFile(dir.File("child")))), SIGKILL);
    host::Dialogs_SetProvider(nullptr);
}

// A program that floods its output, forever or before its answer: what is
// kept stays an answer's size, however much it writes.
TEST(DialogProgram, AProgramFloodingItsOutputKeepsOnlyAnAnswersSize)
{
    ScratchDir dir;
    const std::string script = dir.File("zenity");
    // With "forever" the script turns into an endless writer. Otherwise it writes 1,000,000 bytes
    // and ends by itself.
    WriteFile(script,
              "#!/bin/bash\n"
              "[ \"$1\" = forever ] && exec /usr/bin/yes\n"
              "/usr/bin/yes | /usr/bin/head -c 1000000\n");
    chmod(script.c_str(), 0755);
    DesktopScope desktop(dir.Path());
    // 64 << 10 is 65536 bytes.
    const size_t kept = size_t(64) << 10;

    std::unique_ptr<host::RunningProgram> flood = host::RunningProgram::Start("zenity", {"forever"});
    ASSERT_TRUE(flood);
    int exitCode = 0;
    // Polling again and again gives the output many chances to grow past the bound while the
    // program keeps running.
    for (int polls = 0; polls < 20; ++polls) {
        EXPECT_FALSE(flood->Poll(&exitCode));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(flood->Output().size(), kept);
    flood.reset();

    std::string printed;
    // Exit code 0 shows that the program could finish, so what it wrote past the bound was still
    // taken from the pipe and dropped. The 65536 bytes kept are the first ones of the output.
    EXPECT_EQ(host::Program_Run("zenity", {"once"}, &printed), 0);
    EXPECT_EQ(printed.size(), kept);
    EXPECT_EQ(printed.substr(0, 4), "y\ny\n");
}

// A terminal whose input the test types into.
struct PseudoTerminal {
    // Only the input is a terminal. The output is a temporary file, so Shown returns the prompts
    // without the echo of what was typed.
    PseudoTerminal()
    {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        input = fdopen(slave, "r");
        output = tmpfile();
    }
    ~PseudoTerminal()
    {
        // Closing the stream also closes the slave descriptor it was opened on, so only the master
        // is closed separately.
        fclose(input);
        fclose(output);
        close(master);
    }
    void Type(const char* text) const { EXPECT_EQ(write(master, text, strlen(text)), ssize_t(strlen(text))); }
    std::string Shown() const
    {
        // Flushes what the dialogs have written and reads it from the start. Reading to the end
        // leaves the position there, so the next prompt is added behind the old ones.
        fflush(output);
        rewind(output);
        std::string shown;
        for (int c; (c = fgetc(output)) != EOF;)
            shown.push_back(char(c));
        return shown;
    }
    bool Echoes() const
    {
        termios mode;
        tcgetattr(slave, &mode);
        return mode.c_lflag & ECHO;
    }

    int master = -1;
    int slave = -1;
    FILE* input = nullptr;
    FILE* output = nullptr;
};

// Polls until the dialog is answered; false after a second.
bool AnsweredSoon(host::ModelessDialog& dialog, host::DialogAnswer* answer)
{
    for (int tries = 0; tries < 1000; ++tries) {
        if (dialog.Poll(answer))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(TerminalDialogs, AModelessDialogTakesItsLineWhenTypedAndAModalOneMeanwhileTakesTheNext)
{
    PseudoTerminal terminal;
    host::TerminalDialogs dialogs(terminal.input, terminal.output);
    std::unique_ptr<host::ModelessDialog> question = dialogs.ShowModeless(
        {host::DialogKind::Question, "Game", "Quit?", {}});
    host::DialogAnswer answer;
    // Nothing has been typed, so the poll must return at once without an answer instead of waiting
    // for a line.
    EXPECT_FALSE(question->Poll(&answer));
    // A line that answers no question: the question is asked again.
    terminal.Type("maybe\n");
    const std::string prompt = "[Y]es or [N]o? ";
    // The typed "maybe" does not appear in the output, so a repeated question shows as two prompts
    // directly after each other. Polling is what drives the dialog, so the loop polls until the
    // second one is there.
    for (int tries = 0; tries < 1000 && terminal.Shown().find(prompt + prompt) == std::string::npos; ++tries) {
        EXPECT_FALSE(question->Poll(&answer));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(terminal.Shown().find(prompt + prompt), std::string::npos);

    // The question is still open, but the line must go to the modal dialog that starts now. After
    // it the question is shown again and takes the "y".
    terminal.Type("anne\n");
    std::string name;
    EXPECT_TRUE(dialogs.AskString("Game", "Name?", "", &name));
    EXPECT_EQ(name, "anne");
    terminal.Type("y\n");
    ASSERT_TRUE(AnsweredSoon(*question, &answer));
    EXPECT_TRUE(answer.ok);
    const std::string shown = terminal.Shown();
    const size_t first = shown.find("Quit?");
    // Looks for "Quit?" only behind "Name?", so the first showing of the question does not count.
    EXPECT_NE(shown.find("Quit?", shown.find("Name?")), std::string::npos) << "shown again after the modal: " << shown;
    EXPECT_LT(first, shown.find("Name?"));

    // A login whose dialog closes in the middle of its password gives the echo back.
    std::unique_ptr<host::ModelessDialog> login = dialogs.ShowModeless({host::DialogKind::Login, "Login", "", {}});
    terminal.Type("bob\n");
    // The name is read and the echo switched off during the polls, so the loop goes on until the
    // terminal stops echoing. No password is typed, which leaves the login waiting in the middle.
    for (int tries = 0; tries < 1000 && terminal.Echoes(); ++tries) {
        EXPECT_FALSE(login->Poll(&answer));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(terminal.Echoes()) << "the password is typed unseen";
    // Dropping the dialog is the only thing that happens between the two checks, so it has to be
    // what brings the echo back.
    login.reset();
    EXPECT_TRUE(terminal.Echoes());
}

}  // namespace
