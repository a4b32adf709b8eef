/*
 * Splits a request's URL through the host library and decides whether its transfer uses TLS.
 */
#include "Files/IO/Http/Http_Url.h"

#include "host/net/Http.h"

namespace {

constexpr uint16_t kSecurePort = 443;

}  // namespace

bool HttpWin32_CrackUrl(const char* url, HTTP_URLComponents* components, std::string* reason)
{
    // Split into a local first, so that a failure leaves the caller's components untouched.
    host::HttpUrlParts parts;
    if (!host::HttpSplitUrl(url, &parts, reason))
        return false;
    components->hostName = parts.host;
    components->path = parts.path;
    components->userName = parts.user;
    components->password = parts.password;
    components->port = parts.port;
    // Only "https" is told apart; another scheme counts as http.
    components->scheme = parts.scheme == "https" ? HTTP_SCHEME_HTTPS : HTTP_SCHEME_HTTP;
    return true;
}

bool HttpWin32_IsSecure(const HTTP_URLComponents& components)
{
    return components.port == kSecurePort || components.scheme == HTTP_SCHEME_HTTPS;
}
