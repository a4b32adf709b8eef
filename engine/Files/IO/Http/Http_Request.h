// The records of HTTP requests: a GET or form POST, and a general request
// with its method, header text and cookie choice. The thread that serves the
// transfers fills the record while its transfer runs; the main thread reads
// the result once the transfer has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Response.h"

// The error text's block.
constexpr int32_t HTTP_ERROR_TEXT_SIZE = 512;

struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    // Made at the head of the request list; the body (bodyLength bytes) is
    // copied into the result buffer, which holds it alone until the
    // response's bytes arrive: a request that waits for a transfer takes no
    // room for them.
    HTTP_REQ_CONTEXT_WIN32(const char* address, const uint8_t* body, int32_t length, AsyncResultCallback result,
                           AsyncRecordCallback finalize, void* user);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // Bytes of the request body at the start of the result buffer.
    int32_t bodyLength = 0;
    // "Step: message\n" of the transfer's last failure; null while there is none.
    char* errorText = nullptr;
    // The final response's header lines, for the header map once the transfer has ended.
    std::string rawHeaders;
    // Hears the transfer on the serving thread.
    HttpWin32_ReadResponse response{this};
    // From the transfer's start to its end: the serving thread writes the
    // record until this clears.
    std::atomic<bool> transferring{false};
};

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* address, const char* requestMethod, const char* headers, const uint8_t* body,
                          int32_t length, AsyncResultCallback result, AsyncRecordCallback finalize, void* user,
                          bool withoutCookies);
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headerText = nullptr;
    // The request brings its own Cookie header: no cookies are sent or stored for it.
    bool noCookies = false;
};

// True when the record is an HTTP request whose transfer ended in a failure.
bool HttpRequest_Failed(const HTTP_REQ_CONTEXT* record);
