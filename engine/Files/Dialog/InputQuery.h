// The asynchronous dialogs: requests answered in the order they were made,
// one dialog on screen at a time, each answer raised as an asynchronous
// dialog event whose ds_map carries the request's id. The dialog is modeless:
// the game's frames go on while it is open, and each walk of the request
// list asks it for its answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Files/IO/AsyncRequest.h"
#include "host/dialogs/Dialogs.h"

constexpr int32_t DIALOG_KIND_INPUT = 0;
constexpr int32_t DIALOG_KIND_QUESTION = 1;
constexpr int32_t DIALOG_KIND_MESSAGE = 2;
constexpr int32_t DIALOG_KIND_LOGIN = 3;
// The asynchronous dialog event (other-event subtype).
constexpr int32_t ASYNC_EVENT_DIALOG = 63;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* text, const char* defaultText);
    // Leaves the dialog queue too, also when the request is dropped at game end.
    ~DIALOG_REQ_CONTEXT() override;

    // The next older queued request.
    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    std::string caption;
    std::string text;
    std::string defaultText;
    int32_t dialogKind;
    // The answer: 1 OK or Yes, 0 Cancel or No; for a login the user name's
    // byte length plus 1, or 0.
    int32_t answerStatus = 0;
    std::string answer;
    std::string password;
    // The dialog on screen, from the moment the request is the oldest until
    // it is answered; closed with the request.
    std::unique_ptr<host::ModelessDialog> shown;
};

// Each makes a request and returns its id, never waiting for the player;
// the first of an empty queue is shown at once.
int32_t InputQuery_GetStringAsync(const char* caption, const char* message, const char* defaultText);
int32_t InputQuery_QuestionAsync(const char* caption, const char* text);
int32_t InputQuery_MessageAsync(const char* caption, const char* text);
int32_t InputQuery_LoginAsync(const char* user, const char* password);

// Answers a request under "HttpMutex"; an id no longer listed is dropped.
void InputQuery_SetResult(int32_t id, int32_t value, const char* text);
void InputQuery_SetLoginResult(int32_t id, const std::string& user, const std::string& password);
