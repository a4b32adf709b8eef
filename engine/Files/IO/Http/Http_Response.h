// Reading a response into its request record, on the thread that serves the transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/net/Http.h"

struct HTTP_REQ_CONTEXT_WIN32;

// The most a response's announced length makes the result buffer grow to before bytes arrive.
constexpr int32_t HTTP_PRESIZE_LIMIT = 64 << 20;

class HttpWin32_ReadResponse : public host::HttpReceiver {
public:
    explicit HttpWin32_ReadResponse(HTTP_REQ_CONTEXT_WIN32* request) : m_record(request) { }

    // Status code, header lines and announced length; the record then receives (status 3).
    void Headers(const std::string& raw, int status, int64_t contentLength) override;
    // Kept for the main thread, which counts the transfer against the server it now talks to.
    void Redirected(const std::string& url) override;
    // Appends to the result buffer, growing it by half (or to what the bytes
    // need); a body past INT32_MAX bytes stops the transfer. The room past
    // the bytes is neither written nor read, so that it costs no memory.
    bool Body(const uint8_t* bytes, size_t count, std::string* reason) override;
    // A failure becomes the record's error text, named by the step it was
    // in; the record is then free for the main thread (transferring clears).
    void Ended(bool succeeded, const host::HttpFailure& failure) override;

    // Main thread: the URL of the last redirect followed since the last
    // call, if one was.
    bool TakeRedirect(std::string* url);

private:
    bool Grow(int64_t capacity);

    HTTP_REQ_CONTEXT_WIN32* m_record;
    std::mutex m_redirectMutex;
    std::string m_redirect;
    bool m_redirected = false;
};
