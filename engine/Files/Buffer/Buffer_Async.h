// Asynchronous buffer saves and loads: single ones, or groups collected
// between buffer_async_group_begin and buffer_async_group_end. A request
// does its file work while the request list is walked on the main thread,
// and scripts get its result as asynchronous event 72.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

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
