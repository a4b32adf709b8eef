/*
 * Runs the real runner on game files made for each case and judges it by its exit code, its
 * console text, the debug log it writes on request and its peak memory. A test writes its files
 * into a fresh TempFolder, starts the runner with that as its working folder, and searches the
 * texts afterwards. Good games must end with code 0, faulty or absent ones with code 1 and a
 * message that names the fault. Most files start from the minimal sample game, damaged or resized
 * where a fault is wanted; the extension test instead adds a chunk to the data file beside the
 * runner.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "RunnerProcess.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace {

// The positions of the lines in the text, in order; -1 for a missing one.
std::vector<size_t> Positions(const std::string& text, const std::vector<std::string>& lines)
{
    // Each search begins after the last line that was found, so a line that stands only earlier in
    // the text counts as missing. A missing line leaves the start where it was, and the lines
    // after it are still judged: for the text "A B C", the lines A, X and C give 0, npos and 4.
    std::vector<size_t> positions;
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = text.find(line, from);
        positions.push_back(at);
        if (at != std::string::npos)
            from = at + line.size();
    }
    return positions;
}

TEST(Startup, StepsAreLoggedInTheirOrder)
{
    TempFolder folder;
    ASSERT_TRUE(lxdata::WriteFile(folder.File("game.win"), lxdata::MinimalGame()));
    // The log's name is relative, so it lands in the run's working folder, where the test reads it
    // back.
    const RunResult run = RunRunner(folder, {"-headless", "-game", "game.win", "-debugoutput", "debug.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadText(folder.File("debug.txt"));
    // Entries that end in a line break pin the end of their log line; the others are beginnings,
    // with text after them that differs by run or build.
    const std::vector<std::string> steps = {"Create Error Form\n",
                                            "Vexa Games Runner v2022.8(1)[r53]",
                                            "RunnerLoadGame: ",
                                            "IFF wad found\n",
                                            "Get Resolution\n",
                                            "InitLXLFunctions\n",
                                            "Create Window\n",
                                            "Init Graphics\n",
                                            "IO Init\n",
                                            "Process Messages\n",
                                            "Splash!\n",
                                            "Start Frame\n",
                                            "Part Create Textures\n",
                                            "Debug Init Remote Interface\n",
                                            "VM Init\n",
                                            "Create Load Form\n",
                                            "Do The Work\n",
                                            "LoadGameData()\n",
                                            "PrepareGame()\n",
                                            "Run_Start\n"};
    const std::vector<size_t> positions = Positions(log, steps);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NE(positions[i], std::string::npos) << "missing or out of order: " << steps[i] << "\n" << log;
    // These three go to the console and not through Positions, so their order is not checked.
    EXPECT_NE(run.output.find("Entering main loop.\n"), std::string::npos);
    EXPECT_NE(run.output.find("Setting scheduler resolution to 1\n"), std::string::npos);
    EXPECT_NE(run.output.find("Unsetting previous scheduler resolution of 1\n"), std::string::npos);
}

// A process that can start no thread at all: the device, the audio output
// and the shaders are made on the main thread, the collector frees there,
// and the game runs to its end, each refusal said once on the console.
TEST(Startup, WithoutAnyThreadTheGameRunsAndSaysWhatItDoesInstead)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime must come first among the preloaded libraries";
#endif
    TempFolder folder;
    ASSERT_TRUE(lxdata::WriteFile(folder.File("game.win"), lxdata::MinimalGame()));
    // The software driver's own rasteriser threads are not the runner's: with
    // them refused it waits for them for good when its context goes.
    const RunResult run = RunRunner(folder, {"-headless", "-game", "game.win"},
                                    {"LD_PRELOAD=" LX_THREAD_REFUSER, "LP_NUM_THREADS=0"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The message shows that the preloaded library did refuse the thread; without it the test
    // could pass on an ordinary run.
    EXPECT_NE(run.output.find("Unable to start the GC Thread; dead objects are freed on the main thread\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Entering main loop.\n"), std::string::npos) << run.output;
    // The C++ runtime prints this when an exception goes uncaught, as the std::system_error of a
    // std::thread that cannot start would.
    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
}

TEST(Startup, TheDebugConsoleIsSilentByDefault)
{
    TempFolder folder;
    ASSERT_TRUE(lxdata::WriteFile(folder.File("game.win"), lxdata::MinimalGame()));
    const RunResult run = RunRunner(folder, {"-headless", "-game", "game.win"});
    EXPECT_EQ(run.exitCode, 0);
    // This is the first step the ordered test expects in its log, so it stands for the whole debug
    // console.
    EXPECT_EQ(run.output.find("Create Error Form"), std::string::npos) << run.output;
}

TEST(Startup, ExitChainsASecondGameFile)
{
    TempFolder folder;
    ASSERT_TRUE(lxdata::WriteFile(folder.File("first.win"), lxdata::MinimalGame()));
    ASSERT_TRUE(lxdata::WriteFile(folder.File("second.win"), lxdata::MinimalGame()));
    const RunResult run = RunRunner(
        folder, {"-headless", "-game", "first.win", "-exit", "second.win", "-debugoutput", "debug.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadText(folder.File("debug.txt"));
    // Both loads are written to one log, and the second path is searched for only after the first,
    // so this checks the order of the games too.
    const std::vector<size_t> positions = Positions(
        log, {"RunnerLoadGame: " + folder.File("first.win"), "RunnerLoadGame: " + folder.File("second.win")});
    EXPECT_NE(positions[0], std::string::npos) << log;
    EXPECT_NE(positions[1], std::string::npos) << log;
}

// A copy of the runner in the folder: the build's data.win is not beside it.
std::string LoneRunner(const TempFolder& folder)
{
    const std::string path = folder.File("runner");
    // copy_file keeps the permissions, so the copy can be executed. It throws when the target
    // exists, so a folder can take only one call.
    std::filesystem::copy_file(LX_RUNNER_PATH, path);
    return path;
}

// A command line that must end with code 1 and with the message somewhere in the console output.
struct BadGameCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

TEST(Startup, BadGameFilesEndWithAMessageAndCodeOne)
{
    TempFolder folder;
    ASSERT_TRUE(lxdata::WriteFile(folder.File("text.win"), {'h', 'e', 'l', 'l', 'o'}));
    ASSERT_EQ(mkdir(folder.File("folder.win").c_str(), 0777), 0);
    std::vector<uint8_t> truncated = lxdata::MinimalGame();
    // The header still gives the full length, so the file is three bytes shorter than it claims.
    truncated.resize(truncated.size() - 3);
    ASSERT_TRUE(lxdata::WriteFile(folder.File("truncated.win"), truncated));
    const BadGameCase cases[] = {
        {"no game at all", {"-headless"}, "Unable to find game!!: "},
        {"missing file", {"-headless", "-game", "missing.win"}, "Unable to find game!!: "},
        {"a folder", {"-headless", "-game", "folder.win"}, "Unable to find game!!: "},
        {"not a game file", {"-headless", "-game", "text.win"}, "is not a game data file"},
        {"wrong size", {"-headless", "-game", "truncated.win"}, "unexpected size"},
    };
    // With the build's data.win out of reach, the case without -game has no file to fall back on.
    const std::string runner = LoneRunner(folder);
    for (const BadGameCase& c : cases) {
        const RunResult run = RunExecutable(runner, folder, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << "\n" << run.output;
    }
}

// The word at offset 4 counts the bytes after the first eight, so a whole file of N bytes holds N
// - 8 there. The bytes must number at least eight.
void SetLengthWord(std::vector<uint8_t>& bytes, uint32_t length)
{
    memcpy(bytes.data() + 4, &length, 4);
}

// Writes the bytes, then makes the file size bytes long: the rest is a hole
// that takes no disk space.
bool WriteSparse(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t size)
{
    if (!lxdata::WriteFile(path, bytes))
        return false;
    std::error_code error;
    // The overload with an error code does not throw, so a disk that refuses the size fails the
    // caller's assertion instead.
    std::filesystem::resize_file(path, size, error);
    return !error;
}

TEST(Startup, DataFileFaultsHaveHeadingsOfTheirOwnBeforeTheFileIsRead)
{
    TempFolder folder;
    std::vector<uint8_t> truncated = lxdata::MinimalGame();
    truncated.resize(truncated.size() - 3);
    ASSERT_TRUE(lxdata::WriteFile(folder.File("truncated.win"), truncated));
    std::vector<uint8_t> oversized = lxdata::MinimalGame();
    // 4294967292 + 8 is 4294967300, the size the message must give; added in 32 bits it would wrap
    // round to 4.
    SetLengthWord(oversized, 0xFFFFFFFCu);
    ASSERT_TRUE(lxdata::WriteFile(folder.File("oversized.win"), oversized));
    constexpr uint64_t kHuge = 2560ull << 20;
    std::vector<uint8_t> huge = lxdata::MinimalGame();
    // The header agrees with the size of 2684354560 bytes, so the only fault left is that the file
    // passes the runner's limit. The length still fits an unsigned word, though not a signed one.
    SetLengthWord(huge, uint32_t(kHuge - 8));
    ASSERT_TRUE(WriteSparse(folder.File("huge.win"), huge, kHuge));
    // The container and one chunk of data filling 1.5 GB, and no game header.
    constexpr uint64_t kLarge = 1536ull << 20;
    std::vector<uint8_t> headless = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'D', 'A', 'F', 'L', 0, 0, 0, 0};
    SetLengthWord(headless, uint32_t(kLarge - 8));
    // The container's header and the chunk's own take eight bytes each, so the chunk's data is the
    // file less 16. Both lengths are then right and the size is under the limit, which leaves the
    // absent GEN8 as the only fault.
    const uint32_t chunk = uint32_t(kLarge - 16);
    memcpy(headless.data() + 12, &chunk, 4);
    ASSERT_TRUE(WriteSparse(folder.File("headless.win"), headless, kLarge));
    const struct {
        const char* file;
        std::string heading;
    } cases[] = {
        {"truncated.win",
         "Game file of unexpected size: " + folder.File("truncated.win") + " holds " +
             std::to_string(truncated.size()) + " bytes, its header gives " + std::to_string(truncated.size() + 3)},
        {"oversized.win",
         "Game file of unexpected size: " + folder.File("oversized.win") + " holds " +
             std::to_string(oversized.size()) + " bytes, its header gives 4294967300"},
        {"huge.win",
         "Game file too large: " + folder.File("huge.win") +
             " holds 2684354560 bytes, the runner "
             "reads at most 2147483646"},
        {"headless.win", "Game file without a game header: " + folder.File("headless.win") + " has no GEN8 chunk"},
    };
    const std::string runner = LoneRunner(folder);
    for (const auto& c : cases) {
        const RunResult run = RunExecutable(runner, folder,
                                            {"-headless", "-game", c.file, "-debugoutput", "debug.txt"});
        EXPECT_EQ(run.exitCode, 1) << c.file << "\n" << run.output;
        EXPECT_NE(run.output.find(c.heading), std::string::npos) << c.file << "\n" << run.output;
        // A fault in the data file must not also show up as some other failure that would send the
        // reader the wrong way.
        for (const char* misleading : {"Shader", "Unable to find game"})
            EXPECT_EQ(run.output.find(misleading), std::string::npos) << c.file << "\n" << run.output;
        const std::string log = ReadText(folder.File("debug.txt"));
        EXPECT_NE(log.find("Reading File"), std::string::npos) << c.file << "\n" << log;
        // The log tells that reading began but not that it ended: the fault was found from the
        // header, before gigabytes were read.
        EXPECT_EQ(log.find("Loaded File"), std::string::npos) << c.file << " was read whole\n" << log;
    }
}

TEST(Startup, ACancelledGameFileDialogEndsWithCodeOne)
{
    TempFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the answer is on disk
    // before the runner starts.
    std::ofstream(folder.File("answers.txt")) << "cancel\n";
    const RunResult run = RunExecutable(LoneRunner(folder), folder, {},
                                        {"LX_DIALOG_ANSWERS=" + folder.File("answers.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Unable to find game!!: "), std::string::npos) << run.output;
}

// The build's data file with one EXTN chunk after its others: one package
// whose one library, which the game's folder does not hold, has one function
// of that id.
std::vector<uint8_t> WithExtensionFunctionId(int32_t id)
{
    std::ifstream in(std::filesystem::path(LX_RUNNER_PATH).parent_path() / "data.win", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Offsets inside the chunk count from the start of the file, so they are built on where its
    // body will lie: after the present bytes and the chunk's eight-byte header.
    const uint32_t body = uint32_t(bytes.size()) + 8;
    // The package at 8, its file list at 28, its empty option list at 36,
    // the file at 40, the function at 64 and the texts from 88.
    const std::string texts[] = {"Extension", "pkg", "missing.so", "ext_far"};
    uint32_t text[4];
    // The texts follow the 22 words, 88 bytes, each with its closing zero: they start at 88, 98,
    // 102 and 113 from the body.
    for (uint32_t i = 0, at = body + 88; i < 4; at += uint32_t(texts[i].size()) + 1, ++i)
        text[i] = at;
    // The order of the words must match the offsets in the comment above; the id under test is the
    // word at byte 68, the second of the function's record.
    const uint32_t words[] = {1, body + 8, text[0], text[1], 0, body + 28, body + 36, 1,       body + 40,
                              0, text[2],  0,       0,       1, 1,         body + 64, text[3], uint32_t(id),
                              1, 2,        text[3], 0};
    std::vector<uint8_t> chunk(reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words + 22));
    for (const std::string& t : texts)
        chunk.insert(chunk.end(), t.c_str(), t.c_str() + t.size() + 1);
    // The texts end at 121, which is rounded up to 124. The padding must come before the header
    // below takes the chunk's size.
    chunk.resize((chunk.size() + 3) & ~size_t(3), 0);
    const uint32_t header[2] = {0x4E545845u, uint32_t(chunk.size())};  // "EXTN"
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header + 2));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // The container's length has to take in the new chunk, or the runner would refuse the file for
    // its size before it reached the extension.
    const uint32_t length = uint32_t(bytes.size()) - 8;
    memcpy(bytes.data() + 4, &length, 4);
    return bytes;
}

// The address checker reserves terabytes of shadow at its start, so its
// runner is held to the peak memory alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kAddressSpaceLimit = "exec \"$0\" \"$@\"";
#else
// ulimit counts in kilobytes: 3145728 of them are 3 GB. The limit outlasts exec, which puts the
// runner in the shell's place, so the exit code and peak memory measured are the runner's own.
// "$0" is the first argument after the script, the runner's path.
constexpr const char* kAddressSpaceLimit = "ulimit -v 3145728 && exec \"$0\" \"$@\"";
#endif

// An extension function whose id lies far past the file's one function, up
// to the largest a data file holds: the runner, with 3 GB of address space,
// starts the game as with id 0, at the same peak memory.
TEST(Startup, AnExtensionFunctionIdFarPastTheFileStartsAsIdZero)
{
    // A table with an eight-byte slot for each id up to 1 << 29 would take 4 GB, more than the
    // limit. INT32_MAX - 1 is the last id to which one can be added in 32 bits; with INT32_MAX
    // that sum overflows.
    const int32_t ids[] = {0, 1 << 29, INT32_MAX - 1, INT32_MAX};
    std::vector<std::future<RunResult>> runs;
    for (const int32_t id : ids) {
        // The runs go side by side, each with a folder of its own. The id is captured by value, as
        // the loop moves on while the thread still uses it.
        runs.push_back(std::async(std::launch::async, [id] {
            TempFolder folder;
            if (!lxdata::WriteFile(folder.File("game.win"), WithExtensionFunctionId(id)))
                return RunResult{-1, "cannot write the game"};
            return RunExecutable("/bin/sh", folder,
                                 {"-c", kAddressSpaceLimit, LX_RUNNER_PATH, "-headless", "-game", "game.win"});
        }));
    }
    std::vector<RunResult> results;
    for (std::future<RunResult>& run : runs)
        results.push_back(run.get());
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(results[i].exitCode, 0) << results[i].output;
        EXPECT_EQ(results[i].output.find("Memory allocation failed"), std::string::npos) << results[i].output;
        // The absent library is named in the output, which shows that the runner did read the
        // added chunk.
        EXPECT_NE(results[i].output.find("missing.so"), std::string::npos) << results[i].output;
        // The run with id 0 is the measure for the others, with 64 MB allowed for the spread
        // between runs.
        EXPECT_LT(results[i].peakKilobytes, results[0].peakKilobytes + 64 * 1024);
    }
}

}  // namespace
