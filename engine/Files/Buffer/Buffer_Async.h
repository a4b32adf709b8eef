// Asynchronous buffer saves and loads: single ones, or groups collected
// between buffer_async_group_begin and buffer_async_group_end. A request
// does its file work while the request list is walked on the main thread,
// and scripts get its result as asynchronous event 72.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

class IBuffer;

// One file of a request.
struct BufferAsyncEntry {
    BufferAsyncEntry* next;
    // Loads: the buffer and its generation when the load was asked for; -1 once given back.
    int32_t handle;
    uint32_t generation;
    char* fileName;
    // Saves: a copy of the bytes taken when the save was asked for.
    uint8_t* data;
    int32_t size;
    int32_t offset;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, BufferAsyncEntry* list, const char* groupName, bool fromGroup);
    // Gives back the reference counts of loads whose event never ran.
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    BufferAsyncEntry* entries;
    char* name;
    bool isSave;
    // 1 until a file of the request fails.
    int32_t result = 1;
    int32_t error = 0;
    bool group;
};

constexpr int32_t ASYNC_EVENT_SAVE_LOAD = 72;

// Forgets the open group and its entries (reference counts given back) and resets the options.
void BufferAsync_Reset();

// False after the message while the open group holds loads (or saves): a
// group is all saves or all loads.
bool BufferAsync_MaySave();
bool BufferAsync_MayLoad();
// Takes a copy of the buffer's bytes from offset on (size < 0: to the end),
// kept inside the buffer. Outside a group the request is made at once: its
// id; inside one the entry waits for the group's end: -1.
int32_t BufferAsync_Save(const IBuffer* buffer, const char* fileName, int32_t offset, int32_t size);
// Loads into the live buffer of the handle, which counts a reference until
// the request's event has run; the id as for saves.
int32_t BufferAsync_Load(int32_t handle, const char* fileName, int32_t offset, int32_t size);
// Opens a group; reported when one is open or the name holds white space or a slash.
void BufferAsync_GroupBegin(const char* name);
// Closes the group and makes its request: its id, or -1 after the message.
int32_t BufferAsync_GroupEnd();

// What a group option's value is; nothing in this runner reads them.
enum BufferAsyncOption {
    BUFFER_ASYNC_OPTION_TEXT,  // "subtitle", "slottitle"
    BUFFER_ASYNC_OPTION_FLAG,  // "showdialog"
    BUFFER_ASYNC_OPTION_LOCATION,  // "temprloc"
    BUFFER_ASYNC_OPTION_INTEGER,
    BUFFER_ASYNC_OPTION_UNKNOWN,
};
BufferAsyncOption BufferAsync_OptionKind(const char* option);
void BufferAsync_SetTextOption(const char* option, const char* text);
void BufferAsync_SetShowDialog(bool show);
void BufferAsync_SetIntegerOption(const char* option, int32_t value);
// Lets script code write below the folder when it lies in the save area or
// the temporary folder; any other is refused with a message.
void BufferAsync_AllowTemporaryLocation(const char* text);
