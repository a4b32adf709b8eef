// HTTP and HTTPS transfers. Every transfer of the process runs on the one
// thread that serves them (HttpServe), which drives them all at once: a slow
// server holds only its own transfer, however many run. Each running
// transfer holds a connection, and so a descriptor: the callers bound how
// many run at once, and eight idle connections are kept for later
// transfers. Only http and https are spoken, as HTTP/1.1 with the agent
// "Lumbrix HTTP". TLS always verifies the server's chain and host name;
// redirects are followed (at most 10, to http and https only); credentials
// answer an authentication challenge only and never go to another host.
// Cookies live in one store in memory, shared by every transfer of the
// process and never written out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The parts of an http or https URL once it is canonicalised. The path
// carries the query; user and password are decoded.
struct HttpUrlParts {
    std::string scheme;
    std::string host;
    std::string user;
    std::string password;
    std::string path;
    uint16_t port = 0;
};

// False with the reason when the URL does not parse as an http or https URL.
bool HttpSplitUrl(const char* url, HttpUrlParts* parts, std::string* reason);

// The process-wide state behind every transfer, made on the first call;
// false with the reason when it cannot be made.
bool HttpOpenSession(std::string* reason);

// The certificate authorities that verify servers, as a PEM file; empty (the
// start) means the system's store.
void HttpSetTrustedCaFile(const std::string& path);

// What a transfer may take before it ends as a failure; read when it starts.
struct HttpLimits {
    // Reaching the server: name resolution, connection and TLS.
    long connectTimeoutMs = 30000;
    // Moving fewer than lowSpeedBytes a second for lowSpeedSeconds, waiting
    // for the answer included: a server that trickles ends its transfer. No
    // limit is put on the whole transfer: an honest slow one runs to its end.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    // The most body bytes a transfer takes: a body announced or arriving
    // longer ends it once its headers are in.
    int64_t bodyCap = int64_t(256) << 20;
    // The most body bytes of a redirect that is followed, which is read and
    // dropped before the next request goes: one longer ends the transfer. A
    // followed challenge's body, answered by the same request again, is
    // held to bodyCap.
    int64_t followedBodyCap = int64_t(64) << 10;
};

void HttpSetLimits(const HttpLimits& limits);
HttpLimits HttpGetLimits();

struct HttpTransfer {
    // Chooses TLS by its scheme.
    bool secure = false;
    std::string host;
    uint16_t port = 0;
    std::string path;
    std::string user;
    std::string password;
    std::string method = "GET";
    // "Name: value" lines sent as they are.
    std::vector<std::string> headers;
    // Sent when hasBody is set; copied by HttpStart.
    bool hasBody = false;
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    // Without it the transfer neither sends nor stores cookies.
    bool cookies = true;
};

// The step a failed transfer was in: reaching the server (name resolution,
// connection, TLS), before the final response's headers, or after them.
enum class HttpStep { Open, Connect, Send, Read };

struct HttpFailure {
    HttpStep step = HttpStep::Open;
    std::string message;
};

// Where a transfer's response goes, on the thread that serves the transfers.
class HttpReceiver {
public:
    virtual ~HttpReceiver() = default;
    // The final response's status line and header lines, each ended by CR LF,
    // its status code and its announced length (-1 when none); interim and
    // redirect responses never come here.
    virtual void Headers(const std::string& raw, int status, int64_t contentLength) = 0;
    // A redirect has been followed to the URL, its own body read: from now
    // on the transfer talks to that URL's server.
    virtual void Redirected(const std::string& url) = 0;
    // A piece of the body; false stops the transfer with the reason.
    virtual bool Body(const uint8_t* bytes, size_t count, std::string* reason) = 0;
    // The transfer's end and the receiver's last call: true when it ended
    // well, else false with the failure (a stopped transfer included).
    virtual void Ended(bool succeeded, const HttpFailure& failure) = 0;
};

// Hands a copy of the transfer (its body included) to the serving thread,
// which reports to the receiver until its Ended; the receiver lives until
// then. Needs an open session.
void HttpStart(const HttpTransfer& transfer, HttpReceiver* receiver);
// Stops the receiver's transfer: its Ended follows soon on the serving
// thread, unless it came already.
void HttpStop(HttpReceiver* receiver);
// Serves every transfer handed over, for the rest of the process; one
// thread calls it once the session is open.
void HttpServe();

}  // namespace host
