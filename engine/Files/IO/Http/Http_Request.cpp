/*
 * Builds and frees the records of HTTP requests. The base record takes the address and callbacks,
 * the next level adds the body and a header map, and the full one its own copies of the method and
 * header text. Each destructor frees only the texts its own level owns, and they run from the full
 * record down.
 */
#include "Files/IO/Http/Http_Request.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/MemoryManager.h"

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* address, const uint8_t* body, int32_t length,
                                               AsyncResultCallback result, AsyncRecordCallback finalize, void* user)
    : HTTP_REQ_CONTEXT(address, length, result, finalize, user, false), bodyLength(length)
{
    // No status line read yet: a transfer that fails before one arrives reports 0.
    httpStatus = 0;
    if (resultBuffer)
        memcpy(resultBuffer, body, size_t(length));
    // Held until the new map is in its slot, so the index is not left empty in between; a negative
    // index means no map was made.
    DsMutexGuard ds;
    headerMap = DsMap_NewIndex();
    if (headerMap >= 0)
        g_DsTables[DS_KIND_MAP].slots[headerMap] = new CDS_Map();
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32()
{
    MemoryManager_Free(errorText);
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* address, const char* requestMethod, const char* headers,
                                             const uint8_t* body, int32_t length, AsyncResultCallback result,
                                             AsyncRecordCallback finalize, void* user, bool withoutCookies)
    : HTTP_REQ_CONTEXT_WIN32(address, body, length, result, finalize, user),
      method(String_Duplicate(requestMethod ? requestMethod : "")),
      headerText(String_Duplicate(headers ? headers : "")),
      noCookies(withoutCookies)
{ }

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL()
{
    MemoryManager_Free(method);
    MemoryManager_Free(headerText);
}

bool HttpRequest_Failed(const HTTP_REQ_CONTEXT* record)
{
    // The cast gives null for other kinds of record, which so count as not failed; the error text
    // itself is the mark of failure.
    const auto* request = dynamic_cast<const HTTP_REQ_CONTEXT_WIN32*>(record);
    return request && request->errorText;
}
