/*
 * Turns code indexes into runnable code objects and runs them. A code object binds to a compiled
 * row when its index has one and otherwise decodes the CODE entry of that index, so
 * Code_SetEntries and the game link must be in place before objects are made. Each object joins
 * one global list, and the creation-code table owns those it makes until Code_FreeTable.
 * Code_Execute then chooses between interpreter, compiled function and stored constant by the
 * object's kind and binding.
 */
#include "Files/Code/Code.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

bool g_CodeExecutionEnabled = true;
CCode* g_pFirstCode = nullptr;
int32_t g_CodeObjectCount = 0;
GameLinkRecord* g_pGameLink = nullptr;

namespace {

struct CreationCodeTable {
    CCode** entries;
    int32_t count;
    int32_t capacity;
};

CreationCodeTable g_CreationCode;

const uint8_t* g_CodeEntryOffsets = nullptr;
int32_t g_CodeEntryCount = 0;

uint32_t EntryOffset(int32_t index)
{
    return GameData_ReadU32(g_CodeEntryOffsets + 4 * uint64_t(index));
}

uint32_t EntryHeaderSize()
{
    // 20 bytes reach through the script-call word at byte 16; 8 cover just the name and length
    // words.
    return g_GameHeader.newCodeFormat ? 20 : 8;
}

// Where an entry's bytecode starts: the new layout holds an offset counted
// from its byte 12 there, the old layout's bytecode follows its byte 8.
uint64_t EntryStart(uint32_t entryOffset, const uint8_t* entry)
{
    if (!g_GameHeader.newCodeFormat)
        return uint64_t(entryOffset) + 8;
    // The offset is signed, so a body may lie before its header: an entry at 1000 holding -200
    // starts at 812. A sum below zero wraps to a huge value, which LoadBytecode rejects.
    return uint64_t(int64_t(entryOffset) + 12 + GameData_ReadS32(entry + 12));
}

// A code entry's bytecode: the new layout holds the locals count and the
// argument word at bytes 8 and 10, and the script-call word at 16; the old
// layout's locals count is read from the bytecode, so that its locals live
// in stack slots as the new layout's do.
void LoadBytecode(CCode* code, int32_t index)
{
    const uint32_t entryOffset = EntryOffset(index);
    const bool newLayout = g_GameHeader.newCodeFormat;
    const uint8_t* entry = GameData_At(entryOffset, EntryHeaderSize(), "code entry");
    const int32_t length = GameData_ReadS32(entry + 4);
    if (length < 0)
        GameData_Fail("code entry %d: negative length %d", index, length);
    const uint64_t start = EntryStart(entryOffset, entry);
    int32_t locals = 0;
    int32_t argumentWord = 0;
    if (newLayout) {
        locals = int32_t(entry[8] | (entry[9] << 8));
        argumentWord = int32_t(entry[10] | (entry[11] << 8));
        code->scriptCall = GameData_ReadS32(entry + 16);
    }
    // Tested before the narrowing below, which would otherwise turn a start past 32 bits into a
    // plausible offset.
    if (start > 0xFFFFFFFFu)
        GameData_Fail("code entry %d: bytecode outside the file", index);
    uint8_t* bytes = GameData_At(uint32_t(start), uint64_t(length), "bytecode");
    if (!newLayout)
        locals = VM_LocalsUsed(bytes, length);
    code->bytecode = new VMBuffer(bytes, length, locals, argumentWord);
    code->name = GameData_String(GameData_ReadU32(entry), "code name");
    code->sourceText = nullptr;
    code->localsCount = locals;
    // The word's low 13 bits are the count and its top 3 are flags: 0x2002 gives 2 arguments and
    // flag 1. The flags are or-ed in to keep the constructor bit set earlier.
    code->argumentCount = argumentWord & 0x1FFF;
    code->codeFlags |= uint32_t(argumentWord >> 13) & 7;
}

struct EntryBody {
    uint64_t start;
    int32_t length;
    int32_t index;
};

// The bodies of the entries whose header lies inside the file; the others
// fail the load when a code object is made of them.
std::vector<EntryBody> EntryBodies()
{
    std::vector<EntryBody> bodies;
    bodies.reserve(size_t(g_CodeEntryCount));
    for (int32_t i = 0; i < g_CodeEntryCount; ++i) {
        const uint32_t entryOffset = EntryOffset(i);
        const uint8_t* entry = g_pWadData + entryOffset;
        // Summed in 64 bits, so an offset near the 32-bit limit cannot wrap and pass.
        if (uint64_t(entryOffset) + EntryHeaderSize() > g_WadSize)
            continue;
        bodies.push_back(EntryBody{EntryStart(entryOffset, entry), GameData_ReadS32(entry + 4), i});
    }
    return bodies;
}

bool StartsWith(const char* text, const char* prefix)
{
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

int32_t Code_CompiledCount()
{
    return g_pGameLink ? g_pGameLink->codeCount : 0;
}

void Code_SetEntries(const uint8_t* offsets, int32_t count)
{
    g_CodeEntryOffsets = offsets;
    g_CodeEntryCount = count;
}

void Code_CheckEntries()
{
    // Entries over one body share its prepared tables, which reach as far
    // as its length.
    std::vector<EntryBody> bodies = EntryBodies();
    // Sorting puts entries with equal starts side by side, so comparing neighbours finds any
    // mismatch. The tie on index makes the message name the lower entry first.
    std::sort(bodies.begin(), bodies.end(), [](const EntryBody& a, const EntryBody& b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    });
    for (size_t i = 1; i < bodies.size(); ++i) {
        const EntryBody& a = bodies[i - 1];
        const EntryBody& b = bodies[i];
        if (a.start == b.start && a.length != b.length)
            GameData_Fail("code entries %d and %d start at one byte with different lengths (%d and %d)", a.index,
                          b.index, a.length, b.length);
    }
}

int32_t Code_EntryCount()
{
    return g_CodeEntryCount;
}

int32_t Code_Count()
{
    return Code_CompiledCount() > g_CodeEntryCount ? Code_CompiledCount() : g_CodeEntryCount;
}

CCode::CCode(int32_t codeIndex, int32_t makerKind)
{
    // The top bit is the constructor mark, not part of the index: 0x80000005 gives index 5 with
    // the flag set.
    index = codeIndex & 0x7FFFFFFF;
    // Makers count kinds from 0, CodeKind from 1: maker kind 2 becomes CODE_KIND_CONSTANT.
    kind = makerKind + 1;
    codeFlags = uint32_t(codeIndex) & CODE_INDEX_CONSTRUCTOR;
    RValue_SetUnset(&value);
    if (index < Code_CompiledCount()) {
        compiled = &g_pGameLink->code[index];
        name = compiled->name;
        // Code_Execute reads this to pick the signature it calls the row with: script functions
        // take a result and arguments, events take neither.
        scriptCall = StartsWith(name, "lxl_Script") || StartsWith(name, "lxl_GlobalScript") ? 1 : 0;
    } else if (index < g_CodeEntryCount) {
        LoadBytecode(this, index);
    }
    if (index >= 0) {
        next = g_pFirstCode;
        if (next)
            next->prev = this;
        g_pFirstCode = this;
        ++g_CodeObjectCount;
    }
}

// The static struct is not freed here: it is a collected object that Method_NewStaticStruct made a
// root.
CCode::~CCode()
{
    RValue_Free(&value);
    delete bytecode;
    bytecode = nullptr;
    delete lineTable;
    lineTable = nullptr;
    if (unlinked || index < 0)
        return;
    (prev ? prev->next : g_pFirstCode) = next;
    if (next)
        next->prev = prev;
    --g_CodeObjectCount;
}

VXObjectBase* CCode::GetStaticStruct()
{
    if (!staticStruct)
        staticStruct = Method_NewStaticStruct();
    return staticStruct;
}

// Returns true on every path, so the return value does not tell whether anything ran. With
// execution off, no body, or a compiled event, result is left untouched.
bool Code_Execute(VXObjectBase* self, VXObjectBase* other, CCode* code, RValue* result)
{
    if (!g_CodeExecutionEnabled)
        return true;
    // Cleared so that an error left by an earlier run is not taken for this one's.
    g_ErrorPending = false;
    if (code->kind == CODE_KIND_ORDINARY || code->kind == CODE_KIND_SECOND) {
        if (!code->compiled) {
            if (code->bytecode && code->bytecode->size > 0) {
                ProfilerScope section(PROFILE_CODE, code->index);
                // Bytecode sees the arguments of the script now running, whereas a compiled script
                // is called below with none.
                const ScriptArguments arguments = Script_Arguments();
                VM_Exec(code, self, other, result, nullptr, arguments.count, arguments.values);
            }
            return true;
        }
        if (code->scriptCall)
            LinkCode_Script(code->compiled)(self, other, *result, 0, nullptr);
        else
            LinkCode_Event(code->compiled)(self, other);
    } else if (code->kind == CODE_KIND_CONSTANT) {
        RValue_Assign(result, &code->value);
    }
    return true;
}

bool Code_ExecuteAndReport(VXObjectBase* self, VXObjectBase* other, CCode* code, RValue* result)
{
    return Code_Execute(self, other, code, result);
}

int32_t Code_AddToTable(int32_t codeIndex, int32_t makerKind)
{
    CreationCodeTable& table = g_CreationCode;
    if (table.count == table.capacity) {
        // Grows by half, rounded up: 10 becomes 15. An empty table starts at Code_Count(), and if
        // that is 0 too, the next test still makes room for one.
        int32_t capacity = (table.capacity * 3 + 1) / 2;
        if (capacity == 0)
            capacity = Code_Count();
        if (capacity <= table.count)
            capacity = table.count + 1;
        // Kept apart from table.entries until it succeeds, so a failed growth leaves the table
        // usable.
        auto* grown = static_cast<CCode**>(LX_REALLOC(table.entries, sizeof(CCode*) * uint64_t(capacity)));
        if (!grown)
            return -1;
        table.entries = grown;
        table.capacity = capacity;
    }
    // A null still takes a position, so Code_Get gives null for it as for a position out of range.
    // The -1 must be caught here, since the constructor would mask it to 0x7FFFFFFF.
    CCode* code = codeIndex == -1 || Code_Count() == 0 ? nullptr : new CCode(codeIndex, makerKind);
    table.entries[table.count] = code;
    return table.count++;
}

CCode* Code_Get(int32_t position)
{
    if (position < 0 || position >= g_CreationCode.count)
        return nullptr;
    return g_CreationCode.entries[position];
}

void Code_FreeTable()
{
    for (int32_t i = 0; i < g_CreationCode.count; ++i)
        delete g_CreationCode.entries[i];
    MemoryManager_Free(g_CreationCode.entries);
    // Zeroing the pointer and counts lets the table be filled again and makes a second free
    // harmless.
    g_CreationCode = {};
}

VXObjectBase* Method_NewStaticStruct()
{
    RValue holder;
    RValue_NewStruct(&holder);
    VXObjectBase* object = holder.obj;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "[[Method]]";
    object->getOwnProperty = JS_GetOwnPropertyDefault;
    VXObjectBase* toString = Function_CreateNative(Struct_DefaultToString, 0, false);
    object->AddObject("toString", toString, FLAG_CONFIGURABLE | FLAG_WRITABLE);
    // As a root the struct stays alive without a counted reference, which matters because just a
    // plain pointer is returned.
    GC_AddRoot(object);
    return object;
}
