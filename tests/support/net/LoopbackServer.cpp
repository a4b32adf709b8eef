/*
 * Serves HTTP over loopback sockets with blocking reads and writes. The constructor binds, listens
 * and starts the acceptor thread, which gives each client a ServerConnection and a thread running
 * Serve. Serve does the handshake if there is one, then parses a request, records it and calls the
 * handler until the client, the handler or a stop ends the loop. The request log and the
 * connection list are guarded by m_mutex, while the stop flag, body rate and connection count are
 * atomics. Connections stay in the list until the server is destroyed, so their sockets outlive
 * the threads that use them.
 */
#include "tests/support/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace nettest {

struct LoopbackServer::TlsContext {
    // May still be null when the destructor runs; SSL_CTX_free accepts that.
    SSL_CTX* context = nullptr;
    ~TlsContext() { SSL_CTX_free(context); }
};

// One accepted connection: its socket and, behind TLS, its session.
class ServerConnection {
public:
    // Takes over the socket: the destructor closes it.
    ServerConnection(LoopbackServer* owner, int socket) : server(owner), fd(socket) { }
    ~ServerConnection()
    {
        // SSL_free ignores null, as on a plain connection. A descriptor given by SSL_set_fd is not
        // closed with the session, so it is closed here.
        SSL_free(ssl);
        close(fd);
    }

    // On a plain server ssl stays null, and that is what makes Read and Write use the bare socket.
    bool Handshake()
    {
        if (!server->m_tls)
            return true;
        ssl = SSL_new(server->m_tls->context);
        SSL_set_fd(ssl, fd);
        return SSL_accept(ssl) == 1;
    }

    // Bytes read, 0 at the end or on an error.
    size_t Read(char* into, size_t capacity)
    {
        if (ssl) {
            const int got = SSL_read(ssl, into, int(capacity));
            return got > 0 ? size_t(got) : 0;
        }
        const ssize_t got = recv(fd, into, capacity, 0);
        return got > 0 ? size_t(got) : 0;
    }

    bool Write(std::string_view bytes)
    {
        // One call may take only part of the bytes, so the loop drops what was written and goes on
        // with the rest.
        while (!bytes.empty()) {
            const long wrote = ssl ? SSL_write(ssl, bytes.data(), int(bytes.size()))
                                   : send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (wrote <= 0)
                return false;
            bytes.remove_prefix(size_t(wrote));
        }
        return true;
    }

    // The next request, or false at the end of the connection.
    bool NextRequest(RequestSeen* request)
    {
        size_t end;
        // The blank line that ends the headers can arrive split over several reads, so the search
        // runs again over all of pending after each one.
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill())
                return false;
        }
        const std::string head = pending.substr(0, end);
        // The 4 is the length of the blank-line marker. What follows it stays in pending: the
        // start of the body, or even the next request.
        pending.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t firstSpace = requestLine.find(' ');
        const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        request->method = requestLine.substr(0, firstSpace);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
        // characters from 4 on: "/a".
        request->target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // head was cut before its last line break, so the last header finds no further one and
        // lineEnd becomes npos, which ends the loop. Lines without a colon are skipped.
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start,
                                                 lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const size_t value = line.find_first_not_of(' ', colon + 1);
            request->headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        }
        // Without the header the text is empty and atol gives 0, so the body is empty.
        const size_t length = size_t(atol(request->Header("Content-Length").c_str()));
        if (!FillBody(length))
            return false;
        request->body = pending.substr(0, length);
        pending.erase(0, length);
        return true;
    }

    // Until the body's length waits, at the server's body rate when it has one.
    bool FillBody(size_t length)
    {
        const int64_t rate = server->m_bodyRate;
        const auto start = std::chrono::steady_clock::now();
        // Body bytes that came in with the headers are not counted against the rate.
        const size_t before = pending.size();
        while (pending.size() < length) {
            if (!Fill())
                return false;
            // The deadline is measured from the start, so delays do not add up. At 65536 bytes per
            // second, the first 16384 bytes end the wait 250000 microseconds after the start.
            if (rate > 0)
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(int64_t(pending.size() - before) * 1'000'000 / rate));
        }
        return true;
    }

    bool Fill()
    {
        char chunk[16384];
        const size_t got = Read(chunk, sizeof(chunk));
        pending.append(chunk, got);
        return got > 0;
    }

    LoopbackServer* server;
    int fd;
    SSL* ssl = nullptr;
    // Bytes received but not yet consumed; they carry over from one request to the next.
    std::string pending;
    bool closing = false;
};

std::string RequestSeen::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        // A string_view need not end in a zero, so the sizes are compared first and strncasecmp is
        // bounded by them.
        if (key.size() == name.size() && strncasecmp(key.c_str(), name.data(), name.size()) == 0)
            return value;
    }
    return {};
}

// Tells a header with an empty value from an absent one, which Header cannot.
bool RequestSeen::Has(std::string_view name) const
{
    for (const auto& header : headers) {
        if (header.first.size() == name.size() && strncasecmp(header.first.c_str(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

bool Reply::Send(std::string_view bytes)
{
    return m_connection->Write(bytes);
}

void Reply::Close()
{
    // Only sets a mark; Serve looks at it once the handler has returned.
    m_connection->closing = true;
}

bool Reply::Stopping() const
{
    return m_connection->server->m_stopping;
}

// Response(200, "ok") gives the status line "HTTP/1.1 200 Status", "Content-Length: 2", a blank
// line and "ok". The extra lines come without their line breaks, which are added here.
std::string Response(int status, std::string_view body, const std::vector<std::string>& headers)
{
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const std::string& line : headers)
        text += line + "\r\n";
    text += "\r\n";
    text += body;
    return text;
}

namespace {

void RequireServer(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("loopback server: ") + what);
}

SSL_CTX* NewTlsContext(const TlsIdentity& identity)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    RequireServer(context != nullptr, "TLS context");
    BIO* certificate = BIO_new_mem_buf(identity.certificatePem.data(), int(identity.certificatePem.size()));
    X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
    BIO_free(certificate);
    BIO* keyText = BIO_new_mem_buf(identity.keyPem.data(), int(identity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    BIO_free(keyText);
    // A PEM text that does not parse leaves a null pointer and so fails the check below. The
    // context takes its own references, so both objects are released either way.
    const bool ready = x509 && key && SSL_CTX_use_certificate(context, x509) == 1 &&
        SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(x509);
    EVP_PKEY_free(key);
    RequireServer(ready, "server certificate");
    return context;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, const TlsIdentity* identity) : m_handler(std::move(handler))
{
    // A TLS session writes to sockets whose client may have gone: a broken pipe is an error there, not a signal.
    signal(SIGPIPE, SIG_IGN);
    if (identity) {
        m_tls = std::make_unique<TlsContext>();
        m_tls->context = NewTlsContext(*identity);
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    RequireServer(m_listener >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left 0, so the system picks a free one; getsockname reads it back below.
    RequireServer(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0, "bind");
    // Room for every client that connects at once: a full queue drops connection attempts until their retry.
    RequireServer(listen(m_listener, SOMAXCONN) == 0, "listen");
    socklen_t length = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because Accept uses the listener at once and a failed step above must not
    // leave a thread running.
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer()
{
    // Set before the sockets are shut down, so that threads woken by that see the stop, and
    // handlers polling Stopping can return.
    m_stopping = true;
    // Wakes the acceptor from its blocking accept4. Once it is joined, no connection or thread can
    // be added.
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    close(m_listener);
    {
        std::lock_guard guard(m_mutex);
        // Ends blocked reads and writes. The lock is released before the joins, since Serve takes
        // it to record a request and would otherwise deadlock with them.
        for (const auto& connection : m_connections)
            shutdown(connection->fd, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

std::string LoopbackServer::Url(std::string_view path, std::string_view host) const
{
    return std::string(m_tls ? "https://" : "http://") + std::string(host) + ":" + std::to_string(m_port) +
        std::string(path);
}

std::vector<RequestSeen> LoopbackServer::Requests() const
{
    std::lock_guard guard(m_mutex);
    return m_requests;
}

void LoopbackServer::Accept()
{
    while (!m_stopping) {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int on = 1;
        // Sends small writes at once, so a response written in pieces reaches the client as the
        // handler paces it.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        if (m_bodyRate > 0) {
            const int small = 16 << 10;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        }
        ++m_connectionCount;
        std::lock_guard guard(m_mutex);
        // The stop may have come while this client was being accepted.
        if (m_stopping) {
            close(fd);
            return;
        }
        m_connections.push_back(std::make_unique<ServerConnection>(this, fd));
        // The vector holds pointers, so this address stays valid when it grows.
        ServerConnection* connection = m_connections.back().get();
        // A process out of threads, as a test's shortage makes it, refuses
        // the peer: the connection closes unserved.
        try {
            m_threads.emplace_back([this, connection] { Serve(connection); });
        } catch (const std::system_error&) {
            // Destroys the connection just added, which closes its socket.
            m_connections.pop_back();
        }
    }
}

void LoopbackServer::Serve(ServerConnection* connection)
{
    // Runs on the connection's own thread, so a slow client does not hold up the acceptor.
    if (!connection->Handshake())
        return;
    RequestSeen request;
    while (!m_stopping && connection->NextRequest(&request)) {
        {
            std::lock_guard guard(m_mutex);
            // Recorded before the handler runs, so Requests also shows a request whose answer is
            // still being written.
            m_requests.push_back(request);
        }
        Reply reply(connection);
        m_handler(request, reply);
        if (connection->closing)
            break;
        // NextRequest appends headers, so those of the previous request must go first.
        request = {};
    }
    if (connection->ssl)
        SSL_shutdown(connection->ssl);
    // Tells the client that the connection is over but keeps the descriptor, so its number cannot
    // be reused before the server's destructor shuts down the listed sockets.
    shutdown(connection->fd, SHUT_RDWR);
}

}  // namespace nettest
