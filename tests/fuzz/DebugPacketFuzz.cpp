// Outside bytes as a request of the IDE: whatever its words say, the
// debugger's packet reader and every command take their fields from inside
// the request only, and nothing the request names is used as memory.
#include <cstdint>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/MemoryManager.h"
#include "tests/fuzz/NetworkFuzzSupport.h"

namespace {

constexpr int32_t kFieldReads = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (netfuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> packet(data, data + size);
    // Replies go to a socket that was never opened: their sends fail.
    static vxSocket* const idle = new vxSocket(eSocketType_TCP);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    DebugPacket_Process(idle, &reply, packet.data(), int32_t(packet.size()));
    Buffer_Standard request;
    request.InitFromMemory(packet.data(), int32_t(packet.size()), BUFFER_FIXED, 1, false);
    for (int32_t i = 0; i < kFieldReads && request.cursor < request.size; ++i) {
        MemoryManager_Free(Debug_ReadString(&request));
        Debug_ReadS32(&request);
    }
    g_PendingRoom = PENDING_ROOM_NONE;
    Debug_SetRestartPending(false);
    VMStep_Clear();
    return 0;
}
