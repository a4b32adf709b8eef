// What the interpreter tells error reports and listings about running code:
// program counters to source lines, the bytecode listing, and the call stack.
#pragma once

#include <cstdint>

class RefDynamicArrayOfRValue;
class VMBuffer;
class tagIConsole;

// A line-table pair: a program counter and a character offset into the source.
struct LineEntry {
    int32_t pc;
    int32_t offset;
};

struct SourceLine {
    int32_t offset;  // character offset where the line's record starts
    int32_t line;
    const char* file;  // the file named by the last "#line" directive, or null
    int32_t byteOffset;  // the same position in bytes
};

struct SourceLines {
    int32_t count;
    int32_t length;
    SourceLine* records;
};

// The records of a source text, built once and kept in the line cache.
const SourceLines* SourceLines_Build(const char* source);
void SourceLines_FreeCache();

// The last pair at or before pc; null without a table or before the first pair.
const LineEntry* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t pc);
// -1 for a null entry or an offset no record holds; file receives a copy
// of the "#line" file name when asked and known (free with MemoryManager_Free).
int32_t DebugInfo_GetLineNumber(const LineEntry* entry, const char* source, char** file);
// The text of the line holding the entry's offset (at most 255 bytes, in a
// buffer reused by the next call), or "<unknown source line>".
const char* DebugInfo_GetSourceLineText(const LineEntry* entry, const char* source);

void VM_ListCode(const char* name, const VMBuffer* buffer, tagIConsole* console);
int32_t VM_ListInstruction(const char* name, const uint8_t* code, int32_t offset, tagIConsole* console);

// A new array of at most max call-stack records, innermost first: the name,
// with ":" and the line counted from 1 when the record has one; then the real 0.
RefDynamicArrayOfRValue* DebugInfo_GetCallStack(int32_t max);
