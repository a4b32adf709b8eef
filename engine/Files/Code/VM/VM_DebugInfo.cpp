/*
 * Maps bytecode positions back to source lines, lists instructions as text and copies the call
 * stack into a script array. A pc is first matched to a LineEntry, whose character offset is then
 * searched in a table of line starts built from the source, giving a line number, file name or
 * line text. These tables are cached by the address of the source text, so that text must stay in
 * place and unchanged while its table is in use. The listing is independent of them: it decodes
 * one instruction word at a time and moves on by its length.
 */
#include "Files/Code/VM/VM_DebugInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Platform/TextBuffer.h"

namespace {

// Keys are compared as pointers, not as text, so equal sources at two addresses get two tables.
// The hash drops the low 8 address bits; keys within one 256-byte block collide and are told apart
// by Equal.
struct SourceKey {
    static uint32_t Hash(const char* key)
    {
        return uint32_t((reinterpret_cast<uintptr_t>(key) >> 8) + 1) & 0x7FFFFFFFu;
    }
    static bool Equal(const char* a, const char* b) { return a == b; }
};

using LineCache = CHashMap<const char*, SourceLines*, SourceKey>;
// Created by the first SourceLines_Build and null again after SourceLines_FreeCache.
LineCache* g_LineCache = nullptr;

// A cached text's records and the file names of its directives: each name
// is shared by the run of records after its directive.
void FreeLines(const char**, LineCache::Entry* entry)
{
    SourceLines* lines = entry->value;
    // Remembering one pointer is enough because records sharing a name are adjacent: for A, A, B,
    // B it frees A once, then B once. Records before the first directive have a null file.
    const char* freed = nullptr;
    for (int32_t i = 0; i < lines->count; ++i) {
        const char* file = lines->records[i].file;
        if (file && file != freed)
            MemoryManager_Free(const_cast<char*>(file));
        freed = file;
    }
    MemoryManager_Free(lines->records);
    MemoryManager_Free(lines);
}

// One buffer shared by all calls of DebugInfo_GetSourceLineText: each successful call overwrites
// the text returned before.
char g_LineText[256];

bool VMDebugInfo_IsContinuation(unsigned char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts code points: C3 A9 is
    // two bytes but one character.
    return (c & 0xC0) == 0x80;
}

// Reads one blank-separated word at p into out (a new copy); returns the end.
const char* Word(const char* p, char** out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    // Stops at the line end too, so a missing word yields an empty string instead of taking text
    // from the next line. The caller frees the copy.
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
        ++p;
    *out = static_cast<char*>(LX_ALLOC(uint64_t(p - start) + 1, false));
    memcpy(*out, start, size_t(p - start));
    (*out)[p - start] = '\0';
    return p;
}

// A "#line file N" directive at the start of the line after the newline at p.
bool Directive(const char* lineStart, char** file, int32_t* number)
{
    // lineStart points at the newline, so the directive begins one byte later, and its first word
    // at 7: the newline plus the six characters of "#line ". strncmp stops at the terminator, so a
    // short last line isn't overrun.
    if (!lineStart[0] || strncmp(lineStart + 1, "#line ", 6) != 0)
        return false;
    char* numberText = nullptr;
    const char* p = Word(lineStart + 7, file);
    Word(p, &numberText);
    *number = int32_t(strtol(numberText, nullptr, 10));
    MemoryManager_Free(numberText);
    return true;
}

SourceLines* Build(const char* source)
{
    // A first pass counts the newlines to size the array once: one record per newline, plus one
    // for the first line and one for the end of the text.
    int32_t newlines = 0;
    for (const char* p = source; *p; ++p)
        newlines += *p == '\n';
    auto* lines = static_cast<SourceLines*>(LX_ALLOC(sizeof(SourceLines), true));
    lines->records = static_cast<SourceLine*>(LX_ALLOC(sizeof(SourceLine) * (uint64_t(newlines) + 2), true));
    lines->records[0] = {0, 1, nullptr, 0};
    int32_t count = 1;
    int32_t characters = 0;
    int32_t line = 1;
    const char* file = nullptr;
    for (const char* p = source; *p; ++p) {
        if (VMDebugInfo_IsContinuation(static_cast<unsigned char>(*p)))
            continue;
        if (*p == '\n') {
            ++line;
            char* named = nullptr;
            int32_t number = 0;
            // The directive's own line takes the given number, and counting goes on from there.
            // The name passes to this record and those after it, and FreeLines frees it.
            if (Directive(p, &named, &number)) {
                file = named;
                line = number;
            }
            // A record starts at the newline itself, not after it, so the newline's offset already
            // belongs to the line that follows.
            lines->records[count++] = {characters, line, file, int32_t(p - source)};
        }
        ++characters;
    }
    // The end record closes the last line's range. FindRecord uses its offset as the upper limit
    // but never returns it.
    lines->records[count++] = {characters, line, file, int32_t(strlen(source))};
    lines->count = count;
    lines->length = int32_t(strlen(source));
    return lines;
}

// The record whose range holds the character offset, or null.
const SourceLine* FindRecord(const SourceLines* lines, int32_t offset)
{
    int32_t low = 0;
    // Minus 2 leaves the end record out of the search. An offset equal to the end offset is still
    // accepted and falls in the last line.
    int32_t high = lines->count - 2;
    if (high < 0 || offset < 0 || offset > lines->records[lines->count - 1].offset)
        return nullptr;
    while (low < high) {
        const int32_t middle = (low + high + 1) / 2;
        if (lines->records[middle].offset <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return &lines->records[low];
}

const char* Mnemonic(uint32_t word)
{
    switch (VM_Opcode(word)) {
    case 0x05:
        return "popv";
    case 0x07:
        return "conv";
    case 0x08:
        return "mul";
    case 0x09:
        return "div";
    case 0x0A:
        return "rem";
    case 0x0B:
        return "mod";
    case 0x0C:
        return "add";
    case 0x0D:
        return "sub";
    case 0x0E:
        return "and";
    case 0x0F:
        return "or";
    case 0x10:
        return "xor";
    case 0x11:
        return "neg";
    case 0x12:
        return "not";
    case 0x13:
        return "shl";
    case 0x14:
        return "shr";
    case 0x15:
        return "set";
    case 0x45:
        return "pop";
    case 0x80:
        return "pushv";
    case 0x84:
        return "push.i";
    case 0x86:
        return "dup";
    case 0x99:
    case 0xD9:
        return "call";
    case 0x9C:
        return "ret";
    case 0x9D:
        return "exit";
    case 0x9E:
        return "popz";
    case 0xB6:
        return "b";
    case 0xB7:
        return "bt";
    case 0xB8:
        return "bf";
    case 0xBA:
        return "pushenv";
    case 0xBB:
        return "popenv";
    case 0xC0:
        return "push";
    case 0xC1:
        return "push.l";
    case 0xC2:
        return "push.g";
    case 0xC3:
        return "push.b";
    case 0xFF: {
        static const char* const kExtended[] = {"chkindex",   "pushaf",    "popaf",    "pushac",     "setowner",
                                                "isstaticok", "setstatic", "savearef", "restorearef"};
        // Opcode 0xFF keeps its operation as a negative number in the word's short: -1 is
        // "chkindex", -2 "pushaf", -9 "restorearef". Values outside -1 to -9 print as "break".
        const int32_t n = -VM_Short(word);
        return n >= 1 && n <= 9 ? kExtended[n - 1] : "break";
    }
    default:
        return "unknown";
    }
}

const char* Suffix(uint32_t type)
{
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    // The mask keeps the index within the 16 entries; types without a suffix give an empty string.
    return kSuffixes[type & 0xF];
}

void AppendOperand(TextBuffer* text, uint32_t word, const uint8_t* operand, int32_t offset)
{
    const uint32_t opcode = VM_Opcode(word);
    // The value of push.i sits in the instruction word itself, so there are no operand bytes to
    // read.
    if (opcode == OP_PUSHI) {
        TextBuffer_Append(text, "%d", VM_Short(word));
        return;
    }
    if (word & 0x20000000) {
        // Branch distances are relative to the branch instruction's own start, so adding its
        // offset prints the absolute target, comparable with the offsets in the listing.
        TextBuffer_Append(text, "0x%08x", uint32_t(offset + VM_BranchBytes(word)));
        return;
    }
    if (!VM_HasOperand(word))
        return;
    switch (VM_Type1(word)) {
    case VT_DOUBLE:
        TextBuffer_Append(text, "%f", VM_Load<double>(operand));
        return;
    case VT_FLOAT:
        TextBuffer_Append(text, "%f", double(VM_Load<float>(operand)));
        return;
    case VT_INT: {
        const int32_t n = VM_Load<int32_t>(operand);
        // A call's operand is a function number; one outside the function table is printed as a
        // plain number instead of indexing past the table.
        if (opcode == OP_CALL && n >= 0 && n < g_FunctionCount)
            TextBuffer_Append(text, "%s", g_Functions[n].name);
        else
            TextBuffer_Append(text, "%d", n);
        return;
    }
    case VT_LONG:
        TextBuffer_Append(text, "%lld", static_cast<long long>(VM_Load<int64_t>(operand)));
        return;
    case VT_BOOL:
        TextBuffer_Append(text, "%s", VM_Load<int32_t>(operand) == 1 ? "true" : "false");
        return;
    case VT_VAR: {
        const uint32_t reference = VM_Load<uint32_t>(operand);
        // Without this flag the word's short isn't taken as a scope, and no name can be looked up.
        if (!(reference & REF_SCOPE_IN_WORD)) {
            TextBuffer_Append(text, "$unknown$");
            return;
        }
        // References with REF_INSTANCE_SCOPE have their scope number moved up by 100000 for the
        // lookup, so a short of 5 becomes 100005.
        const int32_t scope = VM_Short(word) + ((reference & REF_INSTANCE_SCOPE) ? 100000 : 0);
        TextBuffer_Append(text, "$%s$", Variable_GetName(scope, int32_t(reference & REF_ID_MASK)));
        return;
    }
    case VT_STRING: {
        RefString* record = VM_StringAt(VM_Load<int32_t>(operand));
        TextBuffer_Append(text, "\"%s\"", record && record->text ? record->text : "");
        // Released only after the text has been appended, since the text belongs to the record.
        if (record)
            RefString_Release(record);
        return;
    }
    case VT_SHORT:
        TextBuffer_Append(text, "%d", VM_Short(word));
        return;
    default:
        return;
    }
}

}  // namespace

// Returns the cached table for this address or builds it on first use. The cache keeps ownership:
// callers must not free the table, nor use it after SourceLines_FreeCache. A null source gives
// null.
const SourceLines* SourceLines_Build(const char* source)
{
    if (!source)
        return nullptr;
    if (!g_LineCache)
        g_LineCache = new LineCache(128, FreeLines);
    if (auto* entry = g_LineCache->Find(source))
        return entry->value;
    SourceLines* lines = Build(source);
    g_LineCache->Insert(source, lines);
    return lines;
}

void SourceLines_FreeCache()
{
    if (g_LineCache)
        g_LineCache->Clear();
    delete g_LineCache;
    // Resetting the pointer lets a later SourceLines_Build start a new cache.
    g_LineCache = nullptr;
}

// Finds the last entry whose pc is not above the given one: with entries at 0, 8 and 20, pc 12
// gives the one at 8. The table must be sorted by pc, because the scan stops at the first larger
// one. The result is null before the first entry and otherwise points into the table's own bytes.
const LineEntry* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t pc)
{
    if (!lineTable || !lineTable->code)
        return nullptr;
    const auto* entries = reinterpret_cast<const LineEntry*>(lineTable->code);
    const int32_t count = lineTable->size / 8;
    const LineEntry* found = nullptr;
    for (int32_t i = 0; i < count && entries[i].pc <= pc; ++i)
        found = &entries[i];
    return found;
}

// Returns the line number, counted from 1 unless a directive set it, or -1 when the entry or
// source is null or the offset lies outside the text.
int32_t DebugInfo_GetLineNumber(const LineEntry* entry, const char* source, char** file)
{
    if (!entry)
        return -1;
    const SourceLines* lines = SourceLines_Build(source);
    const SourceLine* record = lines ? FindRecord(lines, entry->offset) : nullptr;
    if (!record)
        return -1;
    // The output is left untouched when no directive names a file, so the caller should set it to
    // null beforehand.
    if (file && record->file)
        *file = String_Duplicate(record->file);
    return record->line;
}

const char* DebugInfo_GetSourceLineText(const LineEntry* entry, const char* source)
{
    const SourceLines* lines = entry ? SourceLines_Build(source) : nullptr;
    const SourceLine* record = lines ? FindRecord(lines, entry->offset) : nullptr;
    if (!record)
        return "<unknown source line>";
    // Uses the byte offset, as the character offset would fall short after any multi-byte
    // character. Records after the first point at the newline before their line; only one newline
    // is skipped, so a blank line gives empty text.
    const char* start = source + record->byteOffset;
    if (*start == '\n')
        ++start;
    size_t length = 0;
    // Cuts long lines at 255 bytes, leaving room for the terminator.
    while (start[length] && start[length] != '\n' && length < sizeof(g_LineText) - 1)
        ++length;
    memcpy(g_LineText, start, length);
    g_LineText[length] = '\0';
    return g_LineText;
}

// Prints one instruction and returns the offset of the next, so offset must be the start of a
// whole instruction.
int32_t VM_ListInstruction(const char*, const uint8_t* code, int32_t offset, tagIConsole* console)
{
    const uint32_t word = VM_Load<uint32_t>(code + offset);
    const int32_t length = VM_InstructionLength(word);
    TextBuffer text{};
    TextBuffer_Append(&text, "[%08x] %08x : ", uint32_t(reinterpret_cast<uintptr_t>(code + offset)), uint32_t(offset));
    const int32_t hexStart = text.length;
    for (int32_t i = 0; i < length; ++i)
        TextBuffer_Append(&text, "%02x", code[offset + i]);
    // Pads the bytes to 25 columns: 4 bytes make 8 digits and 17 blanks, 12 bytes make 24 digits
    // and one blank.
    while (text.length - hexStart < 25)
        TextBuffer_Append(&text, " ");
    const int32_t mnemonicStart = text.length;
    TextBuffer_Append(&text, "%s", Mnemonic(word));
    int32_t counted = text.length - mnemonicStart;
    const bool branch = (word & 0x20000000) != 0;
    // With the top bit set the word shows one type suffix; otherwise it shows two, as in
    // "conv.i.v".
    const bool single = (word & 0x80000000) != 0;
    if (!branch) {
        TextBuffer_Append(&text, "%s", Suffix(VM_Type1(word)));
        counted += 2;
        if (!single) {
            TextBuffer_Append(&text, "%s", Suffix(VM_Type2(word)));
            counted += 2;
        }
    }
    // The operand starts at column 35 counted from the hex bytes, which leaves 10 for the mnemonic
    // and suffixes: "conv.i.v" counts as 8 and gets 2 blanks.
    for (int32_t width = (mnemonicStart - hexStart) + counted; width < 35; ++width)
        TextBuffer_Append(&text, " ");
    AppendOperand(&text, word, code + offset + 4, offset);
    TextBuffer_Append(&text, "\n");
    // The line goes through "%s" because a string operand may itself contain percent signs.
    console->Output("%s", text.text ? text.text : "");
    TextBuffer_Free(&text);
    return offset + length;
}

void VM_ListCode(const char* name, const VMBuffer* buffer, tagIConsole* console)
{
    for (int32_t offset = 0; offset < buffer->size;)
        offset = VM_ListInstruction(name, buffer->code, offset, console);
}

RefDynamicArrayOfRValue* DebugInfo_GetCallStack(int32_t max)
{
    int32_t count = 0;
    for (const CallStackFrame* frame = g_pCallStackHead; frame; frame = frame->previous)
        ++count;
    // The smaller of the stack depth and max, with a negative max treated as 0: depth 4 and max 2
    // give 2, max -1 gives 0.
    const int32_t n = count < max ? count : (max > 0 ? max : 0);
    RefDynamicArrayOfRValue* array = Array_Create();
    // One item more than the frames, for the closing 0 written at the end; an empty stack still
    // yields an array holding just that 0.
    Array_Resize(array, n + 1);
    int32_t i = 0;
    for (const CallStackFrame* frame = g_pCallStackHead; frame && i < n; frame = frame->previous, ++i) {
        const char* name = frame->name ? frame->name : "";
        RValue* item = Array_GetItemPtr(array, i);
        // A negative line means there is no line to show, so the item is the name alone.
        if (frame->line < 0) {
            RValue_SetString(item, name);
            continue;
        }
        char text[1024];
        snprintf(text, sizeof(text), "%s:%d", name, frame->line + 1);
        RValue_SetString(item, text);
    }
    RValue_SetReal(Array_GetItemPtr(array, n), 0.0);
    return array;
}
