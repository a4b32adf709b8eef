// Asynchronous HTTP requests whose process callback turns the finished
// request into an asynchronous event. This runner has no HTTP client yet:
// each request starts nothing and gives -1.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

// A GET of url; the second argument is not read.
int32_t LoadSave_HttpGet(const char* url, int32_t unused, AsyncResultCallback process, AsyncRecordCallback cleanup,
                         void* userData);
// A POST of the body text to url.
int32_t LoadSave_HttpPost(const char* url, const char* body, AsyncResultCallback process, AsyncRecordCallback cleanup,
                          void* userData);
// A request with any method, header text and a body of bodyLength bytes.
int32_t LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                             AsyncResultCallback process, AsyncRecordCallback cleanup, void* userData,
                             int32_t bodyLength, int32_t flags);
