// The serving thread: one multi handle drives every transfer at once, so a
// slow server holds only its own. Other threads hand it transfers to start
// and receivers to stop through one queue, taken in the order given, so a
// stop never reaches a later transfer whose receiver has the same address.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/net/Http.h"
#include "host/net/curl/CurlLibrary.h"
#include "host/net/curl/CurlSession.h"
#include "host/net/curl/CurlTransfer.h"

namespace host {

namespace {

// The longest the thread sleeps without news; libcurl wakes it sooner for
// its own time-outs, and every start or stop wakes it at once.
constexpr int kIdleWaitMs = 1000;

// A transfer to start, with its own copy of the body, or else the receiver
// whose transfer is to stop.
struct Command {
    std::unique_ptr<HttpTransfer> start;
    std::vector<uint8_t> body;
    HttpReceiver* receiver = nullptr;
};

struct Queue {
    std::mutex mutex;
    std::vector<Command> commands;
};

// Never destroyed: the serving thread takes from it until the process ends.
Queue& TheQueue()
{
    static Queue* const queue = new Queue;
    return *queue;
}

void Give(Command command)
{
    Queue& queue = TheQueue();
    {
        std::lock_guard guard(queue.mutex);
        queue.commands.push_back(std::move(command));
    }
    curl_multi_wakeup(CurlMultiHandle());
}

std::vector<Command> TakeCommands()
{
    Queue& queue = TheQueue();
    std::vector<Command> taken;
    std::lock_guard guard(queue.mutex);
    taken.swap(queue.commands);
    return taken;
}

using Running = std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>>;

// The handle is freed before the receiver hears the end, after which it may be gone.
void Tell(std::unique_ptr<CurlTransfer> transfer, bool succeeded, const HttpFailure& failure)
{
    HttpReceiver* receiver = transfer->exchange.receiver;
    transfer.reset();
    receiver->Ended(succeeded, failure);
}

// Set up here rather than by the caller, so that a game's frame pays only for the copy.
void Add(CURLM* multi, Command& command, Running* running)
{
    HttpFailure failure;
    std::unique_ptr<CurlTransfer> transfer = CurlTransfer_Make(*command.start, std::move(command.body),
                                                               command.receiver, &failure);
    if (!transfer) {
        command.receiver->Ended(false, failure);
        return;
    }
    const CURLMcode code = curl_multi_add_handle(multi, transfer->curl);
    if (code != CURLM_OK) {
        Tell(std::move(transfer), false, {HttpStep::Open, curl_multi_strerror(code)});
        return;
    }
    CURL* curl = transfer->curl;
    running->emplace(curl, std::move(transfer));
}

void Stop(CURLM* multi, const HttpReceiver* receiver, Running* running)
{
    for (auto it = running->begin(); it != running->end(); ++it) {
        if (it->second->exchange.receiver != receiver)
            continue;
        std::unique_ptr<CurlTransfer> transfer = std::move(it->second);
        running->erase(it);
        curl_multi_remove_handle(multi, transfer->curl);
        const HttpFailure failure = CurlTransfer_Stopped(*transfer);
        Tell(std::move(transfer), false, failure);
        return;
    }
}

void EndDone(CURLM* multi, Running* running)
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        const auto found = running->find(message->easy_handle);
        if (found == running->end())
            continue;
        std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
        running->erase(found);
        curl_multi_remove_handle(multi, transfer->curl);
        HttpFailure failure;
        const bool succeeded = CurlTransfer_Result(transfer.get(), code, &failure);
        Tell(std::move(transfer), succeeded, failure);
    }
}

// A multi handle that fails ends what it drives with its reason, and the
// thread waits before it tries again rather than spinning on the failure.
void EndAll(CURLM* multi, Running* running, CURLMcode code)
{
    for (auto& [curl, transfer] : *running) {
        curl_multi_remove_handle(multi, curl);
        Tell(std::move(transfer), false, {HttpStep::Read, curl_multi_strerror(code)});
    }
    running->clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
}

}  // namespace

void HttpStart(const HttpTransfer& transfer, HttpReceiver* receiver)
{
    Command command{std::make_unique<HttpTransfer>(transfer), {}, receiver};
    // The body sits in memory the caller reuses: the transfer takes a copy.
    if (transfer.hasBody && transfer.body)
        command.body.assign(transfer.body, transfer.body + transfer.bodyLength);
    command.start->body = nullptr;
    Give(std::move(command));
}

void HttpStop(HttpReceiver* receiver)
{
    Give({nullptr, {}, receiver});
}

void HttpServe()
{
    CURLM* multi = CurlMultiHandle();
    Running running;
    for (;;) {
        for (Command& command : TakeCommands()) {
            if (command.start)
                Add(multi, command, &running);
            else
                Stop(multi, command.receiver, &running);
        }
        int active = 0;
        CURLMcode code = curl_multi_perform(multi, &active);
        EndDone(multi, &running);
        if (code == CURLM_OK)
            code = curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
        if (code != CURLM_OK)
            EndAll(multi, &running, code);
    }
}

}  // namespace host
