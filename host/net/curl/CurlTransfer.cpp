#include "host/net/curl/CurlTransfer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/net/curl/CurlSession.h"

namespace host {

namespace {

constexpr long kMaxRedirects = 10;

int StatusOf(std::string_view statusLine)
{
    const size_t space = statusLine.find(' ');
    return space == std::string_view::npos ? 0 : atoi(std::string(statusLine.substr(space + 1, 3)).c_str());
}

// A Content-Length value: digits between blanks. A number past 64 bits is
// the largest one, past every cap; anything else is no length (-1).
int64_t LengthOf(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t\r\n");
    if (start == std::string_view::npos || end < start)
        return -1;
    int64_t length = 0;
    for (const char c : text.substr(start, end + 1 - start)) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        length = length > (INT64_MAX - digit) / 10 ? INT64_MAX : length * 10 + digit;
    }
    return length;
}

int64_t ContentLengthOf(const std::string& block)
{
    static constexpr std::string_view kName = "content-length:";
    for (size_t start = 0; start < block.size();) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos)
            end = block.size();
        const std::string_view line(block.data() + start, end - start);
        if (line.size() > kName.size() && strncasecmp(line.data(), kName.data(), kName.size()) == 0)
            return LengthOf(line.substr(kName.size()));
        start = end + 1;
    }
    return -1;
}

// Whether a response whose headers just ended may still be followed by
// another: an interim one, a redirect or an authentication challenge.
bool MayBeFollowed(int status)
{
    return status < 200 || (status >= 300 && status < 400) || status == 401 || status == 407;
}

void Deliver(CurlExchange* exchange)
{
    exchange->delivered = true;
    exchange->announced = ContentLengthOf(exchange->block);
    exchange->receiver->Headers(exchange->block, exchange->status, exchange->announced);
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<CurlExchange*>(user);
    const size_t length = size * count;
    // Trailers of a chunked body come after the final headers.
    if (exchange->delivered)
        return length;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        exchange->block.clear();
        exchange->status = StatusOf(line);
        exchange->blockEnded = false;
    }
    if (line == "\r\n" || line == "\n") {
        exchange->blockEnded = true;
        if (!MayBeFollowed(exchange->status))
            Deliver(exchange);
        return length;
    }
    exchange->block.append(line);
    return length;
}

// Only the final response's body reaches here: the bodies of followed responses are skipped.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<CurlExchange*>(user);
    if (!exchange->delivered)
        Deliver(exchange);
    const size_t length = size * count;
    exchange->bodyBytes += int64_t(length);
    if (exchange->announced > exchange->bodyCap || exchange->bodyBytes > exchange->bodyCap) {
        exchange->stopReason = "the response is longer than " + std::to_string(exchange->bodyCap) + " bytes";
        return length == 0 ? 1 : 0;
    }
    if (!exchange->receiver->Body(reinterpret_cast<const uint8_t*>(data), length, &exchange->stopReason))
        return length == 0 ? 1 : 0;
    return length;
}

bool IsRedirect(int status)
{
    return status >= 300 && status < 400;
}

// Once libcurl has followed a redirect, which it does when the redirect's
// own body has come, the receiver hears the URL the transfer now talks to.
void TellFollowed(CurlExchange* exchange)
{
    long followed = 0;
    if (curl_easy_getinfo(exchange->curl, CURLINFO_REDIRECT_COUNT, &followed) != CURLE_OK ||
        followed == exchange->followed)
        return;
    exchange->followed = followed;
    char* url = nullptr;
    if (curl_easy_getinfo(exchange->curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        exchange->receiver->Redirected(url);
}

// The bytes of the response being read so far, a followed one's included,
// whose body libcurl reads and drops: past its cap, it ends the transfer. A
// redirect's body has a small cap of its own; a challenge's or an error's,
// answered by a retry of the same request, takes the cap of a whole response.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* exchange = static_cast<CurlExchange*>(user);
    TellFollowed(exchange);
    const int64_t cap = IsRedirect(exchange->status) ? exchange->followedBodyCap : exchange->bodyCap;
    if (exchange->delivered || received <= cap)
        return 0;
    exchange->stopReason = "the body of a followed response is longer than " + std::to_string(cap) + " bytes";
    return 1;
}

// The bytes the system may hold unsent on a transfer's connection. Past it
// curl hands on no more, so that what it hands on follows the wire: else
// the last megabytes of an upload over a slow link wait in the system while
// curl sees nothing move, and its low-speed limit ends the upload there.
constexpr int kUnsentCushion = 16 << 10;

int OnSocket(void*, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN)
        setsockopt(socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentCushion, sizeof kUnsentCushion);
    return CURL_SOCKOPT_OK;
}

bool ReachingServer(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

std::string UrlOf(const HttpTransfer& transfer)
{
    return std::string(transfer.secure ? "https://" : "http://") + transfer.host + ":" + std::to_string(transfer.port) +
        (transfer.path.empty() ? "/" : transfer.path);
}

bool AddHeader(curl_slist** list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(*list, line.c_str());
    if (grown)
        *list = grown;
    return grown != nullptr;
}

bool HasHeader(const HttpTransfer& transfer, std::string_view name)
{
    for (const std::string& line : transfer.headers) {
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

// The request's own lines; libcurl adds no Content-Type, Expect or Accept of its own beyond them.
bool FillHeaders(const HttpTransfer& transfer, curl_slist** headers)
{
    for (const std::string& line : transfer.headers) {
        if (!AddHeader(headers, line))
            return false;
    }
    if (transfer.hasBody && !HasHeader(transfer, "Content-Type") && !AddHeader(headers, "Content-Type:"))
        return false;
    if (transfer.method == "GET" && !transfer.hasBody && !HasHeader(transfer, "Accept") &&
        !AddHeader(headers, "Accept:"))
        return false;
    return AddHeader(headers, "Expect:");
}

bool SetOptions(const HttpTransfer& transfer, CurlTransfer* made, const HttpLimits& limits)
{
    CURL* curl = made->curl;
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, made->url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, made->errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumbrix HTTP") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    const std::string caFile = CurlTrustedCaFile();
    if (!caFile.empty())
        ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    if (transfer.cookies) {
        ok = ok && curl_easy_setopt(curl, CURLOPT_SHARE, CurlSharedStore()) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "") == CURLE_OK;
    }
    if (!transfer.user.empty() || !transfer.password.empty()) {
        // More than one method: the credentials wait for the server's challenge.
        ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST)) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_USERNAME, transfer.user.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_PASSWORD, transfer.password.c_str()) == CURLE_OK;
    }
    if (transfer.hasBody) {
        ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(made->body.size())) == CURLE_OK;
        ok = ok &&
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                             made->body.empty() ? "" : reinterpret_cast<const char*>(made->body.data())) == CURLE_OK;
    }
    if (transfer.method == "HEAD")
        ok = ok && curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK;
    else if (transfer.method != (transfer.hasBody ? "POST" : "GET"))
        ok = ok && curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, transfer.method.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, made->headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_HEADERDATA, &made->exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &made->exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &made->exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, OnSocket) == CURLE_OK;
    return ok;
}

// Whether the request had begun to go out: a time-out before it is one of reaching the server.
bool RequestStarted(CURL* curl)
{
    curl_off_t started = 0;
    return curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &started) == CURLE_OK && started > 0;
}

HttpStep StepOf(CURLcode code, const CurlExchange& exchange, bool requestStarted)
{
    if (exchange.delivered)
        return HttpStep::Read;
    if (ReachingServer(code) || (code == CURLE_OPERATION_TIMEDOUT && !requestStarted))
        return HttpStep::Connect;
    return HttpStep::Send;
}

}  // namespace

CurlTransfer::~CurlTransfer()
{
    if (curl)
        curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
}

std::unique_ptr<CurlTransfer> CurlTransfer_Make(const HttpTransfer& transfer, std::vector<uint8_t> body,
                                                HttpReceiver* receiver, HttpFailure* failure)
{
    auto made = std::make_unique<CurlTransfer>();
    made->curl = curl_easy_init();
    if (!made->curl) {
        *failure = {HttpStep::Open, "a transfer handle cannot be made"};
        return nullptr;
    }
    const HttpLimits limits = HttpGetLimits();
    made->exchange.curl = made->curl;
    made->exchange.receiver = receiver;
    made->exchange.bodyCap = limits.bodyCap;
    made->exchange.followedBodyCap = limits.followedBodyCap;
    made->url = UrlOf(transfer);
    made->body = std::move(body);
    if (!FillHeaders(transfer, &made->headers) || !SetOptions(transfer, made.get(), limits)) {
        *failure = {HttpStep::Open, "the transfer cannot be set up"};
        return nullptr;
    }
    return made;
}

bool CurlTransfer_Result(CurlTransfer* transfer, CURLcode code, HttpFailure* failure)
{
    CurlExchange& exchange = transfer->exchange;
    // A body-less final response (or one a redirect or challenge could have followed) ends here.
    if (code == CURLE_OK && !exchange.delivered && exchange.blockEnded)
        Deliver(&exchange);
    if (code == CURLE_OK && exchange.delivered)
        return true;
    // libcurl takes a close inside the headers as the response's end.
    if (code == CURLE_OK) {
        *failure = {HttpStep::Send, "the connection closed before the response's headers ended"};
        return false;
    }
    failure->step = StepOf(code, exchange, RequestStarted(transfer->curl));
    if (!exchange.stopReason.empty())
        failure->message = exchange.stopReason;
    else
        failure->message = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code);
    return false;
}

HttpFailure CurlTransfer_Stopped(const CurlTransfer& transfer)
{
    return {transfer.exchange.delivered ? HttpStep::Read : HttpStep::Send, "the transfer was stopped"};
}

}  // namespace host
