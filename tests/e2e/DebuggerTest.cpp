// The debugger's way into a real runner: a game made with the wait flag
// says it waits, takes the IDE's handshake, runs while the IDE pauses and
// resumes it, and ends once the IDE has quit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Object/Event_Dispatch.h"
#include "RunnerProcess.h"
#include "tests/e2e_game/DebugGame.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

using namespace lxdata;

// A port nothing listens on now.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(word >> (8 * i)));
    }
    return bytes;
}

std::string Command(uint32_t command)
{
    return Words({kDebuggerMagic, kDebuggerHeaderSize, 16, command});
}

// The IDE's end of the link, with a wait on every read.
class Ide {
public:
    explicit Ide(int port)
    {
        m_handle = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Ide() { close(m_handle); }
    Ide(const Ide&) = delete;
    Ide& operator=(const Ide&) = delete;

    void Send(const std::string& bytes) { send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    std::string Receive(size_t count)
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd entry{m_handle, POLLIN, 0};
            if (poll(&entry, 1, 50) != 1)
                continue;
            char chunk[256];
            const ssize_t n = recv(m_handle, chunk, std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(chunk, size_t(n));
        }
        return got;
    }

    bool connected = false;

private:
    int m_handle = -1;
};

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

TEST(Debugger, TheGameWaitsForTheIdeRunsUnderItAndEndsAfterItQuits)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), WaitingGame()));
    const int port = FreePort();
    RunResult run{};
    std::thread runner([&] {
        run = RunExecutable(LX_DEBUG_GAME_PATH, folder, {"-game", "game.win", "-debugoutput", "debug.txt"},
                            {std::string(kDebugGamePortVariable) + "=" + std::to_string(port)});
    });
    const bool waiting = WaitForText(folder.File("runner-output.txt"), "Waiting for debugger to connect...\n");
    if (waiting) {
        Ide ide(port);
        EXPECT_TRUE(ide.connected);
        EXPECT_EQ(ide.Receive(kHandshakeGreetingSize), std::string(kHandshakeGreeting, kHandshakeGreetingSize));
        ide.Send(Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
        EXPECT_EQ(ide.Receive(kHandshakeConfirmationSize).size(), size_t(kHandshakeConfirmationSize));
        ide.Send(Command(3));
        ide.Send(Command(4));
        ide.Send(Command(20));
        EXPECT_TRUE(WaitForText(folder.File("debug.txt"), "Got Debugger quit command\n"));
    }
    runner.join();
    ASSERT_TRUE(waiting) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadText(folder.File("debug.txt"));
    for (const char* line : {"Debugger connected\n", "Debugger disconnected\n", "Killing debug server\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

}  // namespace
