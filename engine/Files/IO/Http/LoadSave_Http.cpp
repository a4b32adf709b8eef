/*
 * Makes the record of a GET, a form POST or a general request and starts its transfer. The session
 * is opened first in all three, so when that fails the reason is logged and the call returns with
 * no record made and neither callback run.
 */
#include "Files/IO/Http/LoadSave_Http.h"

#include <cstring>
#include <string>

#include "Files/IO/Http/Http_Driver.h"
#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "host/net/Http.h"

namespace {

bool OpenSession()
{
    std::string reason;
    if (host::HttpOpenSession(&reason))
        return true;
    HttpWin32_LogError(reason.c_str(), "InternetOpen");
    return false;
}

void Start(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind)
{
    // Set before the transfer starts, since HTTP_PollThreads returns at once while it is false.
    HTTP_InUse = true;
    HTTP_StartTransfer(record, kind);
}

int32_t TextLength(const char* text)
{
    const size_t length = text ? strlen(text) : 0;
    // Clamped because the record counts its body in 32 bits; a null text has length 0.
    return length > size_t(INT32_MAX) ? INT32_MAX : int32_t(length);
}

}  // namespace

void LoadSave_HttpGet(const char* url, int32_t, AsyncResultCallback result, AsyncRecordCallback finalize, void* user)
{
    if (!OpenSession())
        return;
    Start(new HTTP_REQ_CONTEXT_WIN32(url, nullptr, 0, result, finalize, user), HttpRequestKind::Get);
}

void LoadSave_HttpPost(const char* url, const char* body, AsyncResultCallback result, AsyncRecordCallback finalize,
                       void* user)
{
    if (!OpenSession())
        return;
    auto* record = new HTTP_REQ_CONTEXT_WIN32(url, reinterpret_cast<const uint8_t*>(body), TextLength(body), result,
                                              finalize, user);
    Start(record, HttpRequestKind::Post);
}

void LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const uint8_t* body,
                          AsyncResultCallback result, AsyncRecordCallback finalize, void* user, int32_t bodyLength,
                          bool noCookies)
{
    if (!OpenSession())
        return;
    if (bodyLength < 0)
        bodyLength = TextLength(reinterpret_cast<const char*>(body));
    // Comes last so that a null body wins over the given length: "abc" with -1 gives 3, null with
    // 5 gives 0.
    if (!body)
        bodyLength = 0;
    auto* record = new HTTP_REQ_CONTEXT_FULL(url, method, headers, body, bodyLength, result, finalize, user, noCookies);
    Start(record, HttpRequestKind::Request);
}
