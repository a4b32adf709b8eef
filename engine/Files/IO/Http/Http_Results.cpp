/*
 * Turns a finished request record into the map of the asynchronous HTTP event, as text, as a
 * written file or as bytes in a game buffer. The three result functions take success from the same
 * failure test, store the map's index through asyncLoad and return the event number. What the
 * record's user data holds depends on the result: nothing that is read for text, a path for a
 * file, a held buffer for bytes. The finalize functions then free that data and clear the pointer.
 */
#include "Files/IO/Http/Http_Results.h"

#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Fills the text place of a numeric entry: an entry is passed as key, number, text, and a text
// entry passes 0.0 as its number.
const char* const kNoText = nullptr;

// The response came whole, an empty body included (Content-Length 0, 204,
// 304, or headers and then a close without a length); a body cut short
// fails its transfer.
bool Arrived(const HTTP_REQ_CONTEXT* record)
{
    return !HttpRequest_Failed(record);
}

// The body as text, cut at its first NUL; none for a failed transfer, whose
// bytes are never handed on. Marked in place when the buffer has room.
const char* BodyText(HTTP_REQ_CONTEXT* record, std::string* copy)
{
    const int32_t length = Arrived(record) ? record->bytesReceived.load() : 0;
    // The test is strict because the end mark needs a byte of its own: 10 bytes in a buffer of 11
    // are marked at index 10, while 10 bytes in a buffer of 10 go through the copy.
    if (length < record->bufferCapacity) {
        record->resultBuffer[length] = 0;
        return reinterpret_cast<const char*>(record->resultBuffer);
    }
    copy->assign(reinterpret_cast<const char*>(record->resultBuffer), size_t(length));
    return copy->c_str();
}

// Releases the buffer once; a buffer freed since (its slot maybe reused) is left alone.
void Release(HttpBufferTarget* target, bool report)
{
    if (target->released)
        return;
    // Set on the first call whatever the generation test finds, so the finalize step does not
    // lower the count again after Http_BufferResult.
    target->released = true;
    if (Buffer_GetIfGeneration(target->handle, target->generation) && !Buffer_Release(target->handle) && report)
        Console_Printf("Decrementing buffer ref count to less than zero\n");
}

}  // namespace

int32_t Http_TextResult(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    // Must outlive the map call, since body may point into it.
    std::string copy;
    const char* body = BodyText(record, &copy);
    *asyncLoad = DsMap_CreateFromPairs(6, "id", double(record->id), kNoText, "url", 0.0, record->url, "result", 0.0,
                                       body, "http_status", double(record->httpStatus), kNoText, "response_headers",
                                       double(record->headerMap), kNoText, "status", Arrived(record) ? 0.0 : -1.0,
                                       kNoText);
    return ASYNC_EVENT_HTTP;
}

int32_t Http_FileResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    const char* path = static_cast<const char*>(user);
    const bool written = !HttpRequest_Failed(record) &&
        LoadSave_WriteFile(path, record->resultBuffer, record->bytesReceived);
    *asyncLoad = DsMap_CreateFromPairs(6, "id", double(record->id), kNoText, "url", 0.0, record->url, "result", 0.0,
                                       path, "http_status", double(record->httpStatus), kNoText, "response_headers",
                                       double(record->headerMap), kNoText, "status", written ? 0.0 : -1.0, kNoText);
    return ASYNC_EVENT_HTTP;
}

void Http_FreePath(HTTP_REQ_CONTEXT* record)
{
    MemoryManager_Free(record->userData);
    record->userData = nullptr;
}

HttpBufferTarget* Http_HoldBuffer(int32_t handle)
{
    // The handle must name an existing buffer, as the lookup's result is used directly.
    ++Buffer_Get(handle)->refCount;
    // The generation is kept with the handle to tell this buffer from a later one in the same
    // slot.
    return new HttpBufferTarget{handle, Buffer_Generation(handle), false};
}

int32_t Http_BufferResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    auto* target = static_cast<HttpBufferTarget*>(user);
    int32_t position = 0;
    IBuffer* buffer = Buffer_GetIfGeneration(target->handle, target->generation);
    // An empty body moves the position to 0, as a failed transfer does.
    if (buffer && Arrived(record) && record->bytesReceived > 0) {
        const int32_t end = IBuffer::CopyMemoryToBuffer(
            buffer, record->resultBuffer, record->bytesReceived, 0, record->bytesReceived, buffer->cursor,
            buffer->type == BUFFER_GROW, buffer->type == BUFFER_WRAP, false);
        // A negative end keeps the old position: with the cursor at 16, an end of -1 gives 16 and
        // an end of 48 gives 48.
        position = end < 0 ? buffer->cursor : end;
    }
    if (buffer)
        buffer->cursor = position;
    // The cursor is set before this, because the request's hold on the buffer ends here.
    Release(target, true);
    const double received = double(record->bytesReceived);
    *asyncLoad = DsMap_CreateFromPairs(8, "id", double(record->id), kNoText, "url", 0.0, record->url, "result",
                                       double(position), kNoText, "http_status", double(record->httpStatus), kNoText,
                                       "response_headers", double(record->headerMap), kNoText, "contentLength",
                                       received, kNoText, "sizeDownloaded", received, kNoText, "status",
                                       Arrived(record) ? 0.0 : -1.0, kNoText);
    return ASYNC_EVENT_HTTP;
}

void Http_ReleaseBuffer(HTTP_REQ_CONTEXT* record)
{
    auto* target = static_cast<HttpBufferTarget*>(record->userData);
    // Lowers the count only if Http_BufferResult has not run; the target itself is deleted here in
    // both cases.
    Release(target, false);
    delete target;
    record->userData = nullptr;
}
