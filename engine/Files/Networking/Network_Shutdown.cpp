#include "Files/Networking/Network_Shutdown.h"

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Socket/Socket_Release.h"

void Network_Shutdown()
{
    {
        SocketMutexGuard lock;
        Socket_BeginGameEnd();
    }
    for (int32_t id = 0; id < kSocketSlotCount; ++id)
        FreeSocket(id);
    SocketMutexGuard lock;
    Socket_DrainReleased();
    // What freed sockets knew was for sockets of this run.
    Reliable_FreeAll();
}
