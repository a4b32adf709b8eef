// The message, question, input and login dialogs as a game sees them through
// its frames, with a stand-in for the desktop dialog program on the PATH: the
// asynchronous forms return at once and their events come in the frames
// after the player's answer, one dialog at a time; texts longer than a
// command line takes are shown; logins and numbers reach the game as typed;
// and a terminal shows the game's texts without obeying them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "Files/Code/ErrorRecord.h"
#include "Files/Dialog/InputQuery.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Window/ErrorShow.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/InteractionTestSupport.h"
#include "tests/support/RunnerTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestValues.h"

namespace dialogframes {

using namespace lxdata;
using Clock = std::chrono::steady_clock;
using Entries = std::map<std::string, std::string>;

// A dialog program's bound on one argument: 32 pages, its zero byte included.
const size_t kArgumentLimit = size_t(sysconf(_SC_PAGESIZE)) * 32 - 1;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The desktop dialog program ("zenity" on the PATH, with a display named)
// stood in for by a script that logs each run ("pid N", then "start" and its
// arguments, a long one as its byte count) and answers what the player
// writes into its pipe: a line "CODE TEXT", TEXT printed when CODE is 0. A
// run the player leaves unanswered for 20 s logs "timeout".
class StandInProgram {
public:
    StandInProgram()
    {
        const std::string script = m_dir.File("zenity");
        WriteFile(script,
                  "#!/bin/bash\n"
                  "export LC_ALL=C\n"
                  "d=\"${0%/*}\"\n"
                  "line=start\n"
                  "for a in \"$@\"; do\n"
                  "  if (( ${#a} > 60 )); then line+=\" [${#a} bytes]\"; else line+=\" $a\"; fi\n"
                  "done\n"
                  "printf 'pid %d\\n%s\\n' $$ \"$line\" >> \"$d/log\"\n"
                  "IFS= read -r -t 20 answer < \"$d/player\" || { echo timeout >> \"$d/log\"; exit 9; }\n"
                  "echo end >> \"$d/log\"\n"
                  "code=\"${answer%% *}\"\n"
                  "[ \"$code\" = 0 ] && printf '%s\\n' \"${answer#* }\"\n"
                  "exit \"$code\"\n");
        chmod(script.c_str(), 0755);
        const std::string player = m_dir.File("player");
        EXPECT_EQ(mkfifo(player.c_str(), 0600), 0);
        // Held open for reading too: writes never block, and the program's
        // open never waits for a writer.
        m_player = open(player.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(m_player, 0);
        m_environment.Set("LX_DIALOG_ANSWERS", nullptr);
        m_environment.Set("WAYLAND_DISPLAY", nullptr);
        m_environment.Set("DISPLAY", ":77");
        m_environment.Set("PATH", (m_dir.Path() + ":/usr/bin:/bin").c_str());
        host::Dialogs_SetProvider(nullptr);
    }
    ~StandInProgram()
    {
        host::Dialogs_SetProvider(nullptr);
        close(m_player);
    }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    // The player's next answer.
    void Answer(int code, const std::string& text = "")
    {
        const std::string line = std::to_string(code) + " " + text + "\n";
        EXPECT_EQ(write(m_player, line.data(), line.size()), ssize_t(line.size()));
    }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(m_dir.File("log")));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("pid ", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }
    std::vector<pid_t> Pids() const
    {
        std::vector<pid_t> pids;
        std::istringstream in(ReadFile(m_dir.File("log")));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("pid ", 0) == 0)
                pids.push_back(pid_t(std::stoi(line.substr(4))));
        }
        return pids;
    }
    // Waits until the log holds that many lines (the program runs on its own).
    bool LogReaches(size_t lines) const
    {
        const Clock::time_point start = Clock::now();
        while (Log().size() < lines) {
            if (SecondsSince(start) > 10)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    ScratchDir m_dir;
    ScopedEnvironment m_environment;
    int m_player = -1;
};

// The entries of a dialog event's map, numbers as integers.
Entries DialogEventEntries(int32_t map)
{
    Entries entries;
    for (const char* key : {"id", "result", "value", "status", "username", "password"}) {
        Val name = Str(key);
        const DsMapNode* node = DsMap_Get(map)->Find(&name.v);
        if (!node)
            continue;
        const char* text = RValue_Text(&node->value);
        entries[key] = text ? text : std::to_string(int64_t(node->value.real));
    }
    return entries;
}

class DialogFramesTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterInteractionFamily();
        ObjectDesc asker = ObjectNamed("asker",
                                       {On(EVENT_STEP, EVENT_STEP_NORMAL,
                                           [this](CInstance*, VXObjectBase*) {
                                               ++steps;
                                               if (std::function<void()> run = std::exchange(action, nullptr))
                                                   run();
                                           }),
                                        On(EVENT_OTHER, ASYNC_EVENT_DIALOG, [this](CInstance*, VXObjectBase*) {
                                            events.push_back(DialogEventEntries(g_AsyncLoad));
                                            eventSteps.push_back(steps);
                                        })});
        Start({asker}, {RoomWith({Placed(0, 100001)})});
    }
    void TearDown() override
    {
        // The dialogs still open go before the program they run.
        Async_FreeAll();
        host::Dialogs_SetProvider(nullptr);
        InstancesTest::TearDown();
    }

    // Runs the action inside the next step; the seconds that step took.
    double InStep(std::function<void()> run)
    {
        action = std::move(run);
        const Clock::time_point start = Clock::now();
        Run_Step();
        return SecondsSince(start);
    }
    // The id a builtin returns, called in a step that must not wait for the player.
    int32_t Ask(const char* builtin, std::vector<Val> arguments)
    {
        int32_t id = -1;
        const double seconds = InStep([&] { id = int32_t(Number(Call(builtin, std::span<const Val>(arguments)))); });
        EXPECT_LT(seconds, 0.25) << builtin << " waited";
        return id;
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    // Runs steps until the game has that many dialog events; false after 10 s.
    bool StepsUntilEvents(size_t count)
    {
        const Clock::time_point start = Clock::now();
        while (events.size() < count) {
            if (SecondsSince(start) > 10)
                return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Step()
    {
        const Clock::time_point start = Clock::now();
        Run_Step();
        longestStep = std::max(longestStep, SecondsSince(start));
    }

    StandInProgram program;
    int steps = 0;
    std::function<void()> action;
    std::vector<Entries> events;
    std::vector<int> eventSteps;
    double longestStep = 0;
};

TEST_F(DialogFramesTest, TheAsynchronousFormsReturnAtOnceAndTheGameGoesOnUntilTheAnswer)
{
    struct Case {
        const char* builtin;
        std::vector<Val> arguments;
        std::vector<std::string> answers;
        const char* shown;
        Entries event;
    };
    const Case cases[] = {
        {"show_message_async",
         {Str("Hello")},
         {"0 "},
         "start --info --no-markup --title= --text=Hello",
         {{"status", "1"}}},
        {"show_question_async",
         {Str("Go on?")},
         {"0 "},
         "start --question --no-markup --title= --text=Go on?",
         {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"get_string_async",
         {Str("Name?"), Str("anon")},
         {"0 typed text"},
         "start --entry --title= --text=Name? --entry-text=anon",
         {{"result", "typed text"}, {"value", "0"}, {"status", "1"}}},
        {"get_integer_async",
         {Str("Count?"), Real(3)},
         {"1 "},
         "start --entry --title= --text=Count? --entry-text=3",
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"get_login_async",
         {Str("ann"), Str("hidden")},
         {"0 ann", "0 secret"},
         "start --entry --title=Login --text=Username --entry-text=ann",
         {{"username", "ann"}, {"password", "secret"}, {"status", "4"}}},
    };
    size_t logged = 0;
    for (const Case& c : cases) {
        const size_t eventsBefore = events.size();
        longestStep = 0;
        const int32_t id = Ask(c.builtin, c.arguments);
        ASSERT_TRUE(program.LogReaches(logged + 1)) << c.builtin;
        EXPECT_EQ(program.Log()[logged], c.shown);
        const int stepsBefore = steps;
        Steps(30);
        EXPECT_EQ(events.size(), eventsBefore) << c.builtin << ": no event before the answer";
        EXPECT_EQ(program.Log().size(), logged + 1) << c.builtin << ": still open";
        for (const std::string& answer : c.answers) {
            const int code = answer[0] - '0';
            program.Answer(code, answer.substr(2));
        }
        ASSERT_TRUE(StepsUntilEvents(eventsBefore + 1)) << c.builtin;
        EXPECT_GE(steps - stepsBefore, 30) << c.builtin;
        EXPECT_LT(longestStep, 0.5) << c.builtin << ": a step waited";
        Entries expected = c.event;
        expected["id"] = std::to_string(id);
        EXPECT_EQ(events.back(), expected) << c.builtin;
        logged = program.Log().size();
    }
    // The login asked for its password in a box of its own, whose default
    // is on no command line.
    const std::vector<std::string> log = program.Log();
    EXPECT_EQ(log[log.size() - 2], "start --password --title=Login");
    for (const std::string& line : log)
        EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
}

TEST_F(DialogFramesTest, OneDialogAtATimeAndEachEventComesBeforeTheNextDialogIsAnswered)
{
    int32_t first = -1;
    int32_t second = -1;
    InStep([&] {
        first = int32_t(Number(Call("show_message_async", {Str("one")})));
        second = int32_t(Number(Call("show_message_async", {Str("two")})));
    });
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(program.LogReaches(1));
    Steps(30);
    EXPECT_EQ(program.Log(), (std::vector<std::string>{"start --info --no-markup --title= --text=one"}));

    program.Answer(0);
    ASSERT_TRUE(StepsUntilEvents(1));
    EXPECT_EQ(events[0].at("id"), std::to_string(first));
    // The first's event has come; the second dialog is open and waits.
    ASSERT_TRUE(program.LogReaches(3));
    EXPECT_EQ(program.Log()[2], "start --info --no-markup --title= --text=two");
    const int stepOfFirst = steps;
    Steps(30);
    EXPECT_EQ(events.size(), 1u);

    program.Answer(0);
    ASSERT_TRUE(StepsUntilEvents(2));
    EXPECT_EQ(events[1].at("id"), std::to_string(second));
    EXPECT_GE(eventSteps[1] - stepOfFirst, 30);
    EXPECT_EQ(program.Log().size(), 4u) << "two runs, one after the other";
}

TEST_F(DialogFramesTest, AGameThatEndsWithRequestsWaitingClosesItsDialog)
{
    InStep([] {
        Call("show_question_async", {Str("one")});
        Call("get_string_async", {Str("two"), Str("")});
    });
    ASSERT_TRUE(program.LogReaches(1));
    const std::vector<pid_t> pids = program.Pids();
    ASSERT_EQ(pids.size(), 1u);
    Steps(3);
    Run_EndGame();
    EXPECT_EQ(g_pHttpRequests, nullptr);
    // The program has been ended and reaped, and no other was started.
    EXPECT_EQ(kill(pids[0], 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(program.Log(), (std::vector<std::string>{"start --question --no-markup --title= --text=one"}));
    EXPECT_TRUE(events.empty());
}

// Texts of the game as long as the player may make them.
TEST_F(DialogFramesTest, TextsLongerThanACommandLineTakesAreShownAndTheAnswerIsThePlayers)
{
    for (const size_t length : {size_t(1000), size_t(140000), size_t(1000000)}) {
        // Two-byte characters, so that a cut can fall inside one.
        std::string text;
        while (text.size() < length)
            text += "\xC3\xA9";
        const Val longText = Str(text.c_str());
        const size_t logged = program.Log().size();
        program.Answer(0);
        program.Answer(0, "typed");
        double yes = -1;
        std::string typed;
        InStep([&] {
            yes = Number(Call("show_question", {longText}));
            typed = Text(Call("get_string", {longText, longText}));
        });
        EXPECT_EQ(yes, 1) << length;
        EXPECT_EQ(typed, "typed") << length;
        const size_t eventsBefore = events.size();
        InStep([&] {
            Call("show_question_async", {longText});
            Call("show_message_async", {longText});
        });
        program.Answer(0);
        program.Answer(0);
        ASSERT_TRUE(StepsUntilEvents(eventsBefore + 2)) << length;
        EXPECT_EQ(events[eventsBefore].at("status"), "1") << length;
        EXPECT_EQ(events[eventsBefore + 1].at("status"), "1") << length;
        const std::vector<std::string> log = program.Log();
        ASSERT_EQ(log.size(), logged + 8) << length << ": four dialogs shown";
        // The message went whole when it fitted, else cut to nearly the bound.
        for (size_t i = logged; i < log.size(); i += 2) {
            const size_t bracket = log[i].find(" [");
            ASSERT_NE(bracket, std::string::npos) << log[i];
            const size_t shown = std::stoul(log[i].substr(bracket + 2));
            if (length + 7 <= kArgumentLimit)
                EXPECT_EQ(shown, length + 7) << log[i];
            else
                EXPECT_TRUE(shown <= kArgumentLimit && shown > kArgumentLimit - 8) << log[i];
            EXPECT_EQ(log[i + 1], "end");
        }
    }
}

TEST_F(DialogFramesTest, TheIgnorableErrorDialogOfALongErrorIsShownAndIgnoreGoesOn)
{
    const std::string text(140000, 'e');
    program.Answer(1);
    InStep([&] { Error_Show(text.c_str(), false); });
    ASSERT_EQ(program.Log().size(), 2u);
    EXPECT_EQ(program.Log()[0].rfind("start --question --no-markup --title=Code Error [", 0), 0u) << program.Log()[0];
    EXPECT_NE(program.Log()[0].find("--cancel-label=Ignore"), std::string::npos);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE) << "Ignore goes on";
    const int before = steps;
    Steps(3);
    EXPECT_EQ(steps, before + 3);
    g_ErrorOccurred = false;
    RefString_Release(g_pLastError);
    g_pLastError = nullptr;
}

TEST_F(DialogFramesTest, LoginsReachTheGameAsTyped)
{
    const std::pair<const char*, const char*> typed[] = {{"ann|e", "secret"}, {"ann", "se|cret"}, {"bob", "pw"}};
    for (const auto& [user, password] : typed) {
        const size_t before = events.size();
        program.Answer(0, user);
        program.Answer(0, password);
        Ask("get_login_async", {Str(""), Str("")});
        ASSERT_TRUE(StepsUntilEvents(before + 1)) << user;
        EXPECT_EQ(events.back().at("username"), user);
        EXPECT_EQ(events.back().at("password"), password);
        EXPECT_EQ(events.back().at("status"), std::to_string(strlen(user) + 1));
    }
}

TEST_F(DialogFramesTest, GetIntegerReadsTheLeadingDecimalNumberAndIsAlwaysFinite)
{
    const std::pair<const char*, double> modal[] = {{"12abc", 12},    {"nan", 0},         {"inf", 0},
                                                    {"-infinity", 0}, {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX},
                                                    {" 7", 7},        {"0x10", 0}};
    for (const auto& [typed, value] : modal) {
        program.Answer(0, typed);
        double got = -1;
        InStep([&] { got = Number(Call("get_integer", {Str("n?"), Str("")})); });
        EXPECT_EQ(got, value) << typed;
    }
    const std::pair<const char*, const char*> modeless[] = {
        {"12abc", "12"}, {"nan", "0"}, {"inf", "0"}, {"-infinity", "0"}};
    for (const auto& [typed, value] : modeless) {
        const size_t before = events.size();
        program.Answer(0, typed);
        Ask("get_integer_async", {Str("n?"), Str("")});
        ASSERT_TRUE(StepsUntilEvents(before + 1)) << typed;
        EXPECT_EQ(events.back().at("result"), typed);
        EXPECT_EQ(events.back().at("value"), value) << typed;
    }
}

// The game's text on a terminal, with no display: a peer's chat line that
// sets the window title, clears the screen and writes the clipboard.
TEST_F(DialogFramesTest, ATerminalShowsTheGamesTextWithoutItsControlSequences)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    FILE* terminal = fdopen(slave, "r+");
    host::Dialogs_SetProvider(std::make_unique<host::TerminalDialogs>(terminal, terminal));
    const std::string text = "peer says: \x1B]0;TITLE-SET-BY-PEER\x07\x1B[2J\x1B]52;c;aGk=\x07 hi \xC3\xA9";
    const Val chat = Str(text.c_str());
    ASSERT_EQ(write(master, "\ny\n", 3), 3);
    double yes = -1;
    InStep([&] {
        Call("show_message", {chat});
        yes = Number(Call("show_question", {chat}));
    });
    EXPECT_EQ(yes, 1);
    // The asynchronous form waits for its line while the game goes on.
    Ask("show_message_async", {chat});
    Steps(30);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(write(master, "\n", 1), 1);
    ASSERT_TRUE(StepsUntilEvents(1));
    EXPECT_EQ(events[0].at("status"), "1");

    host::Dialogs_SetProvider(nullptr);
    fflush(terminal);
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof(chunk))) > 0 && shown.size() < 1000000;) {
        shown.append(chunk, size_t(n));
        pollfd more{master, POLLIN, 0};
        if (poll(&more, 1, 0) <= 0)
            break;
    }
    EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    const std::string escaped = "peer says: \\x1B]0;TITLE-SET-BY-PEER\\x07\\x1B[2J\\x1B]52;c;aGk=\\x07 hi \xC3\xA9";
    size_t count = 0;
    for (size_t at = shown.find(escaped); at != std::string::npos; at = shown.find(escaped, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << shown;
    fclose(terminal);
    close(master);
}

}  // namespace dialogframes
