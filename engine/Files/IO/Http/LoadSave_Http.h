// Starting asynchronous HTTP requests. Each makes a request record at the
// head of the request list and starts its transfer at once on the thread
// that serves them all; once the transfer has ended, the request list's
// walk runs the result callback with the record and the user data, then the
// finalize callback. The id a request gets is Async_NextRequestId() read
// before the call. Nothing is made when the HTTP session cannot be opened.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

void LoadSave_HttpGet(const char* url, int32_t unused, AsyncResultCallback result, AsyncRecordCallback finalize,
                      void* user);
// A form POST of the text.
void LoadSave_HttpPost(const char* url, const char* body, AsyncResultCallback result, AsyncRecordCallback finalize,
                       void* user);
// A request with its own method and header text ("Name: value" lines ended
// by CR LF); a negative body length takes the body as text. With noCookies
// the request neither sends nor stores cookies.
void LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const uint8_t* body,
                          AsyncResultCallback result, AsyncRecordCallback finalize, void* user, int32_t bodyLength,
                          bool noCookies);
