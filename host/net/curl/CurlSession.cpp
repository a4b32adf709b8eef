#include "host/net/curl/CurlSession.h"

#include <mutex>
#include <vector>

#include "host/net/Http.h"

namespace host {

namespace {

// As many as transfers run at once: each keeps its connection open for the next.
constexpr size_t kKeptHandles = 8;

struct Session {
    std::mutex settings;
    bool open = false;
    CURLSH* share = nullptr;
    std::string caFile;
    HttpLimits limits;
    std::mutex locks[CURL_LOCK_DATA_LAST];
    std::vector<CURL*> kept;
};

// Never destroyed, as the session is never closed: the kept handles stay
// reachable until the process ends.
Session& TheSession()
{
    static Session* const session = new Session;
    return *session;
}

void LockShared(CURL*, curl_lock_data data, curl_lock_access, void*)
{
    TheSession().locks[data].lock();
}

void UnlockShared(CURL*, curl_lock_data data, void*)
{
    TheSession().locks[data].unlock();
}

CURLSH* MakeShare()
{
    CURLSH* share = curl_share_init();
    if (!share)
        return nullptr;
    const bool made = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShared) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShared) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (made)
        return share;
    curl_share_cleanup(share);
    return nullptr;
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
    session.share = MakeShare();
    if (!session.share) {
        *reason = "the shared cookie store cannot be made";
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

CURL* CurlTakeHandle(bool shared)
{
    Session& session = TheSession();
    if (shared) {
        std::lock_guard guard(session.settings);
        if (!session.kept.empty()) {
            CURL* handle = session.kept.back();
            session.kept.pop_back();
            curl_easy_reset(handle);
            return handle;
        }
    }
    return Curl_Load() ? curl_easy_init() : nullptr;
}

void CurlReturnHandle(CURL* handle, bool shared)
{
    Session& session = TheSession();
    if (shared) {
        std::lock_guard guard(session.settings);
        if (session.kept.size() < kKeptHandles) {
            session.kept.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle);
}

}  // namespace host
