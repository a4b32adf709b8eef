/*
 * Turns one arrived datagram into a payload for the caller or consumes it, depending on the
 * verdict of Reliable_Read. Plain datagrams and data whose receipt is accepted leave the switch
 * and hand out a pointer into the caller's own buffer, so the payload lives only as long as that
 * buffer. Every other case returns false and leaves both out parameters untouched.
 */
#include "Files/Networking/Reliable/Reliable_Unpack.h"

#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Platform/Console.h"
#include "host/net/Socket.h"

bool Reliable_Unpack(int32_t socketId, uint8_t* datagram, int32_t length, const char* senderAddress, int32_t senderPort,
                     uint8_t** payload, int32_t* payloadLength)
{
    const ReliableDatagram read = Reliable_Read(datagram, length);
    switch (read.verdict) {
    case ReliableVerdict::BadCrc:
        g_pDebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", senderAddress,
                                senderPort);
        return false;
    case ReliableVerdict::Malformed:
        g_pDebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", senderAddress,
                                senderPort);
        return false;
    case ReliableVerdict::Data:
        // The CRC goes along with the number, so that a number used again for other content can be
        // told from a copy.
        if (!Reliable_RecordReceipt(socketId, senderAddress, senderPort, read.sequence, read.crc))
            return false;
        break;
    case ReliableVerdict::Ack: {
        // Its own number is not acknowledged: a pair falls silent once its data is acknowledged.
        host::SocketAddressV4 from;
        host::SocketParseDotted(senderAddress, from.address);
        // The address is built once, with its port in network order, and serves every number in
        // the list.
        from.port = host::PortToNetwork(uint16_t(senderPort));
        for (int32_t i = 0; i < read.ackCount; ++i)
            Reliable_Acknowledge(socketId, from, Reliable_AckAt(datagram, i));
        return false;
    }
    case ReliableVerdict::Plain:
        break;
    }
    *payload = const_cast<uint8_t*>(read.payload);
    *payloadLength = read.payloadLength;
    return true;
}
