#include "Files/IO/Http/Http_Response.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/IO/Http/Http_Request.h"
#include "Platform/MemoryManager.h"

void HttpWin32_ReadResponse::Headers(const std::string& raw, int status, int64_t contentLength)
{
    m_record->httpStatus = status;
    m_record->rawHeaders = raw;
    m_record->contentLength = int32_t(std::min<int64_t>(contentLength, INT32_MAX));
    if (contentLength > m_record->bufferCapacity)
        Grow(std::min<int64_t>(contentLength + 1, HTTP_PRESIZE_LIMIT));
    m_record->status = ASYNC_STATUS_PROGRESS;
}

bool HttpWin32_ReadResponse::Body(const uint8_t* bytes, size_t count, std::string* reason)
{
    const int64_t received = m_record->bytesReceived;
    const int64_t needed = received + int64_t(count);
    if (needed > INT32_MAX) {
        *reason = "the response is longer than 2147483647 bytes";
        return false;
    }
    if (needed > m_record->bufferCapacity &&
        !Grow(std::min<int64_t>(std::max<int64_t>(int64_t(m_record->bufferCapacity) * 3 / 2, needed), INT32_MAX))) {
        *reason = "out of memory for the response";
        return false;
    }
    memcpy(m_record->resultBuffer + received, bytes, count);
    m_record->bytesReceived = int32_t(needed);
    return true;
}

bool HttpWin32_ReadResponse::Cancelled()
{
    return m_record->cancelled;
}

bool HttpWin32_ReadResponse::Grow(int64_t capacity)
{
    if (capacity <= m_record->bufferCapacity)
        return true;
    auto* grown = static_cast<uint8_t*>(LX_REALLOC(m_record->resultBuffer, uint64_t(capacity)));
    if (!grown)
        return false;
    m_record->resultBuffer = grown;
    m_record->bufferCapacity = int32_t(capacity);
    return true;
}
