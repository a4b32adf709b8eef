// Datagrams to a host and port from the socket of a table slot.
#pragma once

#include <cstdint>

#include "host/net/Socket.h"

// framed: the framed header goes in front, or, on a socket with reliable
// on, the bytes go out as a reliable datagram kept until acknowledged (the
// result then counts the payload only: -4 when no more than the header went
// out). Otherwise the datagram's length sent, or a negative code; -1 for a
// slot without a socket.
int32_t Network_SendUDP(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, int32_t size,
                        bool framed);
// The bytes as they are to an address already resolved, from the socket of
// the slot: the length sent, or a negative code as Network_SendUDP.
int32_t Network_SendRawTo(int32_t socketId, const host::SocketAddressV4& to, const uint8_t* bytes, int32_t size);
