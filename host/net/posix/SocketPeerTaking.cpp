// What the peer of a connection takes, from the kernel's record of the
// connection: the system's header of the record, for the C library's copy
// ends before the counts read here.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

#include "host/net/Socket.h"

namespace host {

namespace {

// Whether the kernel filled the field: an older one fills less of the record.
constexpr bool Filled(socklen_t length, size_t offset, size_t size)
{
    return length >= offset + size;
}

}  // namespace

SocketPeerTaking SocketTakingOf(SocketHandle socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    SocketPeerTaking taking;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return taking;
    if (Filled(length, offsetof(tcp_info, tcpi_bytes_acked), sizeof info.tcpi_bytes_acked))
        taking.acknowledged = int64_t(info.tcpi_bytes_acked);
    if (Filled(length, offsetof(tcp_info, tcpi_snd_wnd), sizeof info.tcpi_snd_wnd))
        taking.window = int64_t(info.tcpi_snd_wnd);
    return taking;
}

}  // namespace host
