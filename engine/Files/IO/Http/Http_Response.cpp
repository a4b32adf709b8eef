/*
 * Receives the events of a transfer and stores them in its request record. Headers sets the status
 * and may make room in advance, Body appends bytes and grows the buffer as needed, and Ended hands
 * the record over to the frame. A redirect is the exception: it is passed across while the
 * transfer still runs, so it has its own mutex.
 */
#include "Files/IO/Http/Http_Response.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Platform/MemoryManager.h"

namespace {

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

}  // namespace

void HttpWin32_ReadResponse::Headers(const std::string& raw, int status, int64_t contentLength)
{
    m_record->httpStatus = status;
    m_record->rawHeaders = raw;
    // Only the upper end is capped, so a negative length stays negative. The room made below is
    // one byte more than the length, 1001 for 1000, and at most HTTP_PRESIZE_LIMIT.
    m_record->contentLength = int32_t(std::min<int64_t>(contentLength, INT32_MAX));
    // A length past the body cap ends the transfer at its first bytes: no room is made for it.
    if (contentLength > m_record->bufferCapacity && contentLength <= host::HttpGetLimits().bodyCap)
        Grow(std::min<int64_t>(contentLength, HTTP_PRESIZE_LIMIT - 1) + 1);
    m_record->status = ASYNC_STATUS_PROGRESS;
}

void HttpWin32_ReadResponse::Redirected(const std::string& url)
{
    std::lock_guard guard(m_redirectMutex);
    m_redirect = url;
    m_redirected = true;
}

bool HttpWin32_ReadResponse::TakeRedirect(std::string* url)
{
    // Each redirect is reported once; if several arrive between two calls, only the latest is
    // seen.
    std::lock_guard guard(m_redirectMutex);
    if (!m_redirected)
        return false;
    m_redirected = false;
    url->swap(m_redirect);
    return true;
}

bool HttpWin32_ReadResponse::Body(const uint8_t* bytes, size_t count, std::string* reason)
{
    const int64_t received = m_record->bytesReceived;
    const int64_t needed = received + int64_t(count);
    if (needed > INT32_MAX) {
        *reason = "the response is longer than 2147483647 bytes";
        return false;
    }
    // Grows by half, or to the needed size if that is more: from 1000 bytes, 1100 needed gives
    // 1500 and 2000 needed gives 2000.
    if (needed > m_record->bufferCapacity &&
        !Grow(std::min<int64_t>(std::max<int64_t>(int64_t(m_record->bufferCapacity) * 3 / 2, needed), INT32_MAX))) {
        *reason = "out of memory for the response";
        return false;
    }
    memcpy(m_record->resultBuffer + received, bytes, count);
    m_record->bytesReceived = int32_t(needed);
    return true;
}

void HttpWin32_ReadResponse::Ended(bool succeeded, const host::HttpFailure& failure)
{
    if (!succeeded)
        HttpWin32_FormatError(failure.message.c_str(), StepName(failure.step), m_record);
    // Must stay the last access to the record: the release makes all earlier writes visible to the
    // frame, which may finish the record as soon as it reads false.
    m_record->transferring.store(false, std::memory_order_release);
}

bool HttpWin32_ReadResponse::Grow(int64_t capacity)
{
    if (capacity <= m_record->bufferCapacity)
        return true;
    auto* grown = static_cast<uint8_t*>(LX_REALLOC_UNCLEARED(m_record->resultBuffer, uint64_t(capacity)));
    if (!grown)
        return false;
    // Buffer and capacity change together and only on success, so a failed growth leaves both
    // fields as they were.
    m_record->resultBuffer = grown;
    m_record->bufferCapacity = int32_t(capacity);
    return true;
}
