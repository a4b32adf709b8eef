// scripts/datagen, the main job's command, on the tree the tests were built in.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_datagen/DatagenRun.h"

namespace datagentest {
namespace {

namespace fs = std::filesystem;

// The text after the marker up to the end character; empty without the marker.
std::string After(const std::string& text, const std::string& marker, char end)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return {};
    // An end character that is not found gives npos, and npos - from is still larger than what is
    // left, so substr then returns the rest of the text.
    const size_t from = at + marker.size();
    return text.substr(from, text.find(end, from) - from);
}

std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to be compared with lists
    // written in name order. Names with a leading dot are included, which lets leftover partial
    // files show up.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DatagenTest, ScriptWithoutArgumentsRunsTheSampleInBothModes)
{
    const RunResult run = RunScript({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The script names the folder it made for the outputs, and that folder must still exist after
    // the script has ended.
    const std::string out = After(run.output, "outputs of the sample image are in ", '\n');
    ASSERT_FALSE(out.empty()) << run.output;
    Image sample;
    ASSERT_TRUE(Image_ReadPNG(LX_SOURCE_DIR "/game/sample/sample.png", &sample));
    const std::string heights = ReadText(out + "/CollisionMask.txt");
    // Commas stand between the numbers, so a list with one number per column has one comma fewer
    // than the image has columns.
    EXPECT_EQ(std::count(heights.begin(), heights.end(), ','), sample.width - 1) << heights;
    Image mask;
    ASSERT_TRUE(Image_ReadPNG(out + "/wave_mask.png", &mask)) << run.output;
    EXPECT_EQ(mask.width, 1);
    EXPECT_EQ(mask.height, sample.height + 1);
    // The height fits in red alone only while the sample has fewer than 100 rows; from 100 on, the
    // header would also use green.
    EXPECT_EQ(mask.pixels[0], Rgba(uint32_t(sample.height), 0, 0));
}

TEST_F(DatagenTest, ScriptTakesRelativePathsFromWhereItIsRun)
{
    // The image lies in the folder the script is started in, not in the one File() points to, so
    // the bare name in.png can be found.
    ASSERT_TRUE(Image_WritePNG(folder.File("in.png"), Image_Make(3, 4, [](int32_t x, int32_t y) {
                                   return (x == 0 && y == 1) || (x == 2 && y == 3);
                               })));
    const RunResult run = RunScript({"--mode", "hmp", "in.png", "out.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("datagen: wrote " + folder.File("out.txt")), std::string::npos) << run.output;
    EXPECT_EQ(ReadText(folder.File("out.txt")), "[3,0,1]");
    // The umask can only be read by setting it, so it is set to 0 and put back at once; files made
    // in between would get wider permissions.
    const mode_t mask = umask(0);
    umask(mask);
    // A plain new file gets 0666 without the umask's bits, for example 0644 under 022. A result
    // first made as a private temporary file and then moved would differ.
    EXPECT_EQ(fs::status(folder.File("out.txt")).permissions(), fs::perms(0666 & ~mask)) << "made with the umask";

    // 251 + 4 = 255 bytes is the longest file name usual Linux file systems take. A temporary name
    // made by adding to the output's name would be too long here.
    const std::string longest = std::string(251, 'n') + ".txt";
    const RunResult longRun = RunScript({"--mode", "hmp", "in.png", longest});
    ASSERT_EQ(longRun.exitCode, 0) << longRun.output;
    EXPECT_EQ(ReadText(folder.File(longest)), "[3,0,1]") << "a name as long as a name can be";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG whose header says 100000 x 100000 pixels (its CRC made again).
void WriteHugePNG(const std::string& path)
{
    // A real PNG of one pixel is written first, so that only the size fields and their checksum
    // have to be changed.
    ASSERT_TRUE(Image_WritePNG(path, Image_Make(1, 1, [](int32_t, int32_t) { return true; })));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 8 byte signature and the header chunk's length and type take bytes 0 to 15, so the width
    // starts at 16 and the height at 20. Both are stored with the high byte first: 100000 becomes
    // 00 01 86 A0.
    for (size_t at : {16, 20}) {
        const uint32_t side = 100000;
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = uint8_t(side >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is stored
    // behind them at 29. With the old value the file could be refused as damaged instead of for
    // its size.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    WriteBytes(path, png);
}

TEST_F(DatagenTest, ScriptFailsWithTheToolsMessageAndLeavesNoFile)
{
    ASSERT_TRUE(Image_WritePNG(File("odd.png"), Image_Make(3, 2, [](int32_t, int32_t) { return true; })));
    WriteBytes(File("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 1, 2, 3});
    WriteHugePNG(File("huge.png"));
    // These are in name order, as Entries returns them.
    const std::vector<std::string> inputs = {"bad.jpg", "huge.png", "odd.png"};
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        {"refused image",
         {"--mode", "dist", File("odd.png"), File("out.png")},
         {},
         "Wrong image size\nIt must be a multiple of two"},
        {"corrupt JPEG",
         {"--mode", "hmp", File("bad.jpg"), File("out.txt")},
         {},
         "refused " + File("bad.jpg") + ":\nWrong image size"},
        {"image refused for its size",
         {"--mode", "hmp", File("huge.png"), File("out.txt")},
         {},
         "refused " + File("huge.png") + ":\nWrong image size"},
        {"missing image", {"--mode", "hmp", File("none.png"), File("out.png")}, {}, "cannot read"},
        {"watchdog",
         {"--mode", "hmp", File("odd.png"), File("out.png")},
         {"LX_DATAGEN_TIME_LIMIT=0"},
         "has not ended within 0 seconds"},
        {"a time limit that is no number",
         {"--mode", "hmp", File("odd.png"), File("out.png")},
         {"LX_DATAGEN_TIME_LIMIT=soon"},
         "must be a whole number of seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunScript(c.arguments, c.environment);
        // The tool itself exits with 0 after a refusal; the script has to turn that into a
        // failure. It uses 1 for a job that failed and 2 for a command it will not start.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Comparing the whole listing also catches a partial file left under some other name.
        EXPECT_EQ(Entries(files.Path()), inputs);
    }
}

// A tree in the folder whose recording maker writes idle frames: nothing ends the game.
std::string IdleTree(const TempFolder& folder, int frames)
{
    const std::string tree = folder.File("tree");
    fs::create_directories(tree + "/tools");
    // The runner and the game are the built ones, reached through links; only the recording maker
    // is replaced.
    fs::create_symlink(LX_RUNNER_PATH, tree + "/runner");
    fs::create_symlink(LX_BUILD_DIR "/data.win", tree + "/data.win");
    {
        std::ofstream maker(tree + "/tools/lxrecord");
        maker << "#!/bin/sh\nexec '" LX_BUILD_DIR "/tools/lxrecord' \"$1\" wait " << frames << "\n";
    }
    // A stream creates files without the execute permission, which the script needs to start this
    // one.
    fs::permissions(tree + "/tools/lxrecord", fs::perms::owner_all);
    return tree;
}

TEST_F(DatagenTest, ScriptStopsARunnerWhoseRecordingMissedItsClicks)
{
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t, int32_t) { return true; })));
    // After 5 frames the recording is over and no click has reached the File menu, so the script
    // must notice this and stop the runner itself.
    const std::string tree = IdleTree(folder, 5);
    const RunResult run = RunScript({"--mode", "hmp", File("in.png"), File("out.txt")}, {"LX_BUILD_DIR=" + tree});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("still runs after its recording ended"), std::string::npos) << run.output;
    EXPECT_EQ(Entries(files.Path()), std::vector<std::string>{"in.png"});
}

TEST_F(DatagenTest, ScriptReportsAWriteTheSandboxRedirected)
{
    // Only the left column is solid, in both rows, so the expected text further down is [2,0].
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t x, int32_t) { return x == 0; })));
    // The runner's own folder is the game's: a file there goes to the save area.
    const std::string name = "datagen-redirect-" + std::to_string(getpid()) + ".txt";
    const RunResult run = RunScript({"--mode", "hmp", File("in.png"), LX_BUILD_DIR "/" + name});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The runner prints the real path between single quotes, so the closing quote ends it.
    const std::string written = After(run.output, "Warning! Save location - redirected to: '", '\'');
    ASSERT_FALSE(written.empty()) << run.output;
    // The save area must lie inside the test's own folder; rfind from position 0 tests for a
    // prefix.
    EXPECT_EQ(written.rfind(folder.Path(), 0), 0u) << written;
    EXPECT_EQ(fs::path(written).filename(), name);
    EXPECT_EQ(ReadText(written), "[2,0]");
    EXPECT_FALSE(FileExists(LX_BUILD_DIR "/" + name));
}

// A /proc file of a process that may end while it is read (the read then
// fails with ESRCH, which the stream throws): empty once the process is gone.
std::string ReadProcText(const std::string& path)
{
    try {
        return ReadText(path);
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The state letter of a process (R, S, Z...), or 0 once it is gone.
char ProcessState(pid_t pid)
{
    const std::string stat = ReadProcText("/proc/" + std::to_string(pid) + "/stat");
    // The line reads "pid (command) state parent ...". The command may itself contain spaces and
    // brackets, so only the last closing bracket is sure to end it; the state follows one space
    // later.
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// The child of the process whose command is name, or 0.
pid_t ChildNamed(pid_t parent, const std::string& name)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadProcText(entry.path().string() + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        // The parent's id starts 4 characters after the bracket, behind a space, the state letter
        // and another space. A process that ended meanwhile gives an empty text and is skipped
        // here.
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        // stol stops at the first character that is no digit, so it reads the parent's id from the
        // middle of the line and the process's own id from its start.
        if (stat.substr(open + 1, close - open - 1) == name && std::stol(stat.substr(close + 4)) == parent)
            return pid_t(std::stol(stat));
    }
    return 0;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    // 600 waits of 50 ms allow about 30 seconds.
    for (int i = 0; i < 600 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The condition is evaluated once more after the loop, also when it has just held, so it must
    // be one that can be repeated and that stays true.
    return condition();
}

// scripts/datagen started as RunScript starts it, without waiting for it.
pid_t StartScript(const TempFolder& folder, const std::vector<std::string>& arguments, const std::string& tree)
{
    std::vector<std::string> argv = {LX_DATAGEN_SCRIPT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // This is the whole environment, nothing is inherited: the save data, settings and temporary
    // files all go below the test's folder, where the test can look for them.
    std::vector<std::string> env = {"HOME=" + folder.Path(),
                                    "XDG_DATA_HOME=" + folder.File("data"),
                                    "XDG_CONFIG_HOME=" + folder.File("config"),
                                    "TMPDIR=" + folder.Path(),
                                    "PATH=/usr/bin:/bin",
                                    "LX_BUILD_DIR=" + tree};
    // The pointers lead into the strings above, so they are taken only after both lists are
    // complete; adding a string later could move the others.
    std::vector<char*> argvPointers, envPointers;
    for (std::string& arg : argv)
        argvPointers.push_back(arg.data());
    for (std::string& entry : env)
        envPointers.push_back(entry.data());
    // posix_spawn finds the end of each list by its null pointer.
    argvPointers.push_back(nullptr);
    envPointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: standard output must already lead to /dev/null
    // when standard error is made a copy of it.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number, and 0 for success. A caller that gets a process id has
    // to wait for that process itself.
    return spawned == 0 ? pid : 0;
}

// An OUTPUT that the job would destroy is refused before anything runs, and
// stays as it was, as does the image.
TEST_F(DatagenTest, ScriptRefusesAnOutputItWouldDestroy)
{
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t x, int32_t) { return x == 0; })));
    const std::string image = ReadText(File("in.png"));
    fs::create_directory(File("sub"));
    fs::create_symlink(File("in.png"), File("link.png"));
    // A hard link has a path of its own that leads to no other, so only the device and inode show
    // that it is the input.
    fs::create_hard_link(File("in.png"), File("hard.png"));
    // Nothing reads from this FIFO, so a script that opened it for writing would hang instead of
    // refusing it.
    ASSERT_EQ(mkfifo(File("fifo").c_str(), 0644), 0);
    std::ofstream(File("kept.txt")) << "kept";
    fs::permissions(File("kept.txt"), fs::perms(0444));
    const std::string isTheInput = " is the input image; the result must go to another file";
    const struct {
        const char* name;
        // The refusal names the path with its ".." resolved, as the second case shows, but a link
        // under its own name, as the third does.
        std::string output;
        std::string refusal;
    } cases[] = {
        {"the input's path", File("in.png"), File("in.png") + isTheInput},
        {"another spelling of it", files.Path() + "/sub/../in.png", File("in.png") + isTheInput},
        {"a link to it", File("link.png"), File("link.png") + isTheInput},
        {"the same file by device and inode", File("hard.png"), File("hard.png") + isTheInput},
        {"a FIFO", File("fifo"), File("fifo") + " exists and is not a regular file"},
        {"a folder", File("sub"), File("sub") + " exists and is not a regular file"},
        {"a read-only file", File("kept.txt"), File("kept.txt") + " is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunScript({"--mode", "dist", File("in.png"), c.output});
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("datagen: " + c.refusal + "\n"), std::string::npos) << run.output;
        // Checked after every case, so that a damaged image is reported under the case that
        // damaged it.
        EXPECT_EQ(ReadText(File("in.png")), image);
    }
    EXPECT_TRUE(fs::is_fifo(File("fifo")));
    EXPECT_EQ(ReadText(File("kept.txt")), "kept");
    EXPECT_EQ(fs::status(File("kept.txt")).permissions(), fs::perms(0444));
    EXPECT_EQ(Entries(files.Path()),
              (std::vector<std::string>{"fifo", "hard.png", "in.png", "kept.txt", "link.png", "sub"}));
    // The images lie in another folder; here a work folder would show if the script had begun the
    // job.
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"runner-output.txt"}) << "nothing was run";
}

// A script killed while its runner waits takes the runner with it. The next
// run removes what a killed run left (its work folder, its partial file, and
// the runner's save folder beside that, marked as save folders are), but not
// the partial of a running one nor a file of the user's that only looks alike
// (one named as the runner's new files once were among them).
TEST_F(DatagenTest, AKilledScriptEndsItsRunnerAndTheNextRunClearsWhatItLeft)
{
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t, int32_t) { return true; })));
    // 6,000 idle frames keep the runner waiting for 100 s, far past the moment
    // it is killed, without a recording so large that writing it takes long.
    const pid_t script = StartScript(folder, {"--mode", "hmp", File("in.png"), File("out.txt")},
                                     IdleTree(folder, 6000));
    ASSERT_NE(script, 0);
    pid_t runner = 0;
    // The script must not be killed before its runner exists, or there would be nothing to outlive
    // it.
    ASSERT_TRUE(WaitFor([&] { return (runner = ChildNamed(script, "runner")) != 0; }));
    // SIGKILL cannot be caught, so the script has no chance to stop the runner or to tidy up.
    kill(script, SIGKILL);
    // The script is this process's child and stays in /proc as a zombie until it is waited for.
    // Only after this does its id belong to no process, as the next run must find it.
    waitpid(script, nullptr, 0);
    // A zombie counts as ended: the runner has lost its parent, and when it is reaped is up to the
    // process that adopts it.
    const bool ended = WaitFor([&] { return ProcessState(runner) == 0 || ProcessState(runner) == 'Z'; });
    EXPECT_TRUE(ended) << "the runner outlived its script";
    if (!ended)
        kill(runner, SIGKILL);
    const std::string killed = ".datagen-" + std::to_string(script) + ".partial.txt";
    // The test's own process id belongs to a live process, so this file stands for the partial of
    // a run still going on.
    const std::string running = ".datagen-" + std::to_string(getpid()) + ".partial.txt";
    const std::string users = ".datagen-" + std::to_string(script) + ".notes";
    const std::string usersAlike = "." + killed + "." + std::to_string(runner) + ".0.tmp";
    for (const std::string& leftover : {killed, running, users, usersAlike})
        std::ofstream(File(leftover)) << "partial";
    const std::string saveFolder = File("." + killed + "." + std::to_string(runner) + ".0.save");
    ASSERT_EQ(mkdir(saveFolder.c_str(), 0700), 0);
    // The sticky bit is the mark of a save folder. It is set with chmod, as mkdir need not honour
    // it and also applies the umask.
    ASSERT_EQ(chmod(saveFolder.c_str(), S_ISVTX | S_IRWXU), 0);
    std::ofstream(saveFolder + "/" + killed) << "partial";
    const auto hasWorkFolder = [&] {
        const std::vector<std::string> entries = Entries(folder.Path());
        return std::any_of(entries.begin(), entries.end(),
                           [](const std::string& name) { return name.rfind("datagen-", 0) == 0; });
    };
    // Without this check the one at the end would prove nothing, as there might have been no work
    // folder to remove.
    EXPECT_TRUE(hasWorkFolder());

    const RunResult run = RunScript({"--mode", "hmp", File("in.png"), File("out.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // In name order, which the two process ids' digits decide.
    std::vector<std::string> kept{running, users, usersAlike, "in.png", "out.txt"};
    // As text, ".datagen-1024" comes before ".datagen-987", so the order of these names cannot be
    // written down beforehand.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(files.Path()), kept);
    EXPECT_FALSE(hasWorkFolder());
}

TEST_F(DatagenTest, ScriptRefusesAWrongCommandLine)
{
    // The first has a mode that does not exist, the second no mode at all. Neither image exists,
    // yet the answer must be the usage text and exit code 2, not a missing image.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--mode", "both", "a.png", "b"}, std::vector<std::string>{"a.png", "b"}}) {
        const RunResult run = RunScript(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage: scripts/datagen"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace datagentest
