#include "Files/Dialog/InputQuery.h"

#include <cstdlib>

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

std::string InputQuery_Text(const char* text, size_t limit = std::string::npos)
{
    return std::string(text ? text : "").substr(0, limit);
}

DIALOG_REQ_CONTEXT* Oldest()
{
    DIALOG_REQ_CONTEXT* request = g_DialogQueue;
    while (request && request->nextDialog)
        request = request->nextDialog;
    return request;
}

void Unqueue(DIALOG_REQ_CONTEXT* request)
{
    for (DIALOG_REQ_CONTEXT** link = &g_DialogQueue; *link; link = &(*link)->nextDialog) {
        if (*link == request) {
            *link = request->nextDialog;
            return;
        }
    }
}

DIALOG_REQ_CONTEXT* FindRequest(int32_t id)
{
    for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
        auto* dialog = dynamic_cast<DIALOG_REQ_CONTEXT*>(record);
        if (dialog && dialog->id == id)
            return dialog;
    }
    return nullptr;
}

// The providers answer while the dialog is shown, so the answer is set at once.
void InputQuery_ShowNext()
{
    DIALOG_REQ_CONTEXT* request = Oldest();
    if (!request)
        return;
    const int32_t id = request->id;
    const char* caption = request->caption.c_str();
    std::string answer;
    switch (request->dialogKind) {
    case DIALOG_KIND_INPUT:
        if (host::AskString(caption, request->text.c_str(), request->defaultText.c_str(), &answer))
            InputQuery_SetResult(id, 1, answer.c_str());
        else
            InputQuery_SetResult(id, 0, "");
        break;
    case DIALOG_KIND_QUESTION:
        if (host::AskQuestion(caption, request->text.c_str()))
            InputQuery_SetResult(id, 1, "1");
        else
            InputQuery_SetResult(id, 0, "");
        break;
    case DIALOG_KIND_MESSAGE:
        host::ShowMessage(caption, request->text.c_str());
        InputQuery_SetResult(id, 1, "OK");
        break;
    default: {
        std::string password;
        if (host::AskLogin("Login", request->text.c_str(), request->defaultText.c_str(), &answer, &password))
            InputQuery_SetLoginResult(id, answer, password);
        else
            InputQuery_SetResult(id, 0, "");
        break;
    }
    }
}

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
        return DsMap_CreateFromPairs(4, "id", id, none, "result", 0.0, request->answer.c_str(), "value",
                                     strtod(request->answer.c_str(), nullptr), none, "status", status, none);
    }
}

// The finished request's event: its map, the next dialog, subtype 63.
int32_t InputQuery_Completion(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    *asyncLoad = MakeEventMap(request);
    Unqueue(request);
    InputQuery_ShowNext();
    return ASYNC_EVENT_DIALOG;
}

int32_t Request(int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    GR_D3D_PrepareForDialog();
    auto* request = new DIALOG_REQ_CONTEXT(kind, caption, text, defaultText);
    const bool wasEmpty = !g_DialogQueue;
    request->nextDialog = g_DialogQueue;
    g_DialogQueue = request;
    const int32_t id = request->id;
    if (wasEmpty)
        InputQuery_ShowNext();
    return id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t kind, const char* captionText, const char* messageText,
                                       const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, 0, InputQuery_Completion, nullptr, nullptr, false),
      caption(InputQuery_Text(captionText)),
      text(InputQuery_Text(messageText)),
      defaultText(InputQuery_Text(defaultValue)),
      dialogKind(kind)
{ }

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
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
    if (!request)
        return;
    request->answerStatus = value;
    request->answer = InputQuery_Text(text);
    request->status = ASYNC_STATUS_FINISHED;
}

void InputQuery_SetLoginResult(int32_t id, const std::string& user, const std::string& password)
{
    MutexGuard http(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* request = FindRequest(id);
    if (!request)
        return;
    request->answerStatus = user.empty() ? 0 : int32_t(user.size()) + 1;
    request->answer = user;
    request->password = password;
    request->status = ASYNC_STATUS_FINISHED;
}
