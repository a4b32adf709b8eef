// Constants, duplication and discarding, branches and returns.
#include <algorithm>
#include <cstring>

#include "Files/Code/JS/Exception.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_FastOps.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The string table as VM_SetStringTable installed it: g_StringCount offsets of 4 bytes each,
// counted from g_StringFileBase. Both pointers are borrowed and never freed here, so the memory
// must stay valid while the table is in use.
const uint8_t* g_StringFileBase = nullptr;
const uint8_t* g_StringOffsets = nullptr;
int32_t g_StringCount = 0;

int32_t g_ReturnCount = 0;

// Counts a branch; every 4096th drains the window messages.
void CountBranch()
{
    if ((g_VMBranchCount & 0xFFF) == 0xFFF)
        g_RuntimeServices.processMessages();
    ++g_VMBranchCount;
}

uint8_t* Branch(uint32_t word, uint8_t* sp, VMState* state)
{
    // The distance counts from the start of the branch instruction itself, which currentPc still
    // names, not from the one after it.
    VM_Jump(state, state->currentPc + VM_BranchBytes(word));
    return sp;
}

}  // namespace

int32_t g_VMBranchCount = 0;

namespace {

char* const* g_SnippetStrings = nullptr;
int32_t g_SnippetStringCount = 0;

// Unlike the table's strings, these are not kept: each push makes a new record that the stack slot
// owns. An index out of range gives null.
RefString* SnippetStringAt(int32_t index)
{
    if (index < 0 || index >= g_SnippetStringCount)
        return nullptr;
    return new RefString(g_SnippetStrings[index]);
}

// The record of each string constant, made when it is first pushed and kept
// while its table is in use: a push takes a reference, not a copy. The
// table's own reference keeps a pushed record from being appended into.
RefString** g_StringRecords = nullptr;

// Gives up only the table's own references, so a record still held on a stack lives on until its
// holder releases it.
void ForgetStringRecords()
{
    for (int32_t i = 0; g_StringRecords && i < g_StringCount; ++i) {
        if (g_StringRecords[i])
            RefString_Release(g_StringRecords[i]);
    }
    MemoryManager_Free(g_StringRecords);
    g_StringRecords = nullptr;
}

RefString* MakeStringRecord(int32_t index)
{
    // An entry is a 4-byte length followed by the text. For index 3 the offset is read at byte 12
    // of the offsets; if it is 100, the length lies at 100 and the text starts at 104. Offset 0
    // means no string.
    const uint32_t offset = VM_Load<uint32_t>(g_StringOffsets + 4 * index);
    if (offset == 0)
        return nullptr;
    const uint8_t* entry = g_StringFileBase + offset;
    const uint32_t length = VM_Load<uint32_t>(entry);
    return RefString::Copy(reinterpret_cast<const char*>(entry + 4), length);
}

}  // namespace

void VM_SetStringTable(const uint8_t* fileBase, const uint8_t* offsets, int32_t count)
{
    // Must come before the new count is stored, since the loop over the old records is bounded by
    // g_StringCount.
    ForgetStringRecords();
    g_StringFileBase = fileBase;
    g_StringOffsets = offsets;
    g_StringCount = count;
    // The slots must start null, because VM_StringAt takes a null slot as a record not made yet.
    if (count > 0)
        g_StringRecords = static_cast<RefString**>(LX_ALLOC(sizeof(RefString*) * uint64_t(count), true));
}

void VM_SetSnippetStrings(char* const* strings, int32_t count)
{
    g_SnippetStrings = strings;
    g_SnippetStringCount = count;
}

int32_t VM_StringCount()
{
    return g_StringCount;
}

// The caller owns one reference to the result and must release it. Null comes back for an index
// out of range or an entry without a string, and such an entry is looked up again each time.
RefString* VM_StringAt(int32_t index)
{
    if (index < 0 || index >= g_StringCount)
        return nullptr;
    if (!g_StringRecords)
        return MakeStringRecord(index);
    RefString*& record = g_StringRecords[index];
    if (!record) {
        record = MakeStringRecord(index);
        if (!record)
            return nullptr;
    }
    // The reference from making the record stays with the table; this one goes to the caller.
    RefString_AddRef(record);
    return record;
}

uint8_t* VM_PopTyped(uint8_t* sp, uint32_t type, RValue* out)
{
    // The stack grows downwards, so the top value lies at sp and taking it off raises sp by its
    // width.
    RValue_FromTypedValue(out, int(type), sp);
    return sp + VM_TypeWidth(type);
}

uint8_t* VM_Discard(uint8_t* sp, uint32_t type)
{
    if (type == VT_VAR)
        RValue_Free(VM_Value(sp));
    else if (type == VT_STRING) {
        if (auto* record = VM_Load<RefString*>(sp))
            RefString_Release(record);
    }
    // Types from 7 up take no room on the stack, so sp stays where it is.
    return sp + (type < 7 ? VM_TypeWidth(type) : 0);
}

uint8_t* VM_Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const uint32_t type = VM_Type1(word);
    if (type == VT_VAR)
        return VM_PushVariable(word, sp, operand, state);
    switch (type) {
    case VT_DOUBLE:
    case VT_LONG:
        sp -= 8;
        memcpy(sp, operand, 8);
        return sp;
    case VT_FLOAT:
    case VT_INT:
    case VT_BOOL:
        sp -= 4;
        memcpy(sp, operand, 4);
        return sp;
    case VT_SHORT:
        sp -= 4;
        // A short travels in the instruction word, not in the operand, and is widened to a 4-byte
        // slot.
        VM_Store<int32_t>(sp, VM_Short(word));
        return sp;
    case VT_STRING:
        sp -= 8;
        VM_Store<RefString*>(sp, VM_StringAt(VM_Load<int32_t>(operand)));
        return sp;
    case VT_DEBUG_STRING:
        sp -= 8;
        VM_Store<RefString*>(sp, SnippetStringAt(VM_Load<int32_t>(operand)));
        return sp;
    default:
        return sp;
    }
}

uint8_t* VM_DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMState*)
{
    sp -= 4;
    VM_Store<int32_t>(sp, VM_Short(word));
    return sp;
}

uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMState*)
{
    const uint32_t type = VM_Type1(word);
    if (type >= 7)
        return sp;
    const int32_t w = VM_TypeWidth(type);
    const uint32_t field = word & 0xFFFF;
    if (field & 0x8000) {
        // Swap mode exchanges the top n values with the m below them. Field 0x9001 gives n = 1 and
        // m = 2, so a, b, c from the top down become b, c, a. The bytes only move, so no reference
        // counts change.
        const int32_t n = int32_t(field & 0x7FF);
        const int32_t m = int32_t((field >> 11) & 0xF);
        if (type != VT_INT && type != VT_VAR) {
            Error_Print("Argument type %d currently unhandled by DoDup swap mode", int(type));
            return sp;
        }
        // Any count: the checker took the stack as exchanged.
        std::rotate(sp, sp + n * w, sp + (n + m) * w);
        return sp;
    }
    // The field holds the count less one: 0 duplicates the top value, 1 the top two, and the
    // copies keep their order.
    const int32_t n = int32_t(field & 0x7FFF) + 1;
    const int32_t bytes = n * w;
    uint8_t* copy = sp - bytes;
    memcpy(copy, sp, size_t(bytes));
    if (type == VT_VAR) {
        for (int32_t i = 0; i < n; ++i) {
            RValue* value = VM_Value(copy + 16 * i);
            // After memcpy the slot has the original's bits but no claim of its own to what they
            // refer to. They are set aside and the slot made undefined, so that RValue_Copy writes
            // to a target that owns nothing.
            const RValue original = *value;
            RValue_SetUndefined(value);
            RValue_Copy(value, &original);
        }
    } else if (type == VT_STRING) {
        for (int32_t i = 0; i < n; ++i) {
            const RefString* record = VM_Load<RefString*>(copy + 8 * i);
            // Each copy gets a record of its own, so both slots can be released independently;
            // null stays null.
            VM_Store<RefString*>(copy + 8 * i, record ? new RefString(record->text) : nullptr);
        }
    }
    return copy;
}

uint8_t* VM_DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    // Words with a top byte of 0xFF are extended instructions, not pops, so they must be sorted
    // out before the type is read.
    if (word >= 0xFF000000u)
        return VM_Extended(word, VM_Short(word), sp, operand, state, true);
    const uint32_t type = VM_Type1(word);
    if (type == VT_VAR && RValue_Kind(VM_Value(sp)) == VALUE_UNSET) {
        Exception_ThrowReferenceError("DoPopNull : Could not find variable");
        return sp + 16;
    }
    return VM_Discard(sp, type);
}

uint8_t* VM_DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    CountBranch();
    return Branch(word, sp, state);
}

uint8_t* VM_DoBt(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    CountBranch();
    const int32_t value = VM_Load<int32_t>(sp);
    // The condition comes off before the choice, so both paths go on with the same stack height.
    sp += 4;
    return value != 0 ? Branch(word, sp, state) : sp;
}

uint8_t* VM_DoBf(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    CountBranch();
    const int32_t value = VM_Load<int32_t>(sp);
    sp += 4;
    return value == 0 ? Branch(word, sp, state) : sp;
}

uint8_t* VM_DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    ++g_ReturnCount;
    const uint32_t type = VM_Type1(word);
    // The value becomes a whole RValue, so that the caller always finds one.
    RValue value;
    // These types carry no value on the stack: nothing is popped and the result is undefined.
    if (type == VT_SHORT || type >= 7)
        RValue_SetUndefined(&value);
    else
        sp = VM_PopTyped(sp, type, &value);
    // Runs after the result is taken off, so the result is not released along with what the frame
    // left behind.
    VM_ReleaseLeftOver(state, sp);
    // The run's outermost frame has no caller frame to pop: the result stays on this stack, the pc
    // goes to the code's end and returned is set.
    if (state->depth <= 0) {
        sp -= 16;
        memcpy(sp, &value, 16);
        VM_Jump(state, state->frame->buffer->size);
        state->returned = true;
        return sp;
    }
    sp = VM_PopFrame(sp, state) - 16;
    // The raw copy hands the value over to the caller's stack, so the local one must not be freed.
    memcpy(sp, &value, 16);
    return sp;
}

// Leaves without a value. The outermost frame pushes nothing and sets ended, not returned; a
// nested one gives its caller undefined.
uint8_t* VM_DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMState* state)
{
    VM_ReleaseLeftOver(state, sp);
    if (state->depth <= 0) {
        VM_Jump(state, state->frame->buffer->size);
        state->ended = true;
        return sp;
    }
    sp = VM_PopFrame(sp, state) - 16;
    RValue_SetUndefined(VM_Value(sp));
    return sp;
}

uint8_t* VM_FastConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMState*)
{
    const int32_t value = VM_Load<int32_t>(sp);
    // The int's 4 bytes and 12 more make the 16 of an RValue, which covers the old slot; hence the
    // int is read first.
    sp -= 12;
    RValue_SetReal(VM_Value(sp), double(value));
    return sp;
}
