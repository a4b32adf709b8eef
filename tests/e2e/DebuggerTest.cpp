// The debugger's way into a real runner: a game made with the wait flag
// says it waits, takes the IDE's handshake, runs while the IDE pauses and
// resumes it, and ends once the IDE has quit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Object/Event_Dispatch.h"
#include "RunnerProcess.h"
#include "tests/e2e_game/DebugGame.h"
#include "tests/support/net/LoopbackPeer.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

using namespace lxdata;

using loopback::FreePort;
using loopback::Words;

std::string Command(uint32_t command)
{
    return Words({kDebuggerMagic, kDebuggerHeaderSize, 16, command});
}

// Reads wait for a runner that may start slowly.
std::string Receive(loopback::Peer& ide, size_t count)
{
    return ide.Receive(
        count, [] {}, std::chrono::seconds(20));
}

// An unpaced game of one room whose instance ends the game once the debug server is gone.
std::vector<uint8_t> WaitingGame()
{
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.lastInstanceId = 100100;
    header.roomOrder = {0};
    ObjectDesc object;
    object.name = "waiter";
    object.events = {{EVENT_STEP, EVENT_STEP_NORMAL, DEBUG_ROW_STEP}};
    RoomDesc room;
    room.name = "room";
    RoomInstanceDesc instance;
    instance.object = 0;
    instance.id = 100001;
    room.instances = {instance};
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    // The instance stands in the room's list in full and in the layer's list by its id, so both
    // must name the same one.
    layer.instances = {instance.id};
    room.layers = {layer};
    ObjectsDesc objects;
    objects.objects = {object};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}

// Reads the whole file again every 10 ms until the text is in it, and gives up with false after 30
// seconds. The callers' texts end with a newline, so a line still being written does not match.
bool WaitForText(const std::string& path, const std::string& text)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The test plays the IDE on its own thread while the runner runs on another. It follows the runner
// through two files: the output file shows when it waits for a connection, the debug log when it
// has taken the quit command.
TEST(Debugger, TheGameWaitsForTheIdeRunsUnderItAndEndsAfterItQuits)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), WaitingGame()));
    const int port = FreePort();
    RunResult run{};
    // The call returns only with the finished run's result, hence the thread. It writes run, so
    // run must not be read before the join.
    std::thread runner([&] {
        run = RunExecutable(LX_DEBUG_GAME_PATH, folder, {"-game", "game.win", "-debugoutput", "debug.txt"},
                            {std::string(kDebugGamePortVariable) + "=" + std::to_string(port)});
    });
    // Kept in a flag and asserted only after the join: a failed ASSERT here would return while the
    // thread is still joinable, and its destructor would call std::terminate.
    const bool waiting = WaitForText(folder.File("runner-output.txt"), "Waiting for debugger to connect...\n");
    if (waiting) {
        loopback::Peer ide(port);
        EXPECT_TRUE(ide.connected);
        EXPECT_EQ(Receive(ide, kHandshakeGreetingSize), std::string(kHandshakeGreeting, kHandshakeGreetingSize));
        ide.Send(Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
        // Only the length of the confirmation is checked, while the greeting is compared byte for
        // byte.
        EXPECT_EQ(Receive(ide, kHandshakeConfirmationSize).size(), size_t(kHandshakeConfirmationSize));
        ide.Send(Command(3));
        ide.Send(Command(4));
        ide.Send(Command(20));
        // Waits inside the block, while the peer still exists, so that the connection is not
        // dropped before the runner has read the quit command.
        EXPECT_TRUE(WaitForText(folder.File("debug.txt"), "Got Debugger quit command\n"));
    }
    runner.join();
    ASSERT_TRUE(waiting) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadText(folder.File("debug.txt"));
    // Each line is searched from the start of the log, so this checks that the lines are there,
    // not their order.
    for (const char* line : {"Debugger connected\n", "Debugger disconnected\n", "Killing debug server\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

}  // namespace
