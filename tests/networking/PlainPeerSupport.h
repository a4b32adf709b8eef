// Peers written apart from the engine's code: WebSocket frames, upgrade
// requests and answers, and framed packets built byte by byte as RFC 6455
// and the framed protocol lay them out, for plain loopback sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace plainpeer {

const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";

inline std::string Word(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char(value >> (8 * i));
    return bytes;
}

// A framed packet: the magic 0xDEADC0DE, 12 and the payload's length, then the payload.
inline std::string Packet(const std::string& payload)
{
    return Word(0xDEADC0DE) + Word(12) + Word(uint32_t(payload.size())) + payload;
}

// A frame with FIN set: masked as a client sends it, or bare as a server does.
inline std::string Frame(uint8_t opcode, const std::string& payload, bool masked)
{
    std::string frame(1, char(0x80 | opcode));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() <= 125) {
        frame.push_back(char(payload.size()) | maskBit);
    } else if (payload.size() < 65536) {
        frame.push_back(char(126) | maskBit);
        frame.push_back(char(payload.size() >> 8));
        frame.push_back(char(payload.size()));
    } else {
        frame.push_back(char(127) | maskBit);
        for (int i = 7; i >= 0; --i)
            frame.push_back(char(uint64_t(payload.size()) >> (8 * i)));
    }
    if (!masked)
        return frame + payload;
    const char key[4] = {0x37, char(0xFA), 0x21, 0x3D};
    frame.append(key, 4);
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(char(payload[i] ^ key[i & 3]));
    return frame;
}

inline std::string UpgradeRequest()
{
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
        kKey + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// The accept value for a key: base64 of the SHA-1 of the key and RFC 6455's GUID.
inline std::string AcceptFor(const std::string& key)
{
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    unsigned char text[64];
    const int length = EVP_EncodeBlock(text, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(text), size_t(length));
}

// A server's 101 answer to the head of a client's upgrade request.
inline std::string UpgradeAnswer(const std::string& head)
{
    const std::string name = "Sec-WebSocket-Key: ";
    const size_t at = head.find(name);
    const size_t start = at == std::string::npos ? head.size() : at + name.size();
    const std::string key = head.substr(start, head.find("\r\n", start) - start);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
        AcceptFor(key) + "\r\n\r\n";
}

// A blocking TCP connection to the port on 127.0.0.1; -1 when it failed.
inline int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    close(fd);
    return -1;
}

// A listening socket on 127.0.0.1 at a port the system chose.
inline int Listen(int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    listen(fd, 64);
    *port = ntohs(address.sin_port);
    return fd;
}

// Closes the descriptor when it goes.
struct Owned {
    explicit Owned(int descriptor) : fd(descriptor) { }
    ~Owned()
    {
        if (fd >= 0)
            close(fd);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    int fd;
};

inline bool SendAll(int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// What a read of the connection found.
enum class Input { Bytes, Nothing, End, Reset };

// Appends what waits now to *got.
inline Input ReadNow(int fd, std::string* got)
{
    char chunk[65536];
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        got->append(chunk, size_t(n));
        return Input::Bytes;
    }
    if (n == 0)
        return Input::End;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Input::Nothing : Input::Reset;
}

// Reads, running the pump between reads, until the bytes hold the text, the
// connection ends or the wait runs out; what was read.
template <typename Pump>
std::string ReadUntil(int fd, const std::string& text, Pump pump,
                      std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
        const Input input = ReadNow(fd, &got);
        if (input == Input::End || input == Input::Reset)
            break;
        if (input == Input::Nothing) {
            pump();
            pollfd entry{fd, POLLIN, 0};
            poll(&entry, 1, 1);
        }
    }
    return got;
}

}  // namespace plainpeer
