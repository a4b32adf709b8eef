// Asynchronous results: the one place where the work of other threads
// enters the game, as asynchronous events with a ds_map in async_load.
#include "Files/IO/AsyncRequest.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Thread.h"

namespace {

constexpr int32_t kAsyncFirst = 60;
constexpr int32_t kAsyncLast = 75;
constexpr int32_t kAsyncNotDispatched = 65;
constexpr int32_t kAsyncHttp = 62;

// The event code may have destroyed the map itself: its slot is cleared quietly.
void ReleaseAsyncMap()
{
    if (g_AsyncLoad >= 0)
        DS_DestroyIndex(DS_KIND_MAP, g_AsyncLoad);
    g_AsyncLoad = -1;
}

void ReportProgress(HTTP_REQ_CONTEXT* record)
{
    g_AsyncLoad = -1;
    if (record->resultCallback) {
        g_AsyncLoad = DsMap_CreateFromPairs(
            5, "id", double(record->id), static_cast<const char*>(nullptr), "status", 1.0,
            static_cast<const char*>(nullptr), "url", 0.0, static_cast<const char*>(record->url), "contentLength",
            double(record->contentLength), static_cast<const char*>(nullptr), "sizeDownloaded",
            double(record->bytesReceived), static_cast<const char*>(nullptr));
        Async_DispatchEvent(kAsyncHttp);
    }
    ReleaseAsyncMap();
}

// The record is already out of the list: the event may post new ones.
void Finish(HTTP_REQ_CONTEXT* record)
{
    g_AsyncLoad = -1;
    if (record->resultCallback) {
        const int32_t subtype = record->resultCallback(record, record->userData, &g_AsyncLoad);
        if (subtype >= kAsyncFirst)
            Async_DispatchEvent(subtype);
    }
    ReleaseAsyncMap();
    if (record->finalizeCallback)
        record->finalizeCallback(record);
    delete record;
}

}  // namespace

void HandleAsyncEvents()
{
    HTTP_PollThreads();
    MutexGuard http(Async_HttpMutex());
    DsMutexGuard ds;
    // One pass: a record that an event adds beyond the walk's place runs in it.
    HTTP_REQ_CONTEXT** link = &g_pHttpRequests;
    while (HTTP_REQ_CONTEXT* record = *link) {
        if (record->active && record->pollCallback)
            record->pollCallback(record);
        if (record->active && record->status == ASYNC_STATUS_FINISHED) {
            Async_Unlink(link);
            Finish(record);
            continue;
        }
        if (record->active && record->status == ASYNC_STATUS_PROGRESS)
            ReportProgress(record);
        link = &record->next;
    }
}

void Async_DispatchEvent(int32_t subtype)
{
    if (subtype < kAsyncFirst || subtype > kAsyncLast || subtype == kAsyncNotDispatched)
        return;
    SequenceManager_CallRoomEvent(Room_Current, SEQUENCE_EVENT_TYPE_OTHER, subtype);
    Event_ForEachEligible(Event_TakeStamp(), EVENT_OTHER, subtype, [subtype](CInstance* instance) {
        PerformEventNoChecks(instance, instance, instance->objectIndex, EVENT_OTHER, subtype);
    });
}
