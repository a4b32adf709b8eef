// A small HTTP/1.1 server for the tests, in the test process on 127.0.0.1
// at a port of the system's choosing, plain or behind TLS. Every connection
// has a thread of its own; each request on it (kept alive until the client
// or the handler closes it) goes to the handler, which writes the raw
// response and may wait between writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/net/TestCertificates.h"

namespace nettest {

struct RequestSeen {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of the header (name in any case); empty when absent.
    std::string Header(std::string_view name) const;
    bool Has(std::string_view name) const;
};

class ServerConnection;

// What the handler answers with.
class Reply {
public:
    explicit Reply(ServerConnection* connection) : m_connection(connection) { }
    // False once the client has gone.
    bool Send(std::string_view bytes);
    // Ends the connection after the handler returns.
    void Close();
    // True once the server is being stopped: a waiting handler should return.
    bool Stopping() const;

private:
    ServerConnection* m_connection;
};

using Handler = std::function<void(const RequestSeen& request, Reply& reply)>;

// "HTTP/1.1 <status> <reason>" with Content-Length and the extra header lines.
std::string Response(int status, std::string_view body, const std::vector<std::string>& headers = {});

class LoopbackServer {
public:
    // With an identity the server speaks TLS.
    explicit LoopbackServer(Handler handler, const TlsIdentity* identity = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (https with TLS; host replaces 127.0.0.1).
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;
    std::vector<RequestSeen> Requests() const;
    int ConnectionCount() const { return m_connectionCount; }
    // Request bodies are read at most this fast from the connections accepted
    // after the call, whose receive buffers are kept small so that the
    // client's send follows the reading; 0 (the start) reads at once.
    void SetBodyReadRate(int64_t bytesPerSecond) { m_bodyRate = bytesPerSecond; }

private:
    friend class ServerConnection;
    friend class Reply;
    void Accept();
    void Serve(ServerConnection* connection);

    Handler m_handler;
    struct TlsContext;
    std::unique_ptr<TlsContext> m_tls;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connectionCount{0};
    std::atomic<int64_t> m_bodyRate{0};
    mutable std::mutex m_mutex;
    std::vector<RequestSeen> m_requests;
    std::vector<std::unique_ptr<ServerConnection>> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace nettest
