
/*
 * Splits an http or https URL into its parts with libcurl's URL parser. HttpSplitUrl makes sure
 * the library is loaded before it calls into it, parses the text into a handle, then reads the
 * pieces out of that handle through Part. On failure the reason is filled in and the result is
 * false.
 */
#include <cstdlib>
#include <memory>

#include "host/net/Http.h"
#include "host/net/curl/CurlLibrary.h"

namespace host {

namespace {

struct UrlHandleFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The part as text; empty when the URL has none.
std::string Part(CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    // The string belongs to libcurl's allocator, so it is copied and then given back with
    // curl_free.
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

}  // namespace

bool HttpSplitUrl(const char* text, HttpUrlParts* parts, std::string* reason)
{
    if (!Curl_Load()) {
        *reason = "libcurl cannot be loaded";
        return false;
    }
    std::unique_ptr<CURLU, UrlHandleFree> url(curl_url());
    if (!url) {
        *reason = "out of memory";
        return false;
    }
    // Spaces and other characters a URL cannot hold are percent-encoded, as a browser sends them.
    const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text, CURLU_URLENCODE | CURLU_ALLOW_SPACE);
    if (code != CURLUE_OK) {
        *reason = curl_url_strerror(code);
        return false;
    }
    parts->scheme = Part(url.get(), CURLUPART_SCHEME, 0);
    // Checked before the other parts are read, so a refused URL changes nothing but the scheme.
    if (parts->scheme != "http" && parts->scheme != "https") {
        *reason = "only http and https URLs are fetched";
        return false;
    }
    parts->host = Part(url.get(), CURLUPART_HOST, 0);
    // Credentials are wanted as plain text, so "p%40ss" becomes "p@ss"; the path and query keep
    // their encoding.
    parts->user = Part(url.get(), CURLUPART_USER, CURLU_URLDECODE);
    parts->password = Part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    parts->path = Part(url.get(), CURLUPART_PATH, 0);
    const std::string query = Part(url.get(), CURLUPART_QUERY, 0);
    if (!query.empty())
        parts->path += "?" + query;
    // With no port in the URL the flag supplies the scheme's own, 443 for https.
    parts->port = uint16_t(strtoul(Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(), nullptr, 10));
    return true;
}

}  // namespace host
