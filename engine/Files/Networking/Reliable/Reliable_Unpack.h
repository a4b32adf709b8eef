// Reliable datagrams on the receiving side.
#pragma once

#include <cstdint>

// The payload of a datagram that arrived on a socket with reliable on, or
// none (false) when the datagram was consumed or dropped.
bool Reliable_Unpack(int32_t socketId, uint8_t* datagram, int32_t length, const char* senderAddress, int32_t senderPort,
                     uint8_t** payload, int32_t* payloadLength);
