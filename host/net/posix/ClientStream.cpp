/*
 * Opens a non-blocking TCP connection, with TLS over it when asked, and carries bytes both ways
 * without waiting. ClientStream_Open only starts the connect; the caller then repeats Advance,
 * with Wait in between, until the stream is open or has failed. Read and Write pass plain bytes or
 * go through OpenSSL, and give 0 when nothing can move now. The stage is shared by these methods:
 * once it is Failed it stays so, and reads and writes give -1.
 */
#include "host/net/ClientStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/net/Socket.h"
#include "host/net/curl/CurlSession.h"

namespace host {
namespace {

// Takes the oldest error in OpenSSL's queue for this thread and empties the rest, since a leftover
// entry would mislead a later SSL_get_error. With an empty queue the text is the step alone.
std::string LastTlsError(const char* step)
{
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::string(step) + (code ? ": " : "") + text;
}

// SSL_write and SSL_shutdown write with write(2): a peer that has gone
// would raise SIGPIPE, so it is held back on this thread and a pending one
// taken away.
template <typename Call>
int WithoutSigpipe(Call call)
{
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the call came from elsewhere, so it must be left for its
    // own handler.
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const int result = call();
    sigpending(&pending);
    if (!alreadyPending && sigismember(&pending, SIGPIPE)) {
        // The zero timeout makes this take the pending signal without waiting. It has to happen
        // before the old mask returns, or unblocking would deliver the signal.
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

// Owns the socket and, for a secure stream, the TLS objects over it. The stage goes from
// Connecting to Open, by way of Handshaking when secure, and any step may end in Failed.
class PosixClientStream final : public ClientStream {
public:
    PosixClientStream(int handle, bool secure, std::string hostName)
        : m_handle(handle), m_secure(secure), m_hostName(std::move(hostName))
    { }
    ~PosixClientStream() override
    {
        if (m_tls)
            SSL_free(m_tls);
        if (m_context)
            SSL_CTX_free(m_context);
        // SSL_set_fd leaves the descriptor with its owner, so freeing the TLS object does not
        // close it and this is its one close.
        close(m_handle);
    }

    // The stages are tested one after the other, not as alternatives, so a connect that has just
    // finished starts its handshake in the same call. The reason is written by the call in which
    // opening fails; later calls only repeat the state.
    StreamState Advance(std::string* reason) override
    {
        if (m_stage == Stage::Connecting)
            FinishConnect(reason);
        if (m_stage == Stage::Handshaking)
            Handshake(reason);
        if (m_stage == Stage::Failed)
            return StreamState::Failed;
        return m_stage == Stage::Open ? StreamState::Open : StreamState::Opening;
    }

    // Gives the count of bytes read, 0 when none are there yet, and -1 once the stream has ended
    // or failed.
    int Read(void* bytes, size_t size) override
    {
        if (m_stage != Stage::Open)
            return m_stage == Stage::Failed ? -1 : 0;
        if (m_tls)
            return TlsResult(SSL_read(m_tls, bytes, int(size)));
        for (;;) {
            const ssize_t got = recv(m_handle, bytes, size, 0);
            if (got > 0)
                return int(got);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return 0;
            // Reached on an error and also when recv gives 0, the peer's orderly end. Both fail
            // the whole stream, so a later Write gives -1 too.
            return Fail();
        }
    }

    // May take fewer bytes than offered; the caller keeps the rest and offers it again. 0 means
    // that nothing was taken, either because the stream is still opening or because the socket is
    // full.
    int Write(const void* bytes, size_t size) override
    {
        if (m_stage != Stage::Open)
            return m_stage == Stage::Failed ? -1 : 0;
        if (m_tls)
            return TlsResult(WithoutSigpipe([&] { return SSL_write(m_tls, bytes, int(size)); }));
        for (;;) {
            const ssize_t sent = send(m_handle, bytes, size, MSG_NOSIGNAL);
            if (sent >= 0)
                return int(sent);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            return Fail();
        }
    }

    void Wait(int milliseconds, bool wantWrite) override
    {
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll could
        // sleep while there is data to read.
        if (m_tls && SSL_pending(m_tls) > 0)
            return;
        pollfd entry{m_handle, short(POLLIN), 0};
        // A finished connect shows as writability, and TLS may need to write before it can go on,
        // even for a read.
        if (wantWrite || m_stage == Stage::Connecting || m_wantWrite)
            entry.events |= POLLOUT;
        while (poll(&entry, 1, milliseconds) < 0 && errno == EINTR) {
        }
    }

    // Ends the sending side; false means that the TLS closing alert did not fit yet and the call
    // must be repeated. The alert goes out before the TCP end, as nothing can be sent after it.
    bool ShutdownSend() override
    {
        if (m_tls && m_stage == Stage::Open && !m_notified) {
            const int result = WithoutSigpipe([&] { return SSL_shutdown(m_tls); });
            // Only a full socket is worth another try. After any other outcome the alert counts as
            // dealt with and the TCP side is shut down.
            if (result < 0 && SSL_get_error(m_tls, result) == SSL_ERROR_WANT_WRITE)
                return false;
            ERR_clear_error();
            m_notified = true;
        }
        shutdown(m_handle, SHUT_WR);
        return true;
    }

    // With a linger time of zero, closing resets the connection and drops unsent bytes. The reset
    // itself comes with the close in the destructor.
    void Abort() override { SocketSetLinger(m_handle, true, 0); }

    int64_t Unsent() override { return SocketUnsentBytes(m_handle); }

    int64_t SendRoom() override
    {
        if (m_stage != Stage::Open)
            return 0;
        // For TLS, a room of 32768 counts 3 records at 64 bytes each, which leaves 32576. A room
        // below 64 would turn negative and becomes 0.
        const int64_t room = SocketSendRoom(m_handle);
        // Each TLS record of at most 16 KiB costs a header, a tag and padding.
        return m_tls ? std::max<int64_t>(0, room - (room / 16384 + 1) * 64) : room;
    }

private:
    enum class Stage { Connecting, Handshaking, Open, Failed };

    int Fail()
    {
        m_stage = Stage::Failed;
        return -1;
    }

    void FinishConnect(std::string* reason)
    {
        pollfd entry{m_handle, POLLOUT, 0};
        // A zero timeout only asks: no answer means that the connect is still under way, and the
        // stage stays as it is.
        if (poll(&entry, 1, 0) != 1)
            return;
        int error = 0;
        socklen_t length = sizeof error;
        // Writability comes with a failed connect as well as a successful one; SO_ERROR tells them
        // apart.
        getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error) {
            *reason = strerror(error);
            m_stage = Stage::Failed;
            return;
        }
        m_stage = m_secure ? Stage::Handshaking : Stage::Open;
        if (m_secure && !StartTls(reason))
            m_stage = Stage::Failed;
    }

    // Sets up the context and the connection object, but exchanges no bytes yet. Whatever was made
    // before a failure stays in the members for the destructor to free.
    bool StartTls(std::string* reason)
    {
        m_context = SSL_CTX_new(TLS_client_method());
        if (!m_context) {
            *reason = LastTlsError("TLS context");
            return false;
        }
        // On the client side this makes the handshake fail when the server's certificate does not
        // verify.
        SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
        // A write that would block is retried later from a queue that may have moved.
        SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        const std::string caFile = CurlTrustedCaFile();
        // Without a CA file of its own the stream uses the default locations of the OpenSSL
        // library.
        const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_context)
                                          : SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr);
        m_tls = loaded == 1 ? SSL_new(m_context) : nullptr;
        if (!m_tls) {
            *reason = LastTlsError("TLS set-up");
            return false;
        }
        SSL_set_fd(m_tls, m_handle);
        in_addr numeric{};
        X509_VERIFY_PARAM* check = SSL_get0_param(m_tls);
        // A numeric host is matched against the addresses in the certificate. A name is matched
        // against its host names and is also sent in the handshake, so that a server with several
        // certificates can choose; that extension carries names, not addresses.
        if (inet_pton(AF_INET, m_hostName.c_str(), &numeric) == 1) {
            X509_VERIFY_PARAM_set1_ip_asc(check, m_hostName.c_str());
        } else {
            SSL_set_tlsext_host_name(m_tls, m_hostName.c_str());
            X509_VERIFY_PARAM_set1_host(check, m_hostName.c_str(), 0);
        }
        return true;
    }

    void Handshake(std::string* reason)
    {
        const int result = SSL_connect(m_tls);
        if (result == 1) {
            m_stage = Stage::Open;
            return;
        }
        const int error = SSL_get_error(m_tls, result);
        // Kept for Wait, which would otherwise watch only for incoming bytes while the handshake
        // needs to send.
        m_wantWrite = error == SSL_ERROR_WANT_WRITE;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            return;
        // A rejected certificate has its own result code, which says more than the general
        // handshake error.
        const long verified = SSL_get_verify_result(m_tls);
        *reason = verified != X509_V_OK ? std::string("certificate: ") + X509_verify_cert_error_string(verified)
                                        : LastTlsError("TLS handshake");
        m_stage = Stage::Failed;
    }

    // Turns an SSL_read or SSL_write result into this class's convention: a count, 0 for try
    // later, -1 for ended or failed. The peer's closing alert falls in the last group, like the
    // end of a plain connection.
    int TlsResult(int result)
    {
        if (result > 0)
            return result;
        const int error = SSL_get_error(m_tls, result);
        m_wantWrite = error == SSL_ERROR_WANT_WRITE;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            return 0;
        ERR_clear_error();
        return Fail();
    }

    int m_handle;
    bool m_secure;
    std::string m_hostName;
    Stage m_stage = Stage::Connecting;
    // The last TLS call stopped because the socket could not take its output.
    bool m_wantWrite = false;
    // The close_notify alert has been written.
    bool m_notified = false;
    SSL_CTX* m_context = nullptr;
    SSL* m_tls = nullptr;
};

}  // namespace

// Returns before the connection is made, and the caller owns the stream. The address is already in
// network order, the port is in host order. The host name is not looked up; it serves only the TLS
// checks.
ClientStream* ClientStream_Open(uint32_t address, uint16_t port, bool secure, const std::string& hostName,
                                std::string* reason)
{
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) {
        *reason = strerror(errno);
        return nullptr;
    }
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    int result;
    do {
        result = connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (result < 0 && errno == EINTR);
    // EINPROGRESS is the usual answer of a non-blocking connect. An immediate success takes the
    // same path, as Advance then finds the socket writable at once.
    if (result < 0 && errno != EINPROGRESS) {
        *reason = strerror(errno);
        close(handle);
        return nullptr;
    }
    return new PosixClientStream(handle, secure, hostName);
}

}  // namespace host
