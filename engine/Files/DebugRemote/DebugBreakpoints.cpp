// The IDE's breakpoints: an address counts only when it is the start of an
// instruction of a loaded code object, and the words are patched again once
// the table has changed.
#include <algorithm>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/DebugRemote/DebugEvaluate.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Platform/ErrorPrint.h"

namespace {

bool IsInstructionStart(VMBuffer* buffer, uint64_t offset)
{
    if (offset % 4 != 0)
        return false;
    ErrorSuppressScope quiet;
    return VMBuffer_Prepare(buffer) && buffer->indexMap && buffer->indexMap[offset / 4] >= 0;
}

// The instruction word at the address, or null when no loaded code has an instruction there.
uint32_t* FindInstruction(uint64_t address)
{
    for (const CCode* code = g_pFirstCode; code; code = code->next) {
        VMBuffer* buffer = code->bytecode;
        if (!buffer || !buffer->code || buffer->size <= 0)
            continue;
        const auto start = uint64_t(uintptr_t(buffer->code));
        if (address < start || address >= start + uint64_t(buffer->size))
            continue;
        return IsInstructionStart(buffer, address - start)
            ? reinterpret_cast<uint32_t*>(buffer->code + (address - start))
            : nullptr;
    }
    return nullptr;
}

}  // namespace

void Debug_SetBreakpoints(IBuffer* request)
{
    const bool conditions = Debug_InDebugMode();
    const uint32_t count = Debug_ReadCount(request, conditions ? 16 : 12);
    VMBreakpoint_RestoreAll();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = Debug_ReadU64(request);
        const bool set = Debug_ReadU32(request) != 0;
        int32_t length = 0;
        const uint8_t* condition = nullptr;
        if (conditions) {
            const uint32_t wanted = Debug_ReadU32(request);
            length = int32_t(std::min<uint32_t>(wanted, uint32_t(std::max(request->size - request->cursor, 0))));
            condition = request->data + request->cursor;
            request->Seek(BUFFER_SEEK_RELATIVE, length);
        }
        uint32_t* word = FindInstruction(address);
        if (set && word)
            VMBreakpoint_Set(word, length, condition);
        else if (!set)
            VMBreakpoint_Remove(reinterpret_cast<uint32_t*>(uintptr_t(address)));
    }
    VMBreakpoint_ApplyAll();
}
