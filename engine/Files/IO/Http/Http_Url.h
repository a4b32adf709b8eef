// Splitting a request's URL for its transfer.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t HTTP_SCHEME_HTTP = 3;
constexpr int32_t HTTP_SCHEME_HTTPS = 4;

struct HTTP_URLComponents {
    std::string hostName;
    // The URL's path followed by its query.
    std::string path;
    std::string userName;
    std::string password;
    uint16_t port = 0;
    int32_t scheme = HTTP_SCHEME_HTTP;
};

// Canonicalises and splits the URL; false (the components empty) with the
// reason when it is not an http or https URL.
bool HttpWin32_CrackUrl(const char* url, HTTP_URLComponents* components, std::string* reason);

// TLS for the https scheme, and for port 443 whatever the scheme.
bool HttpWin32_IsSecure(const HTTP_URLComponents& components);
