// The http builtins: GET and form POST requests, downloads to a file, and
// general requests with their own method, headers and body; each answers
// with a request id and reports through the asynchronous HTTP event.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/IO/Http/Http_Driver.h"
#include "Files/IO/Http/Http_Headers.h"
#include "Files/IO/Http/Http_Results.h"
#include "Files/IO/Http/LoadSave_Http.h"

namespace {

constexpr int kHttpPathCapacity = 1024;

// Sets the log flag; only http and https URLs (case kept) are fetched.
bool HttpUrlAccepted(const char* url)
{
    HTTP_LogErrors = true;
    // The lengths 7 and 8 cover the whole prefix including both slashes, so "http:/x" is refused.
    // A null URL is refused before strncmp can read it.
    return url && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

void F_HttpPostString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* url = Arg_GetString(args, 0);
    const char* body = Arg_GetString(args, 1);
    // The refusal answer, in place before the URL is checked. A request id is asked for only after
    // the URL has been accepted.
    Result_SetReal(result, -1.0);
    if (!HttpUrlAccepted(url))
        return;
    Result_SetReal(result, Async_NextRequestId());
    LoadSave_HttpPost(url, body, Http_TextResult, nullptr, nullptr);
}

void F_HttpGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* url = Arg_GetString(args, 0);
    Result_SetReal(result, -1.0);
    if (!HttpUrlAccepted(url))
        return;
    Result_SetReal(result, Async_NextRequestId());
    LoadSave_HttpGet(url, 0, Http_TextResult, nullptr, nullptr);
}

// Like F_HttpGet, but the reply goes to Http_FileResult with a path. The path is resolved and its
// parent directory created before the request starts, so the directory is there when the reply
// arrives.
void F_HttpGetFile(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* url = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    Result_SetReal(result, -1.0);
    if (!HttpUrlAccepted(url))
        return;
    char path[kHttpPathCapacity];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    File_CreateParentDirectory(path);
    Result_SetReal(result, Async_NextRequestId());
    // path is a local array that is gone when this function returns, while the request goes on. It
    // therefore gets its own copy, with Http_FreePath passed along to release it.
    LoadSave_HttpGet(url, 0, Http_FileResult, Http_FreePath, String_Duplicate(path));
}

// The body argument: a string with text, else a buffer index.
struct HttpRequestBody {
    // Points into the argument's own string and is not owned here. Null also stands for an empty
    // string.
    const char* text = nullptr;
    IBuffer* buffer = nullptr;
    // Stays -1 when the argument is a string, including an empty one.
    int32_t bufferHandle = -1;
};

// The buffer is looked up by the caller, once the headers' texts are made.
HttpRequestBody BodyOf(const RValue* args)
{
    HttpRequestBody body;
    if (RValue_Kind(&args[3]) == VALUE_STRING) {
        const char* text = RValue_Text(&args[3]);
        body.text = text && *text ? text : nullptr;
        return body;
    }
    body.bufferHandle = Arg_GetInt32(args, 3);
    return body;
}

// The third argument is a ds_map of headers and the fourth the body. What the body turns out to be
// picks one of four sends below: text, a filled buffer, an empty buffer or nothing.
void F_HttpRequest(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* url = Arg_GetString(args, 0);
    const char* method = Arg_GetString(args, 1);
    const int32_t headerMap = Arg_GetInt32(args, 2);
    HttpRequestBody body = BodyOf(args);
    const std::vector<HttpHeader> headerList = HTTP_ReadHeaders(headerMap);
    body.buffer = body.text ? nullptr : Buffer_Get(body.bufferHandle);
    Result_SetReal(result, -1.0);
    // The body's size, by its used size for a buffer: the most that is sent.
    int32_t contentLength = -1;
    // strnlen stops at INT32_MAX, so the cast cannot turn a very long text into a negative length.
    // With no body to send the length stays -1.
    if (body.text)
        contentLength = int32_t(strnlen(body.text, INT32_MAX));
    else if (body.buffer && body.buffer->usedSize != 0)
        contentLength = body.buffer->usedSize;
    bool hasCookie = false;
    // The length is passed by address, so building the headers can change it. The sends of a text
    // or a filled buffer must use the value it holds afterwards, not the size measured above.
    ScopedText headers(HTTP_BuildHeaders(headerList, &contentLength, &hasCookie));
    // Checked only now, so a refused URL has still had its arguments converted and its headers
    // built, but no id is taken and nothing is sent.
    if (!HttpUrlAccepted(url))
        return;
    Result_SetReal(result, Async_NextRequestId());
    if (body.text) {
        LoadSave_HttpRequest(url, method, headers.text, reinterpret_cast<const uint8_t*>(body.text), Http_TextResult,
                             nullptr, nullptr, contentLength, hasCookie);
    } else if (body.buffer && body.buffer->usedSize != 0) {
        LoadSave_HttpRequest(url, method, headers.text, body.buffer->data, Http_TextResult, nullptr, nullptr,
                             contentLength, hasCookie);
    } else if (body.buffer) {
        // A buffer with no used bytes has nothing to send, so the body is null and the length 0.
        // It goes to Http_BufferResult instead, held by its handle for the length of the request,
        // with Http_ReleaseBuffer as the matching release.
        LoadSave_HttpRequest(url, method, headers.text, nullptr, Http_BufferResult, Http_ReleaseBuffer,
                             Http_HoldBuffer(body.bufferHandle), 0, hasCookie);
    } else {
        // Reached for an empty string or an index without a buffer. The length is given as 0
        // because contentLength may still be -1 here.
        LoadSave_HttpRequest(url, method, headers.text, nullptr, Http_TextResult, nullptr, nullptr, 0, hasCookie);
    }
}

void F_HttpGetRequestCrossorigin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetString(result, "");
}

void F_HttpSetRequestCrossorigin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

// The counts cover the highest argument each handler reads: http_request uses args[3] for its
// body, so its row says 4.
const BuiltinRow kFileHttpRows[] = {
    {"http_post_string", F_HttpPostString, 2, 0},
    {"http_get", F_HttpGet, 1, 0},
    {"http_get_file", F_HttpGetFile, 2, 0},
    {"http_request", F_HttpRequest, 4, 0},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileHttpRows = kFileHttpRows;
