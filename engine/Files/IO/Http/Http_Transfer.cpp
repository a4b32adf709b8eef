#include "Files/IO/Http/Http_Transfer.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/IO/Http/Http_Url.h"

namespace {

// "Name: value" lines of a header text; empty lines are dropped.
std::vector<std::string> HeaderLines(const char* text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c != '\r' && *c != '\n') {
            line += *c;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A method that is an HTTP token; a blank, a line break or another separator
// would change the request line.
bool IsToken(const char* text)
{
    static constexpr const char* kMarks = "!#$%&'*+-.^_`|~";
    for (const char* c = text; *c; ++c) {
        if (!isalnum(static_cast<unsigned char>(*c)) && !strchr(kMarks, *c))
            return false;
    }
    return true;
}

// The method, headers and body of the request, and the status it reaches once sent.
void DescribeRequest(HttpRequestKind kind, HTTP_REQ_CONTEXT_WIN32* record, host::HttpTransfer* transfer)
{
    const auto* body = record->resultBuffer;
    if (kind == HttpRequestKind::Get) {
        record->status = ASYNC_STATUS_SENT;
        return;
    }
    transfer->hasBody = true;
    transfer->body = body;
    transfer->bodyLength = size_t(record->bodyLength);
    if (kind == HttpRequestKind::Post) {
        transfer->method = "POST";
        transfer->headers.push_back("Content-Type: application/x-www-form-urlencoded");
        record->status = ASYNC_STATUS_SENT;
        return;
    }
    auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(record);
    // No method means GET.
    transfer->method = *full->method ? full->method : "GET";
    transfer->headers = HeaderLines(full->headerText);
    transfer->cookies = !full->noCookies;
    // A request without a body sends none, except a POST, which announces its empty body.
    transfer->hasBody = record->bodyLength > 0 || transfer->method == "POST";
    if (strcmp(full->method, "POST") == 0)
        record->status = ASYNC_STATUS_SENT_POST;
    else if (strcmp(full->method, "GET") == 0)
        record->status = ASYNC_STATUS_SENT;
}

}  // namespace

bool HttpWin32_DescribeTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind, host::HttpTransfer* transfer)
{
    HTTP_URLComponents components;
    std::string reason;
    if (!HttpWin32_CrackUrl(record->url, &components, &reason)) {
        HttpWin32_FormatError(reason.c_str(), "InternetCanonicalizeUrl", record);
        return false;
    }
    if (record->bodyLength > 0 && !record->resultBuffer) {
        HttpWin32_FormatError("out of memory for the request body", "HttpSendRequest", record);
        return false;
    }
    const auto* full = kind == HttpRequestKind::Request ? static_cast<HTTP_REQ_CONTEXT_FULL*>(record) : nullptr;
    if (full && !IsToken(full->method)) {
        HttpWin32_FormatError("the method is not an HTTP token", "HttpOpenRequest", record);
        return false;
    }
    transfer->secure = HttpWin32_IsSecure(components);
    transfer->host = components.hostName;
    transfer->port = components.port;
    transfer->path = components.path;
    transfer->user = components.userName;
    transfer->password = components.password;
    DescribeRequest(kind, record, transfer);
    return true;
}
