// The buffer table: scripts and engine code name buffers by handle, the index
// of a slot in one global table. Freed slots are reused first; each slot
// counts how often it has been emptied (its generation), so work that ends
// later can tell its buffer from a new one in the same slot.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class IBuffer;

// Start-up: makes "g_pBufferMutex" and "Buffer_Alloc".
void Buffer_CreateMutexes();
// Under "Buffer_Alloc": the first empty slot, marked reserved; the table grows
// (32, then doubling) when there is none. -1 when it cannot grow.
int32_t Buffer_AllocSlot();
// Types 0, 1, 2 and 4 make a standard buffer, 3 a fast one; another type is
// reported and gives -1.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fast buffer copies the bytes (the caller keeps the block); the other
// types use the block in place, freeing it later when owns is set.
int32_t Buffer_CreateFromMemory(uint8_t* bytes, int32_t size, bool owns, int32_t type, int32_t alignment);
// A fixed buffer of alignment 1 over the size bytes at offset in the block,
// which it owns from then on. The block holds a byte beyond them.
int32_t Buffer_CreateWithinBlock(uint8_t* block, int32_t offset, int32_t size);
// A new standard buffer with the whole file of that script name: its handle,
// or -1 (after the message when the file cannot be read).
int32_t Buffer_CreateFromFile(const char* name);
// A new standard buffer with the bytes the base64 text decodes to; -1 when
// it does not decode.
int32_t Buffer_CreateFromBase64(const char* text);
// A buffer of the type and alignment of another over a new block (null
// gives -1), which the new buffer owns unless it is a fast one: the block is
// then freed.
int32_t Buffer_CreateLike(const IBuffer* like, uint8_t* block, int32_t size);
// A new buffer with a copy of the bytes; -1 past the largest buffer size.
int32_t Buffer_CreateFromBytes(const uint8_t* bytes, int64_t size, int32_t type, int32_t alignment);
// Puts a new buffer into a free slot: its handle, or -1 (the buffer deleted).
int32_t Buffer_Adopt(IBuffer* buffer);
// The buffer in a slot, or null (outside the table, empty or reserved).
IBuffer* Buffer_Get(int32_t handle);
// Deletes the buffer without looking at its reference count; the slot's generation moves on.
void Buffer_Free(int32_t handle);
// The engine's own free of a buffer it handed to script code (an event's
// buffer): at once when nothing holds it, else by the last holder's release.
void Buffer_FreeWhenReleased(int32_t handle);
// One holder lets go: the reference count falls, and a buffer whose free
// waited for its holders goes with the last. False when the count fell below 0.
bool Buffer_Release(int32_t handle);
// One holder lets go, the buffer kept even when its free waited for the last
// holder: the caller passes that free on (to the event that names the
// buffer, which frees it once it has run). False when the count fell below 0.
bool Buffer_ReleaseKeeping(int32_t handle);
void Buffer_FreeAll();
int32_t Buffer_WriteArrayByHandle(int32_t handle, const uint8_t* bytes, int32_t count);
int32_t Buffer_WriteByHandle(int32_t handle, int32_t dataType, const RValue* value);
// Live buffers; lastHandle is the highest live one (-1 when none).
int32_t Buffer_Count(int32_t* lastHandle, int32_t* capacity);

// The slot's generation (0 outside the table); a buffer keeps its slot's
// generation for its whole life.
uint32_t Buffer_Generation(int32_t handle);
// The buffer only while the slot still holds the one of that generation.
IBuffer* Buffer_GetIfGeneration(int32_t handle, uint32_t generation);
