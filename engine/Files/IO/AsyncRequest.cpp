#include "Files/IO/AsyncRequest.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValue.h"
#include "Files/IO/Http/Http_Driver.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

HTTP_REQ_CONTEXT* g_pHttpRequests = nullptr;
int32_t g_AsyncNextId = 0;
uint32_t g_AsyncPass = 0;

namespace {

Mutex g_HttpMutex;

// What a posted event carries. The map's serial and the buffer's generation
// tell them from a map or buffer that took their slot after script code
// destroyed them. A buffer the map names under namedBy is the game's;
// without it the buffer is the engine's, freed after the event.
struct PostedEvent {
    int32_t map;
    uint64_t mapSerial;
    int32_t eventType;
    int32_t buffer;
    uint32_t bufferGeneration;
    const char* namedBy;
    AsyncEndedCallback ended;
};

// A posted event's record, with what the event carries in the same block.
struct PostedRecord final : HTTP_REQ_CONTEXT {
    explicit PostedRecord(const PostedEvent& posted)
        : HTTP_REQ_CONTEXT(nullptr, 0, Async_MapEventResult, Async_MapEventFinalize, &event, true), event(posted)
    { }
    PostedEvent event;
};

// The last record of the list, so that appending costs no walk; null when
// unknown (the list is empty, or its last record was taken out).
HTTP_REQ_CONTEXT* g_AsyncTail = nullptr;

HTTP_REQ_CONTEXT* Tail()
{
    if (!g_AsyncTail) {
        for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next)
            g_AsyncTail = record;
    }
    return g_AsyncTail;
}

void Link(HTTP_REQ_CONTEXT* record, bool append)
{
    if (!append || !g_pHttpRequests) {
        if (!g_pHttpRequests)
            g_AsyncTail = record;
        record->next = g_pHttpRequests;
        g_pHttpRequests = record;
        return;
    }
    Tail()->next = record;
    g_AsyncTail = record;
}

HTTP_REQ_CONTEXT* Post(int32_t map, int32_t buffer, int32_t eventType, const char* namedBy = nullptr,
                       AsyncEndedCallback ended = nullptr)
{
    const uint64_t serial = DsMap_Serial(map);
    // Held until the record is finished: posted from another thread, it is
    // linked by its constructor, where game end could free it half made.
    MutexGuard http(Async_HttpMutex());
    auto* record = new PostedRecord(
        PostedEvent{map, serial, eventType, buffer, Buffer_Generation(buffer), namedBy, ended});
    record->status = ASYNC_STATUS_FINISHED;
    return record;
}

}  // namespace

Mutex* Async_HttpMutex()
{
    static Mutex* const mutex = Mutex_Create(&g_HttpMutex, "HttpMutex");
    return mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* address, int32_t bufferSize, AsyncResultCallback result,
                                   AsyncRecordCallback finalize, void* user, bool append)
    : userData(user), resultCallback(result), finalizeCallback(finalize)
{
    MutexGuard http(Async_HttpMutex());
    if (bufferSize > 0) {
        // Left unfilled: only received bytes are ever read, and untouched pages
        // of a large block cost nothing.
        resultBuffer = static_cast<uint8_t*>(LX_ALLOC(uint64_t(bufferSize), false));
        bufferCapacity = resultBuffer ? bufferSize : 0;
    }
    Link(this, append);
    url = address ? String_Duplicate(address) : nullptr;
    id = g_AsyncNextId++;
    madeInPass = g_AsyncPass;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MutexGuard http(Async_HttpMutex());
    MemoryManager_Free(resultBuffer);
    MemoryManager_Free(url);
    if (headerMap >= 0) {
        DsMutexGuard ds;
        DS_DestroyIndex(DS_KIND_MAP, headerMap);
    }
}

void Async_Unlink(HTTP_REQ_CONTEXT** link)
{
    MutexGuard http(Async_HttpMutex());
    HTTP_REQ_CONTEXT* record = *link;
    *link = record->next;
    record->next = nullptr;
    if (g_AsyncTail == record)
        g_AsyncTail = nullptr;
}

void Async_LinkAtHead(HTTP_REQ_CONTEXT* record)
{
    MutexGuard http(Async_HttpMutex());
    Link(record, false);
}

int32_t Async_NextRequestId()
{
    MutexGuard http(Async_HttpMutex());
    return g_AsyncNextId;
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int32_t eventType)
{
    return Post(map, -1, eventType);
}

void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t eventType)
{
    Post(map, buffer, eventType);
}

void Async_PostMapNamedBufferEvent(int32_t map, int32_t buffer, const char* key, int32_t eventType)
{
    Post(map, buffer, eventType, key);
}

void Async_PostMapEventEnding(int32_t map, int32_t buffer, int32_t eventType, AsyncEndedCallback ended)
{
    Post(map, buffer, eventType, nullptr, ended);
}

int32_t Async_MapEventResult(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad)
{
    const auto* posted = static_cast<const PostedEvent*>(userData);
    // Game code freed the buffer since: the handler's buffer_delete must not
    // reach one that took its slot.
    const bool gone = posted->buffer >= 0 && !Buffer_GetIfGeneration(posted->buffer, posted->bufferGeneration);
    if (posted->namedBy && gone && DsMap_Serial(posted->map) == posted->mapSerial)
        DsMap_ReplaceDouble(posted->map, posted->namedBy, -1.0);
    *asyncLoad = posted->map;
    return posted->eventType;
}

void Async_MapEventFinalize(HTTP_REQ_CONTEXT* record)
{
    const auto* posted = static_cast<const PostedEvent*>(record->userData);
    DsMap_DestroyIfSerial(posted->map, posted->mapSerial);
    // A buffer sound made from it in the event plays on: it goes with the last.
    const IBuffer* buffer = posted->buffer >= 0 ? Buffer_GetIfGeneration(posted->buffer, posted->bufferGeneration)
                                                : nullptr;
    if (buffer && (!posted->namedBy || buffer->freeWhenReleased))
        Buffer_FreeWhenReleased(posted->buffer);
    record->userData = nullptr;
    if (posted->ended)
        posted->ended();
}

void Async_FreeAll()
{
    // No worker may write into a record once it is gone.
    HTTP_AbortAll();
    MutexGuard http(Async_HttpMutex());
    while (HTTP_REQ_CONTEXT* record = g_pHttpRequests) {
        Async_Unlink(&g_pHttpRequests);
        if (record->finalizeCallback)
            record->finalizeCallback(record);
        delete record;
    }
}
