// What a finished HTTP request of the http builtins gives the game: the map
// of the asynchronous HTTP event 62. "status" is 0 when the response
// arrived whole, with a body or without one, else -1.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

constexpr int32_t ASYNC_EVENT_HTTP = 62;

// "id", "url", "result" (the body as text, cut at a NUL byte),
// "http_status", "response_headers" (the header map's index), "status".
int32_t Http_TextResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
// The body written to the path that is the user data (a new text of the
// memory manager; Http_FreePath frees it): "result" is the path, "status" 0
// once the file was written, else -1 (and no file for a failed transfer).
int32_t Http_FileResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
void Http_FreePath(HTTP_REQ_CONTEXT* record);

// The buffer that receives a response, held while the request runs.
struct HttpBufferTarget {
    int32_t handle;
    uint32_t generation;
    bool released;
};
// Raises the buffer's reference count; its release (Http_ReleaseBuffer) is the request's finalize step.
HttpBufferTarget* Http_HoldBuffer(int32_t handle);
// The body copied into the buffer at its position (a grow buffer grows),
// the position moved past it, the buffer released: "result" is the new
// position, "contentLength" and "sizeDownloaded" the bytes received.
int32_t Http_BufferResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
void Http_ReleaseBuffer(HTTP_REQ_CONTEXT* record);
