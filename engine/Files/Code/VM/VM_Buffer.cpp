// Prepared code buffers: the per-instruction handler array and the index
// map, shared by every buffer over the same bytes, built after the bytes
// have passed the checker.
#include "Files/Code/VM/VM.h"

#include <cstring>

#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_FastOps.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_StackMap.h"
#include "Lumbrix/GameData.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

uint32_t g_VMCodeEpoch = 1;

namespace {

// Buffers are matched by the address of their bytes, not by content. The mask keeps the hash
// within 31 bits.
struct CodePointerKey {
    static uint32_t Hash(uint8_t* key) { return (uint32_t(reinterpret_cast<uintptr_t>(key)) + 1u) & 0x7FFFFFFFu; }
    static bool Equal(uint8_t* a, uint8_t* b) { return a == b; }
};

using PreparedMap = CHashMap<uint8_t*, VMBuffer*, CodePointerKey>;
PreparedMap* g_Prepared = nullptr;

bool HasScriptCall(const uint8_t* ops, int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        if (ops[n] == FASTOP_CALL_SCRIPT)
            return true;
    }
    return false;
}

PreparedMap* Prepared()
{
    if (!g_Prepared)
        g_Prepared = new PreparedMap(8);
    return g_Prepared;
}

// True only for the buffer that the map holds for these bytes. One that merely shares its tables
// gets false, and this decides who frees them.
bool IsRegistered(const VMBuffer* buffer)
{
    if (!g_Prepared)
        return false;
    auto* entry = g_Prepared->Find(buffer->code);
    return entry && entry->value == buffer;
}

// Needs the whole index map: a branch may go forward.
void FillBranchTargets(VMBuffer* buffer, int32_t count)
{
    buffer->branchTargets = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(count) + 1), true));
    int32_t n = 0;
    for (int32_t at = 0; at < buffer->size; ++n) {
        const uint32_t word = VM_Load<uint32_t>(buffer->code + at);
        const uint32_t opcode = VM_Opcode(word);
        if (opcode == OP_B || opcode == OP_BT || opcode == OP_BF) {
            const int64_t target = int64_t(at) + VM_BranchBytes(word);
            // Turns a byte target into an instruction number through its word index: a branch of
            // 12 bytes at offset 8 looks up indexMap[5]. A target equal to the size is allowed and
            // gives the end's number; one outside the code gives 0.
            buffer->branchTargets[n] = target >= 0 && target <= buffer->size ? buffer->indexMap[target / 4] : 0;
        }
        at += VM_InstructionLength(word);
    }
}

// Walks the code twice, first to count the instructions for the allocations and then to fill the
// tables. Both walks step by instruction length, so the layout check must have passed before.
void BuildTables(VMBuffer* buffer)
{
    int32_t count = 0;
    for (int32_t at = 0; at < buffer->size; ++count)
        at += VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at));
    buffer->handlers = static_cast<VMHandler*>(LX_ALLOC(sizeof(VMHandler) * (uint64_t(count) + 1), true));
    buffer->fastOps = static_cast<uint8_t*>(LX_ALLOC(uint64_t(count) + 1, true));
    buffer->formHints = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(count) + 1), true));
    const int32_t words = buffer->size / 4;
    buffer->indexMap = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(words) + 1), false));
    buffer->handlerDepth = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(words) + 1), false));
    // The -1 stays on words inside an instruction. An 8-byte instruction followed by a 4-byte one
    // gives the map 0, -1, 1 and then 2 for the end.
    for (int32_t i = 0; i <= words; ++i) {
        buffer->indexMap[i] = -1;
        buffer->handlerDepth[i] = -1;
    }
    int32_t n = 0;
    for (int32_t at = 0; at < buffer->size; ++n) {
        const uint32_t word = VM_Load<uint32_t>(buffer->code + at);
        buffer->indexMap[at / 4] = n;
        const uint8_t* operand = buffer->code + at + 4;
        VMHandler fast = VM_FastForm(word, operand);
        // A specialized form wins where one exists; otherwise the general handler of the
        // instruction's slot is used.
        buffer->handlers[n] = fast ? fast : g_VMSlotHandlers[VM_Slot(word)];
        buffer->fastOps[n] = VM_FastOpOf(word, operand);
        at += VM_InstructionLength(word);
    }
    // The code's end has a number too, the one past the last instruction,
    // where no form runs: the fast loop stops there without comparing places.
    buffer->indexMap[words] = count;
    buffer->stackMap = VMStackMap_Create(count);
    FillBranchTargets(buffer, count);
    VM_FastJoin(buffer, buffer->fastOps);
    // The scan runs on the codes as the join left them, and the cache is allocated only if a
    // script call is among them.
    if (HasScriptCall(buffer->fastOps, count))
        buffer->callCache = static_cast<VMCallCache*>(LX_ALLOC(sizeof(VMCallCache) * uint64_t(count), true));
}

// The mark is lasting: each later Prepare of this buffer returns false at once, so the error is
// printed only once for it.
bool Refuse(VMBuffer* buffer, const VMCheckFault& fault)
{
    buffer->invalid = true;
    VM_CodeChanged();
    Error_Print("Malformed bytecode at offset %d: %s", fault.pc, fault.reason);
    return false;
}

}  // namespace

VMBuffer::VMBuffer(uint8_t* bytes, int32_t byteCount, int32_t locals, int32_t arguments, int32_t entryOffset)
    : size(byteCount), localsCount(locals), argumentWord(arguments), code(bytes), entry(entryOffset)
{
    VM_CodeChanged();
}

VMBuffer::~VMBuffer()
{
    VM_CodeChanged();
    // The tables belong to the registered buffer alone. The others over the same bytes hold plain
    // copies of its pointers, which are no longer valid after this.
    if (IsRegistered(this)) {
        MemoryManager_Free(handlers);
        MemoryManager_Free(fastOps);
        MemoryManager_Free(formHints);
        MemoryManager_Free(branchTargets);
        MemoryManager_Free(indexMap);
        MemoryManager_Free(handlerDepth);
        MemoryManager_Free(callCache);
        VMStackMap_Free(stackMap);
        g_Prepared->Remove(code);
    }
    // Bytes that lie inside the loaded game data are not freed, even when the buffer is marked as
    // their owner.
    if (ownsCode && !GameData_Contains(code, 1))
        MemoryManager_Free(code);
}

// Readies a buffer for running, on first use; later calls return the known outcome. The first
// buffer over some bytes builds the tables and becomes their owner, and the next ones borrow them.
bool VMBuffer_Prepare(VMBuffer* buffer)
{
    if (buffer->invalid)
        return false;
    if (buffer->handlers)
        return true;
    VMCheckFault fault{};
    PreparedMap* map = Prepared();
    if (auto* shared = map->Find(buffer->code)) {
        VMBuffer* owner = shared->value;
        // The tables reach as far as the bytes they were made for.
        if (owner->size != buffer->size)
            return Refuse(buffer, {0, "body shared with another length"});
        buffer->handlers = owner->handlers;
        buffer->fastOps = owner->fastOps;
        buffer->formHints = owner->formHints;
        buffer->branchTargets = owner->branchTargets;
        buffer->indexMap = owner->indexMap;
        buffer->handlerDepth = owner->handlerDepth;
        buffer->callCache = owner->callCache;
        buffer->stackMap = owner->stackMap;
    } else {
        // This must precede BuildTables, which relies on sound instruction lengths to walk the
        // code.
        if (!VMCheck_Layout(buffer, &fault))
            return Refuse(buffer, fault);
        // Registering comes before the body check, so the destructor also frees the tables of a
        // buffer that is refused below.
        map->Insert(buffer->code, buffer);
        BuildTables(buffer);
    }
    // The tables stay with the registered buffer; a refused one never runs.
    if (!VMCheck_Body(buffer, &fault))
        return Refuse(buffer, fault);
    return true;
}

// Drops only the map, not the buffers in it. A later Prepare starts a new one.
void VM_FreePrepared()
{
    delete g_Prepared;
    g_Prepared = nullptr;
}
