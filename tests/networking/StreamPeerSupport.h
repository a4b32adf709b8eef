// Plain peers of the outgoing tests: a stream that a peer must read, made of
// literal runs and long patterned runs that are never held whole, and a peer
// that reads on a thread of its own, at full speed once told to start,
// checking every byte as it comes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace streampeer {

// Byte i of a patterned run: no two nearby positions hold the same byte,
// and runs of other seeds differ.
inline uint8_t PatternByte(uint64_t i, uint8_t seed)
{
    return uint8_t(i * 131 + (i >> 16) + seed);
}

// Bytes start to start + count of a patterned run. The pattern repeats every
// 256 bytes within each 64 KiB, so it is laid down a row at a time: long
// runs are made and checked at the speed of memcpy, in every build.
inline void FillPattern(uint8_t* out, uint64_t start, size_t count, uint8_t seed)
{
    while (count > 0) {
        uint8_t row[256];
        for (int k = 0; k < 256; ++k)
            row[k] = PatternByte(start + uint64_t(k), seed);
        const uint64_t blockEnd = (start | 0xFFFF) + 1;
        size_t span = size_t(std::min<uint64_t>(count, blockEnd - start));
        count -= span;
        start += span;
        for (; span >= 256; span -= 256, out += 256)
            std::memcpy(out, row, 256);
        std::memcpy(out, row, span);
        out += span;
    }
}

// What a peer must read, one run after another.
class Expected {
public:
    Expected& Literal(const std::string& bytes)
    {
        m_runs.push_back({bytes, bytes.size(), 0});
        return *this;
    }
    Expected& Patterned(uint64_t length, uint8_t seed)
    {
        m_runs.push_back({std::string(), length, seed});
        return *this;
    }
    uint64_t Size() const
    {
        uint64_t size = 0;
        for (const Run& run : m_runs)
            size += run.length;
        return size;
    }

    // Walks the runs as bytes arrive.
    class Cursor {
    public:
        explicit Cursor(const Expected* expected) : m_expected(expected) { }
        // False at the first byte that differs, or that comes after the end.
        bool Take(const uint8_t* bytes, size_t count)
        {
            while (count > 0) {
                while (m_run < m_expected->m_runs.size() && m_at == m_expected->m_runs[m_run].length) {
                    ++m_run;
                    m_at = 0;
                }
                if (m_run == m_expected->m_runs.size())
                    return false;
                const Run& run = m_expected->m_runs[m_run];
                const size_t span = size_t(std::min<uint64_t>(count, run.length - m_at));
                const uint8_t* want = reinterpret_cast<const uint8_t*>(run.literal.data()) + m_at;
                if (run.literal.empty()) {
                    m_want.resize(span);
                    FillPattern(m_want.data(), m_at, span, run.seed);
                    want = m_want.data();
                }
                if (std::memcmp(bytes, want, span) != 0)
                    return false;
                bytes += span;
                count -= span;
                m_at += span;
            }
            return true;
        }

    private:
        const Expected* m_expected;
        size_t m_run = 0;
        uint64_t m_at = 0;
        std::vector<uint8_t> m_want;
    };

private:
    struct Run {
        std::string literal;
        uint64_t length;
        uint8_t seed;
    };
    std::vector<Run> m_runs;
};

// Takes apart the masked frames a WebSocket client writes: their payloads,
// unmasked, in order, whatever the reads cut.
class ClientFrames {
public:
    // Moves the payload bytes among the count to the front, unmasked: their number.
    size_t Payloads(uint8_t* bytes, size_t count)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count;) {
            if (m_left == 0 && !HeaderDone()) {
                m_header.push_back(bytes[i++]);
                continue;
            }
            const size_t take = size_t(std::min<uint64_t>(m_left, count - i));
            for (size_t j = 0; j < take; ++j, ++m_at)
                bytes[kept++] = bytes[i + j] ^ m_key[m_at & 3];
            i += take;
            m_left -= take;
        }
        return kept;
    }

private:
    // True once the header read so far is whole: its length and key taken,
    // the next header started afresh.
    bool HeaderDone()
    {
        if (m_header.size() < 2)
            return false;
        const uint8_t shortLength = m_header[1] & 0x7F;
        const size_t extra = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
        if (m_header.size() < 2 + extra + 4)
            return false;
        uint64_t length = shortLength;
        if (extra > 0) {
            length = 0;
            for (size_t i = 0; i < extra; ++i)
                length = (length << 8) | m_header[2 + i];
        }
        std::copy(m_header.begin() + 2 + long(extra), m_header.end(), m_key);
        m_header.clear();
        m_left = length;
        m_at = 0;
        return length > 0;
    }

    std::vector<uint8_t> m_header;
    uint8_t m_key[4] = {};
    uint64_t m_left = 0;
    uint64_t m_at = 0;
};

// The next count bytes, waiting at most five seconds; fewer when the
// stream ends or the wait runs out.
inline std::string ReadExactly(int fd, size_t count)
{
    std::string bytes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 10) != 1)
            continue;
        char chunk[512];
        const ssize_t got = recv(fd, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.append(chunk, size_t(got));
    }
    return bytes;
}

// What arrives up to and with the first empty line.
inline std::string ReadHead(int fd)
{
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string byte = ReadExactly(fd, 1);
        if (byte.empty())
            break;
        head += byte;
    }
    return head;
}

inline void SendText(int fd, const std::string& bytes)
{
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A peer that reads its connection on its own thread: first its greeting
// (the handshake, when the connection has one), then, once started, every
// byte as fast as it comes, against what it expects. It owns the
// connection; a listening socket given instead is accepted from first.
class StreamReader {
public:
    using Greeting = std::function<void(int fd)>;

    // frames: the connection carries a WebSocket client's frames, and their
    // payloads are what is expected.
    StreamReader(int fd, Expected expected, bool listening = false, Greeting greet = nullptr, bool frames = false)
        : m_expected(std::move(expected)), m_frames(frames)
    {
        m_thread = std::thread([this, fd, listening, greet] {
            m_fd = listening ? accept(fd, nullptr, nullptr) : fd;
            if (listening)
                close(fd);
            if (greet && m_fd >= 0)
                greet(m_fd);
            m_greeted = true;
            Run();
        });
    }
    ~StreamReader()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // What it must read, when that is known only after it connected; before Start.
    void Expect(Expected expected) { m_expected = std::move(expected); }
    void Start() { m_started = true; }
    // Ends the connection at once, as a peer that goes away does.
    void Leave()
    {
        m_stop = true;
        m_thread.join();
        m_thread = std::thread([] {});
        close(m_fd);
        m_fd = -1;
    }
    bool Greeted() const { return m_greeted; }
    // Sends the bytes to the engine's end, from the caller's thread, once greeted.
    void Say(const std::string& bytes)
    {
        while (!m_greeted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SendText(m_fd, bytes);
    }
    // Ends the sending half, from the caller's thread, once greeted: the
    // engine's end reads the end of the stream.
    void ShutdownSend()
    {
        while (!m_greeted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shutdown(m_fd, SHUT_WR);
    }
    // The error the connection holds: a reset leaves one behind the end of the stream.
    int PendingError() const
    {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        return error;
    }
    uint64_t Read() const { return m_read; }
    // The stream ended: by the peer's close, or by an error.
    bool Ended() const { return m_ended; }
    bool Broken() const { return m_broken; }
    // Every byte read so far was the one expected.
    bool Matches() const { return m_matches; }
    bool Whole() const { return m_matches && m_read == m_expected.Size(); }
    uint64_t Size() const { return m_expected.Size(); }

private:
    void Run()
    {
        while (!m_started && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Expected::Cursor cursor(&m_expected);
        ClientFrames frames;
        std::vector<uint8_t> chunk(size_t(1) << 18);
        while (!m_stop && !m_ended && m_fd >= 0) {
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, 10) != 1)
                continue;
            const ssize_t got = recv(m_fd, chunk.data(), chunk.size(), 0);
            if (got <= 0) {
                m_broken = got < 0;
                m_ended = true;
                return;
            }
            const size_t count = m_frames ? frames.Payloads(chunk.data(), size_t(got)) : size_t(got);
            if (m_matches && !cursor.Take(chunk.data(), count))
                m_matches = false;
            m_read += uint64_t(count);
        }
    }

    Expected m_expected;
    bool m_frames;
    std::atomic<int> m_fd{-1};
    std::thread m_thread;
    std::atomic<bool> m_greeted{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_read{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_broken{false};
    std::atomic<bool> m_matches{true};
};

}  // namespace streampeer
