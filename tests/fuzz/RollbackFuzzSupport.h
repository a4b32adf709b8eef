// What the rollback network harnesses share: a socket on loopback whose
// datagrams nobody takes.
#pragma once

#include <cstdint>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/Udp.h"

namespace rollbackfuzz {

constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

class Ignore : public Udp::Callbacks {
public:
    void OnMessage(const host::SocketAddressV4&, const uint8_t*, int32_t) override { }
};

struct LoopbackUdp {
    LoopbackUdp()
    {
        host::SocketSetBindAddress(kLoopback);
        udp.Attach(0, &poll, &ignore);
    }
    Ignore ignore;
    PollList poll;
    Udp udp;
};

}  // namespace rollbackfuzz
