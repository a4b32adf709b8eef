/*
 * Runs dialogs that leave the game going, one on screen at a time. A call creates a
 * DIALOG_REQ_CONTEXT, links it at the head of g_DialogQueue and returns its id. InputQuery_Poll
 * fetches the answer of the shown dialog and stores it through InputQuery_SetResult or
 * InputQuery_SetLoginResult, which mark the request finished. InputQuery_Completion then builds
 * the event's map, unlinks the request and shows the next. Results find their request by id in the
 * HTTP request list, under that list's mutex.
 */
#include "Files/Dialog/InputQuery.h"

#include "Files/Dialog/Dialog.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Thread.h"
#include "host/dialogs/Dialogs.h"

namespace {

// A default text longer than this is cut.
constexpr size_t kInputQueryMaxDefaultText = 8193;

// Newest first; only the oldest has its dialog on screen.
DIALOG_REQ_CONTEXT* g_DialogQueue = nullptr;

// Null becomes empty text; without a limit the text is kept whole.
std::string InputQuery_Text(const char* text, size_t limit = std::string::npos)
{
    return std::string(text ? text : "").substr(0, limit);
}

// The links run from newer to older, so the oldest request is the tail; null when the queue is
// empty.
DIALOG_REQ_CONTEXT* Oldest()
{
    DIALOG_REQ_CONTEXT* request = g_DialogQueue;
    while (request && request->nextDialog)
        request = request->nextDialog;
    return request;
}

// Walking the links themselves removes the head and a middle entry alike. A request that is not
// queued changes nothing, which matters because both the completion and the destructor call this.
void Unqueue(DIALOG_REQ_CONTEXT* request)
{
    for (DIALOG_REQ_CONTEXT** link = &g_DialogQueue; *link; link = &(*link)->nextDialog) {
        if (*link == request) {
            *link = request->nextDialog;
            return;
        }
    }
}

// The list also holds requests that are not dialogs, which the cast filters out. Both callers hold
// the HTTP mutex during the walk.
DIALOG_REQ_CONTEXT* FindRequest(int32_t id)
{
    for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
        auto* dialog = dynamic_cast<DIALOG_REQ_CONTEXT*>(record);
        if (dialog && dialog->id == id)
            return dialog;
    }
    return nullptr;
}

host::DialogKind HostKind(int32_t kind)
{
    switch (kind) {
    case DIALOG_KIND_INPUT:
        return host::DialogKind::Input;
    case DIALOG_KIND_QUESTION:
        return host::DialogKind::Question;
    case DIALOG_KIND_MESSAGE:
        return host::DialogKind::Message;
    default:
        return host::DialogKind::Login;
    }
}

// The request's poll on every walk of the list: the answer of its dialog,
// once the player has given it.
void InputQuery_Poll(HTTP_REQ_CONTEXT* record)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    host::DialogAnswer answer;
    // Requests still waiting for their turn have no dialog, so their polls end here.
    if (!request->shown || !request->shown->Poll(&answer))
        return;
    // Letting go of the dialog first means that later polls return above and the answer is taken
    // only once.
    request->shown.reset();
    const int32_t id = request->id;
    switch (request->dialogKind) {
    case DIALOG_KIND_INPUT:
        // A cancelled input gives status 0 and empty text, whatever was typed.
        InputQuery_SetResult(id, answer.ok ? 1 : 0, answer.ok ? answer.text.c_str() : "");
        return;
    case DIALOG_KIND_QUESTION:
        InputQuery_SetResult(id, answer.ok ? 1 : 0, answer.ok ? "1" : "");
        return;
    case DIALOG_KIND_MESSAGE:
        // A message has no refusal: however it was closed, it gives status 1 and "OK".
        InputQuery_SetResult(id, 1, "OK");
        return;
    default:
        if (answer.ok)
            InputQuery_SetLoginResult(id, answer.text, answer.password);
        else
            InputQuery_SetResult(id, 0, "");
        return;
    }
}

// Shows the oldest request's dialog, which stays open while the game goes on.
// A provider that answers without a player has answered it already.
void InputQuery_ShowNext()
{
    DIALOG_REQ_CONTEXT* request = Oldest();
    // Does nothing while the oldest request's dialog is up, so a repeated call cannot open a
    // second one.
    if (!request || request->shown)
        return;
    host::DialogRequest dialog;
    dialog.kind = HostKind(request->dialogKind);
    dialog.caption = request->dialogKind == DIALOG_KIND_LOGIN ? "Login" : request->caption;
    dialog.text = request->text;
    // For a login, text holds the user name and defaultText the password, as InputQuery_LoginAsync
    // passes them.
    dialog.defaultText = request->defaultText;
    request->shown = host::ShowModeless(dialog);
    // Polling at once takes an answer that is already there, so a request can be finished before
    // its id has been returned to the caller.
    InputQuery_Poll(request);
}

// Each pair is passed as a key, a number and a string; the string is null where the number is the
// value.
int32_t MakeEventMap(const DIALOG_REQ_CONTEXT* request)
{
    const double id = double(request->id);
    const double status = double(request->answerStatus);
    const char* none = nullptr;
    switch (request->dialogKind) {
    case DIALOG_KIND_MESSAGE:
        return DsMap_CreateFromPairs(2, "id", id, none, "status", status, none);
    case DIALOG_KIND_LOGIN:
        return DsMap_CreateFromPairs(4, "id", id, none, "username", 0.0, request->answer.c_str(), "password", 0.0,
                                     request->password.c_str(), "status", status, none);
    default:
        // "value" is the answer read as a number: "12abc" gives 12, a question's yes ("1") gives
        // 1, and its no (empty) gives 0.
        return DsMap_CreateFromPairs(4, "id", id, none, "result", 0.0, request->answer.c_str(), "value",
                                     Dialog_ReadNumber(request->answer.c_str()), none, "status", status, none);
    }
}

// The finished request's event: its map, the next dialog, subtype 63.
int32_t InputQuery_Completion(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    *asyncLoad = MakeEventMap(request);
    // Must come before InputQuery_ShowNext: this request is still the oldest and its dialog has
    // been let go, so it would be shown again.
    Unqueue(request);
    InputQuery_ShowNext();
    return ASYNC_EVENT_DIALOG;
}

int32_t Request(int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    GR_D3D_PrepareForDialog();
    auto* request = new DIALOG_REQ_CONTEXT(kind, caption, text, defaultText);
    // Taken before the new request is linked, since afterwards the queue is never empty.
    const bool wasEmpty = !g_DialogQueue;
    request->nextDialog = g_DialogQueue;
    g_DialogQueue = request;
    // Copied before the dialog is shown, so the return value does not depend on a request that may
    // by then be answered.
    const int32_t id = request->id;
    // Otherwise an older request is ahead, and the completions before this one bring its turn.
    if (wasEmpty)
        InputQuery_ShowNext();
    return id;
}

}  // namespace

// Copies the texts, so the caller's pointers, some of them to temporaries, need to last only for
// the call.
DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t kind, const char* captionText, const char* messageText,
                                       const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, 0, InputQuery_Completion, nullptr, nullptr, false),
      caption(InputQuery_Text(captionText)),
      text(InputQuery_Text(messageText)),
      defaultText(InputQuery_Text(defaultValue)),
      dialogKind(kind)
{
    pollCallback = InputQuery_Poll;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    // Covers a request destroyed before its completion ran, which would leave a dangling link in
    // the queue.
    Unqueue(this);
}

int32_t InputQuery_GetStringAsync(const char* caption, const char* message, const char* defaultText)
{
    return Request(DIALOG_KIND_INPUT, caption, message,
                   InputQuery_Text(defaultText, kInputQueryMaxDefaultText).c_str());
}

int32_t InputQuery_QuestionAsync(const char* caption, const char* text)
{
    return Request(DIALOG_KIND_QUESTION, caption, text, nullptr);
}

int32_t InputQuery_MessageAsync(const char* caption, const char* text)
{
    return Request(DIALOG_KIND_MESSAGE, caption, text, nullptr);
}

int32_t InputQuery_LoginAsync(const char* user, const char* password)
{
    return Request(DIALOG_KIND_LOGIN, nullptr, InputQuery_Text(user, kInputQueryMaxDefaultText).c_str(),
                   InputQuery_Text(password, kInputQueryMaxDefaultText).c_str());
}

void InputQuery_SetResult(int32_t id, int32_t value, const char* text)
{
    MutexGuard http(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* request = FindRequest(id);
    // An id that matches no dialog request is ignored, as when the request is already gone.
    if (!request)
        return;
    request->answerStatus = value;
    request->answer = InputQuery_Text(text);
    // Set once the answer is in place, all under the mutex, so a finished request has its full
    // result.
    request->status = ASYNC_STATUS_FINISHED;
}

void InputQuery_SetLoginResult(int32_t id, const std::string& user, const std::string& password)
{
    MutexGuard http(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* request = FindRequest(id);
    if (!request)
        return;
    // The status is the length of the user name plus one: "ann" gives 4. An empty name gives 0,
    // the same status as a cancelled login.
    request->answerStatus = user.empty() ? 0 : int32_t(user.size()) + 1;
    request->answer = user;
    request->password = password;
    request->status = ASYNC_STATUS_FINISHED;
}
