// Which of many sockets can be read now: the readiness wait of servers.
#pragma once

#include "host/net/Socket.h"

namespace host {

// Sets ready[i] for each handle that can be read (or has closed) without
// waiting; returns how many, or -1 when the wait failed (SocketLastError).
int SocketPollReadableSet(const SocketHandle* handles, int count, bool* ready);

}  // namespace host
