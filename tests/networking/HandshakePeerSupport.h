// A real client's side of a server's handshake or upgrade, for plain peers
// on loopback: the framed handshake's records built word by word, and reads
// that wait until a deadline.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "Files/Networking/Network_Protocol.h"
#include "tests/networking/PlainPeerSupport.h"

namespace handshakepeer {

using Clock = std::chrono::steady_clock;

// The next count bytes, waiting until the deadline; fewer when the connection ends first.
inline std::string ReadBy(int fd, size_t count, Clock::time_point until)
{
    std::string got;
    while (got.size() < count && Clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 10) != 1)
            continue;
        char chunk[512];
        const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, count - got.size()), 0);
        if (n <= 0)
            break;
        got.append(chunk, size_t(n));
    }
    return got;
}

inline std::string FramedGreeting()
{
    return std::string(kHandshakeGreeting, kHandshakeGreetingSize);
}

inline std::string FramedAnswer()
{
    return plainpeer::Word(kHandshakeWordA) + plainpeer::Word(kHandshakeWordB) + plainpeer::Word(16) +
        plainpeer::Word(0);
}

inline std::string FramedConfirmation()
{
    return plainpeer::Word(kHandshakeWordC) + plainpeer::Word(kHandshakeWordD) + plainpeer::Word(12);
}

// A framed server's handshake, the greeting answered after the pause (a
// client far away): true when the client got in.
inline bool FramedHandshakeAfter(int fd, Clock::time_point until, Clock::duration answerAfter)
{
    if (ReadBy(fd, kHandshakeGreetingSize, until) != FramedGreeting())
        return false;
    std::this_thread::sleep_for(answerAfter);
    if (!plainpeer::SendAll(fd, FramedAnswer()))
        return false;
    return ReadBy(fd, kHandshakeConfirmationSize, until) == FramedConfirmation();
}

// The same, the greeting answered at once.
inline bool FramedHandshake(int fd, Clock::time_point until)
{
    return FramedHandshakeAfter(fd, until, {});
}

// A WebSocket server's upgrade: true when it was answered with 101.
inline bool Upgrade(int fd, Clock::time_point until)
{
    if (!plainpeer::SendAll(fd, plainpeer::UpgradeRequest()))
        return false;
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string byte = ReadBy(fd, 1, until);
        if (byte.empty())
            return false;
        head += byte;
    }
    return head.find("HTTP/1.1 101") == 0;
}

}  // namespace handshakepeer
