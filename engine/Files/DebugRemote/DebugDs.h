// The data structures for the IDE: pages of at most 50 entries of each ds
// kind, and the writers with which the IDE replaces one entry.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

// u32 the entry count and u32 the number sent (its signed pattern); the
// number of entries to write from *start on, which a start below 0 turns into 0.
int32_t Debug_WriteRange(IBuffer* buffer, int32_t entries, int32_t* start);

// An index that names no structure writes u32 0xFFFFFFFF.
void Debug_WriteList(IBuffer* buffer, int32_t index, int32_t start);
void Debug_WriteMap(IBuffer* buffer, int32_t index, int32_t start);
void Debug_WritePriority(IBuffer* buffer, int32_t index, int32_t start);
void Debug_WriteQueue(IBuffer* buffer, int32_t index, int32_t start);
void Debug_WriteStack(IBuffer* buffer, int32_t index, int32_t start);
// u32 width, u32 height, u32 columns sent, then each column's cells: one
// column from a start of 0 or more (none past the width), all of a grid of
// at most 400 cells from a start below 0.
void Debug_WriteGrid(IBuffer* buffer, int32_t index, int32_t start);

// True when the entry existed and now holds a copy of the value.
bool Debug_SetGridCell(int32_t index, int32_t column, int32_t row, const RValue* value);
bool Debug_SetListItem(int32_t index, int32_t position, const RValue* value);
bool Debug_SetMapValue(int32_t index, int32_t position, const RValue* value);
bool Debug_SetPriorityValue(int32_t index, int32_t position, const RValue* value);
bool Debug_SetQueueItem(int32_t index, int32_t position, const RValue* value);
// Positions count from the top.
bool Debug_SetStackItem(int32_t index, int32_t position, const RValue* value);

// Command 13: the pages asked for.
void Debug_WriteDsContents(IBuffer* reply, IBuffer* request);
// Command 17: u32 1 when the value was stored, else 0.
void Debug_SetDsValue(IBuffer* reply, IBuffer* request);
