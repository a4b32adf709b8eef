/*
 * Gathers formatted messages, console output and the last error as private copies, so callers keep
 * their own buffers. Storage is allocated on first use. Clearing the messages or the output keeps
 * the record array and the output block for reuse, while Debug_FreeCapture releases everything and
 * resets the state so that gathering can start again. The pointers handed out lead into this
 * storage and must not outlive it.
 */
#include "Files/Debug/Debug_Capture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Debug/Debug_NetworkInterface.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kFirstMessageCapacity = 64;
// At most 32766 characters are kept, so the terminator always fits inside the block.
constexpr int32_t kOutputLimit = kDebugOutputSize - 2;

DebugMessageList g_Messages = {};
char* g_Output = nullptr;
int32_t g_OutputLength = 0;
char* g_LastError = nullptr;

char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Room for one more record; false when the list is at its limit.
bool MakeRoom()
{
    if (g_Messages.count < g_Messages.capacity)
        return true;
    if (g_Messages.capacity >= kDebugMessageLimit)
        return false;
    // Six doublings take 64 exactly to the limit of 4096.
    const int32_t capacity = g_Messages.capacity ? g_Messages.capacity * 2 : kFirstMessageCapacity;
    g_Messages.records = static_cast<DebugMessage*>(LX_REALLOC(g_Messages.records, sizeof(DebugMessage) * capacity));
    g_Messages.capacity = capacity;
    return true;
}

}  // namespace

void Debug_AddMessage(int32_t kind, const char* format, ...)
{
    if (!MakeRoom()) {
        g_Messages.overflow = 1;
        return;
    }
    char text[kDebugMessageTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text is already cut to 511 characters here; the record owns its copy until the list is
    // cleared.
    g_Messages.records[g_Messages.count++] = {uint16_t(kind), CopyText(text, strlen(text))};
}

const DebugMessageList& Debug_Messages()
{
    return g_Messages;
}

void Debug_ClearMessages()
{
    for (int32_t i = 0; i < g_Messages.count; ++i)
        MemoryManager_Free(g_Messages.records[i].text);
    g_Messages.count = 0;
    g_Messages.overflow = 0;
}

bool Debug_GameMessagesOn()
{
    return Debug_IsConnected() && g_GameVersion2 && g_GameHeader.debug == 0;
}

void Debug_AppendOutput(const char* text)
{
    if (!g_Output)
        g_Output = static_cast<char*>(LX_ALLOC(kDebugOutputSize, true));
    // Once the block is full the room is 0, so strnlen gives 0 and nothing more is added.
    const size_t room = size_t(kOutputLimit - g_OutputLength);
    const size_t length = strnlen(text, room);
    memcpy(g_Output + g_OutputLength, text, length);
    g_OutputLength += int32_t(length);
    g_Output[g_OutputLength] = '\0';
}

const char* Debug_OutputText()
{
    return g_Output ? g_Output : "";
}

void Debug_ClearOutputText()
{
    g_OutputLength = 0;
    if (g_Output)
        g_Output[0] = '\0';
}

int32_t Debug_OutputLength()
{
    return g_OutputLength;
}

int32_t Debug_OutputBlockSize()
{
    return g_Output ? kDebugOutputSize : 0;
}

void Debug_SetLastError(const char* text)
{
    // Pointers from earlier Debug_LastError calls end here.
    MemoryManager_Free(g_LastError);
    g_LastError = CopyText(text, strlen(text));
}

const char* Debug_LastError()
{
    return g_LastError;
}

void Debug_ClearLastError()
{
    MemoryManager_Free(g_LastError);
    g_LastError = nullptr;
}

void Debug_FreeCapture()
{
    // The texts go first, as they are reached only through the records.
    Debug_ClearMessages();
    MemoryManager_Free(g_Messages.records);
    g_Messages = {};
    MemoryManager_Free(g_Output);
    g_Output = nullptr;
    g_OutputLength = 0;
    Debug_ClearLastError();
}
