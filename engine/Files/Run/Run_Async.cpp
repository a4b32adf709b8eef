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

// Runs the event with the map as async_load, then destroys the map unless
// the event code destroyed it (a map it made since may take its slot).
void DispatchWithMap(int32_t subtype)
{
    const int32_t map = g_AsyncLoad;
    const uint64_t serial = DsMap_Serial(map);
    Async_DispatchEvent(subtype);
    DsMap_DestroyIfSerial(map, serial);
    g_AsyncLoad = -1;
}

void ReportProgress(HTTP_REQ_CONTEXT* record)
{
    g_AsyncLoad = -1;
    if (!record->resultCallback)
        return;
    g_AsyncLoad = DsMap_CreateFromPairs(
        5, "id", double(record->id), static_cast<const char*>(nullptr), "status", 1.0,
        static_cast<const char*>(nullptr), "url", 0.0, static_cast<const char*>(record->url), "contentLength",
        double(record->contentLength), static_cast<const char*>(nullptr), "sizeDownloaded",
        double(record->bytesReceived), static_cast<const char*>(nullptr));
    DispatchWithMap(kAsyncHttp);
}

// The record is already out of the list: the event may post new ones. A map
// the callback stored without an event is destroyed all the same.
void Finish(HTTP_REQ_CONTEXT* record)
{
    g_AsyncLoad = -1;
    const int32_t subtype = record->resultCallback ? record->resultCallback(record, record->userData, &g_AsyncLoad) : 0;
    DispatchWithMap(subtype);
    if (record->finalizeCallback)
        record->finalizeCallback(record);
    delete record;
}

}  // namespace

// Records made during the pass wait for the next one: an event that posts
// another must not keep the pass going.
void HandleAsyncEvents()
{
    HTTP_PollThreads();
    MutexGuard http(Async_HttpMutex());
    DsMutexGuard ds;
    const uint32_t pass = ++g_AsyncPass;
    HTTP_REQ_CONTEXT** link = &g_pHttpRequests;
    while (HTTP_REQ_CONTEXT* record = *link) {
        if (record->madeInPass == pass) {
            link = &record->next;
            continue;
        }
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
