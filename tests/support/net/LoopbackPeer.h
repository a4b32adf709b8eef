// Plain POSIX peers on 127.0.0.1 for tests and benchmarks that talk to the
// engine's sockets: a free port, a blocking TCP peer with short waits, and
// little-endian words.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace loopback {

// A port nothing listens on now.
inline int FreePort(int type = SOCK_STREAM)
{
    const int probe = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// A blocking TCP peer on 127.0.0.1 with short waits.
class Peer {
public:
    explicit Peer(int port)
    {
        m_handle = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Send(const std::string& bytes) { send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // What the system holds for the peer before it reads, kept at about this
    // many bytes rather than grown as the system likes.
    void KeepReceiveBuffer(int bytes) { setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    void Close()
    {
        if (m_handle >= 0)
            close(m_handle);
        m_handle = -1;
    }
    // What arrives within the wait, while pump runs; stops at count bytes.
    // closed is set when the server ended the connection.
    template <typename Pump>
    std::string Receive(size_t count, Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (got.size() < count && !closed && std::chrono::steady_clock::now() < until) {
            pump();
            pollfd entry{m_handle, POLLIN, 0};
            if (poll(&entry, 1, 5) != 1)
                continue;
            char chunk[4096];
            const ssize_t n = recv(m_handle, chunk, std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0)
                closed = true;
            else
                got.append(chunk, size_t(n));
        }
        return got;
    }

    bool connected = false;
    bool closed = false;

private:
    int m_handle = -1;
};

inline std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(word >> (8 * i)));
    }
    return bytes;
}

}  // namespace loopback
