// What the remote-debugger link gathers for the IDE between its requests:
// messages from all over the runner, console text, and the text of the last
// error shown while the IDE was connected.
#pragma once

#include <cstdint>

struct DebugMessage {
    uint16_t kind;
    char* text;
};

// 64 records at first, doubled when full, at most 4096; further messages
// are dropped and set the overflow byte.
struct DebugMessageList {
    DebugMessage* records;
    int32_t count;
    int32_t capacity;
    uint8_t overflow;
};

// Kinds of message: text the game showed, the game's course (rooms,
// restarts, saves and loads), graphics resources.
constexpr int32_t kDebugMessageText = 1;
constexpr int32_t kDebugMessageGame = 2;
constexpr int32_t kDebugMessageGraphics = 4;

constexpr int32_t kDebugMessageLimit = 4096;
constexpr int32_t kDebugMessageTextSize = 512;
// The output block's size; text past its first 32766 characters is not kept.
constexpr int32_t kDebugOutputSize = 32768;

// A formatted message (512 bytes at most); callers check Debug_IsConnected first.
void Debug_AddMessage(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
const DebugMessageList& Debug_Messages();
// Empties the list and clears its overflow byte.
void Debug_ClearMessages();
// While the IDE is connected, to a game of the second format whose header's
// debug byte is 0: the condition of the runner's own messages.
bool Debug_GameMessagesOn();

void Debug_AppendOutput(const char* text);
// The text gathered since it was last emptied (empty when none).
const char* Debug_OutputText();
void Debug_ClearOutputText();
int32_t Debug_OutputLength();
// The output block's bytes once it is made, else 0.
int32_t Debug_OutputBlockSize();

// The text of the last error shown to the IDE, kept until it is cleared;
// null when there is none.
void Debug_SetLastError(const char* text);
const char* Debug_LastError();
void Debug_ClearLastError();

// Frees what the link gathered.
void Debug_FreeCapture();
