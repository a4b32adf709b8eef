// Peers in a process of their own, written with plain POSIX calls, so that
// their descriptors are not counted against the test's limit: each port
// given gets that many connections that never send a byte and read and drop
// what comes; one that the server ends is opened again after a pause,
// until the process is stopped. The process is forked from the test and
// allocates nothing: what it needs is made before the fork.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace floodpeer {

class FloodProcess {
public:
    FloodProcess(const std::vector<int>& ports, int perPort, int pauseMilliseconds) : m_pause(pauseMilliseconds)
    {
        for (const int port : ports) {
            for (int i = 0; i < perPort; ++i)
                m_members.push_back(Member{-1, uint16_t(port), 0});
        }
        m_polls.resize(m_members.size() + 1);
        if (pipe2(m_control, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            Run();
            _exit(0);
        }
        close(m_control[0]);
    }
    ~FloodProcess() { Stop(); }
    FloodProcess(const FloodProcess&) = delete;
    FloodProcess& operator=(const FloodProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Ends the process: its connections close with it.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        close(m_control[1]);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    struct Member {
        int fd;
        uint16_t port;
        int64_t reopenAt;
    };

    static int64_t Milliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    void Open(Member* member, int64_t now)
    {
        member->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(member->port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (member->fd >= 0 &&
            (connect(member->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS))
            return;
        Drop(member, now);
    }

    void Drop(Member* member, int64_t now)
    {
        if (member->fd >= 0)
            close(member->fd);
        member->fd = -1;
        member->reopenAt = now + m_pause;
    }

    // Reads and drops what came; the connection is dropped once the server ended it.
    void Read(Member* member, int64_t now)
    {
        char sink[512];
        ssize_t got;
        while ((got = recv(member->fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            Drop(member, now);
    }

    // The child: the test's descriptors are not its own, but for the control pipe's end.
    void Run()
    {
        dup2(m_control[0], 0);
        if (syscall(SYS_close_range, 3u, UINT_MAX, 0u) != 0) {
            for (int fd = 3; fd < 65536; ++fd)
                close(fd);
        }
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        for (;;) {
            const int64_t now = Milliseconds();
            m_polls[0] = pollfd{0, POLLIN, 0};
            for (size_t i = 0; i < m_members.size(); ++i) {
                Member& member = m_members[i];
                if (member.fd < 0 && now >= member.reopenAt)
                    Open(&member, now);
                m_polls[i + 1] = pollfd{member.fd, POLLIN, 0};
            }
            if (poll(m_polls.data(), nfds_t(m_polls.size()), 5) < 0 && errno != EINTR)
                return;
            // The test closed its end: stop.
            if (m_polls[0].revents != 0)
                return;
            for (size_t i = 0; i < m_members.size(); ++i) {
                if (m_polls[i + 1].revents != 0 && m_members[i].fd >= 0)
                    Read(&m_members[i], now);
            }
        }
    }

    int m_pause;
    std::vector<Member> m_members;
    std::vector<pollfd> m_polls;
    int m_control[2] = {-1, -1};
    pid_t m_pid = -1;
};

}  // namespace floodpeer
