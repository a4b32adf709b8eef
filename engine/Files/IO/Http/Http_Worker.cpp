/*
 * Carries one HTTP request from its record to its response on the calling thread. The three thread
 * functions differ only in the kind they pass to RunWorker, which splits the URL, checks a general
 * request's method, fills the transfer and performs it with a receiver bound to the record. A
 * failure on the way leaves its error text in the record, under the name of the step that failed.
 */
#include "Files/IO/Http/Http_Worker.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/IO/Http/Http_Response.h"
#include "Files/IO/Http/Http_Url.h"
#include "Platform/Thread.h"
#include "host/net/Http.h"

namespace {

constexpr int kWorkerFailed = -1;

enum class WorkerKind { Get, Post, Request };

const char* StepName(host::HttpStep step)
{
    switch (step) {
    case host::HttpStep::Open:
        return "HttpOpenRequest";
    case host::HttpStep::Connect:
        return "InternetConnect";
    case host::HttpStep::Send:
        return "HttpSendRequest";
    case host::HttpStep::Read:
        return "InternetReadFile";
    }
    return "HttpSendRequest";
}

// "Name: value" lines of a header text; empty lines are dropped.
std::vector<std::string> HeaderLines(const char* text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* c = text; *c; ++c) {
        // CR and LF each end a line: in "A: 1\r\nB: 2" the CR stores "A: 1", and the LF then finds
        // an empty line and stores nothing.
        if (*c != '\r' && *c != '\n') {
            line += *c;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    }
    // The last line may lack a line break.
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
        // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does
        // not accept. An empty text passes, and DescribeRequest then sends GET.
        if (!isalnum(static_cast<unsigned char>(*c)) && !strchr(kMarks, *c))
            return false;
    }
    return true;
}

// The method, headers and body of the request, and the status it reaches once sent.
void DescribeRequest(WorkerKind kind, HTTP_REQ_CONTEXT_WIN32* record, host::HttpTransfer* transfer)
{
    const auto* body = record->resultBuffer;
    if (kind == WorkerKind::Get) {
        // The transfer keeps its default method and has no body set.
        record->status = ASYNC_STATUS_SENT;
        return;
    }
    transfer->hasBody = true;
    transfer->body = body;
    transfer->bodyLength = size_t(record->bodyLength);
    if (kind == WorkerKind::Post) {
        transfer->method = "POST";
        transfer->headers.push_back("Content-Type: application/x-www-form-urlencoded");
        record->status = ASYNC_STATUS_SENT;
        return;
    }
    // Valid only for records made as HTTP_REQ_CONTEXT_FULL, as LoadSave_HttpRequest does.
    auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(record);
    // No method means GET.
    transfer->method = *full->method ? full->method : "GET";
    transfer->headers = HeaderLines(full->headerText);
    transfer->cookies = !full->noCookies;
    // A request without a body sends none, except a POST, which announces its empty body.
    transfer->hasBody = record->bodyLength > 0 || transfer->method == "POST";
    // The comparison is case-sensitive, and another method, such as PUT, leaves the status as it
    // was.
    if (strcmp(full->method, "POST") == 0)
        record->status = ASYNC_STATUS_SENT_POST;
    else if (strcmp(full->method, "GET") == 0)
        record->status = ASYNC_STATUS_SENT;
}

int RunWorker(Thread* thread, WorkerKind kind)
{
    auto* record = static_cast<HTTP_REQ_CONTEXT_WIN32*>(thread->userData);
    HTTP_URLComponents components;
    std::string reason;
    if (!HttpWin32_CrackUrl(record->url, &components, &reason)) {
        HttpWin32_FormatError(reason.c_str(), "InternetCanonicalizeUrl", record);
        return kWorkerFailed;
    }
    // Stays null for the Get and Post kinds, whose records carry no method to check.
    const auto* full = kind == WorkerKind::Request ? static_cast<HTTP_REQ_CONTEXT_FULL*>(record) : nullptr;
    if (full && !IsToken(full->method)) {
        HttpWin32_FormatError("the method is not an HTTP token", "HttpOpenRequest", record);
        return kWorkerFailed;
    }
    host::HttpTransfer transfer;
    transfer.secure = HttpWin32_IsSecure(components);
    transfer.host = components.hostName;
    transfer.port = components.port;
    transfer.path = components.path;
    transfer.user = components.userName;
    transfer.password = components.password;
    DescribeRequest(kind, record, &transfer);
    HttpWin32_ReadResponse response(record);
    host::HttpFailure failure;
    if (host::HttpPerform(transfer, &response, &failure))
        return 0;
    HttpWin32_FormatError(failure.message.c_str(), StepName(failure.step), record);
    // The error text is set either way, but only a failure before reading counts as a failed
    // worker: a Connect failure returns -1 and a Read failure returns 0.
    return failure.step == host::HttpStep::Read ? 0 : kWorkerFailed;
}

}  // namespace

int HttpWin32_GetThread(Thread* thread)
{
    return RunWorker(thread, WorkerKind::Get);
}

int HttpWin32_PostThread(Thread* thread)
{
    return RunWorker(thread, WorkerKind::Post);
}

int HttpWin32_RequestThread(Thread* thread)
{
    return RunWorker(thread, WorkerKind::Request);
}
