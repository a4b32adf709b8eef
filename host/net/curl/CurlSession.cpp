#include "host/net/curl/CurlSession.h"

#include <mutex>

#include "host/net/Http.h"

namespace host {

namespace {

// Open connections kept for later transfers, each holding a descriptor: as
// many as the callers run transfers at once (eight), so that the next ones
// to the same servers reuse them while idle connections to many servers
// hold no more. libcurl's own bound shrinks as a burst's transfers end,
// closing connections before the next transfers could use them.
constexpr long kKeptConnections = 8;

struct Session {
    std::mutex settings;
    bool open = false;
    CURLSH* share = nullptr;
    CURLM* multi = nullptr;
    std::string caFile;
    HttpLimits limits;
};

// Never destroyed, as the session is never closed: the serving thread uses
// it until the process ends.
Session& TheSession()
{
    static Session* const session = new Session;
    return *session;
}

CURLSH* MakeShare()
{
    CURLSH* share = curl_share_init();
    if (!share)
        return nullptr;
    // Only the serving thread's transfers use it: no locks.
    const bool made = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (made)
        return share;
    curl_share_cleanup(share);
    return nullptr;
}

CURLM* MakeMulti()
{
    CURLM* multi = curl_multi_init();
    if (multi)
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
    return multi;
}

}  // namespace

bool HttpOpenSession(std::string* reason)
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    if (session.open)
        return true;
    if (!Curl_Load()) {
        *reason = "libcurl cannot be loaded";
        return false;
    }
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        *reason = curl_easy_strerror(code);
        return false;
    }
    if (!session.share)
        session.share = MakeShare();
    if (!session.share) {
        *reason = "the shared cookie store cannot be made";
        return false;
    }
    if (!session.multi)
        session.multi = MakeMulti();
    if (!session.multi) {
        *reason = "the handle that drives the transfers cannot be made";
        return false;
    }
    session.open = true;
    return true;
}

CURLSH* CurlSharedStore()
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    return session.share;
}

CURLM* CurlMultiHandle()
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    return session.multi;
}

void HttpSetTrustedCaFile(const std::string& path)
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    session.caFile = path;
}

void HttpSetLimits(const HttpLimits& limits)
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    session.limits = limits;
}

HttpLimits HttpGetLimits()
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    return session.limits;
}

std::string CurlTrustedCaFile()
{
    Session& session = TheSession();
    std::lock_guard guard(session.settings);
    return session.caFile;
}

}  // namespace host
