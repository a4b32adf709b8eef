#include "Files/Networking/Reliable_Unpack.h"

// Datagrams are taken whole: nothing is unpacked, acknowledged or dropped.
bool Reliable_Unpack(int32_t, uint8_t* datagram, int32_t length, const char*, int32_t, uint8_t** payload,
                     int32_t* payloadLength)
{
    *payload = datagram;
    *payloadLength = length;
    return true;
}
