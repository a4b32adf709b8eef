/*
 * Keeps the table of scripts, the game file's own first and those of extension packages behind
 * them, and runs a script by its id. Script_Load fills the table; Script_Prepare then ties each
 * script to a compiled function or a bytecode object and runs the global code; before that,
 * Script_Execute finds nothing to run. Ids come either as plain table indexes or with
 * FUNCTION_ID_SCRIPT_BASE added. The table owns its scripts and name copies, and Script_Free
 * releases them with the global code objects.
 */
#include "Files/Script/Script.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/ErrorRecord.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Both arrays share one index. A slot can lack a script, so lookups test for null.
struct ScriptTable {
    CScript** scripts;
    char** names;
    int32_t count;
    int32_t capacity;
};

ScriptTable g_Scripts;
// The code objects run once by Script_Prepare. They stay allocated until the next Script_Prepare
// or Script_Free.
CCode** g_GlobalCode = nullptr;
int32_t g_GlobalCodeCount = 0;

void FreeGlobalCode()
{
    for (int32_t i = 0; i < g_GlobalCodeCount; ++i)
        delete g_GlobalCode[i];
    MemoryManager_Free(g_GlobalCode);
    g_GlobalCode = nullptr;
    g_GlobalCodeCount = 0;
}

// Each script goes before its name, since an extension script's name member points at the table's
// copy. The VM is told last, when the bytecode objects are gone.
void FreeScripts()
{
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        delete g_Scripts.scripts[i];
        MemoryManager_Free(g_Scripts.names[i]);
    }
    MemoryManager_Free(g_Scripts.scripts);
    MemoryManager_Free(g_Scripts.names);
    g_Scripts = {};
    VM_CodeChanged();
}

// Offset 0 stands for no text and gives null. Otherwise the result points into the file image and
// lasts as long as the image.
const char* StringAt(const uint8_t* fileBase, uint32_t offset)
{
    return offset ? reinterpret_cast<const char*>(fileBase + offset) : nullptr;
}

uint32_t Script_ReadU32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

// Takes an id in either form: 100003 and 3 both reach slot 3. Out of range or an empty slot gives
// null.
CScript* ScriptAt(int32_t id)
{
    const int32_t index = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    return index >= 0 && index < g_Scripts.count ? g_Scripts.scripts[index] : nullptr;
}

}  // namespace

// Keeps the pointer, not a copy, so the text must outlive the script.
CScript::CScript(const char* scriptName) : name(scriptName) { }

CScript::~CScript()
{
    // The script owns its bytecode object alone; compiled points into the link record's rows.
    delete code;
    code = nullptr;
    compiled = nullptr;
}

// The record's first word is the name's offset, the second the code index. When the game has no
// code at all, the index is set to 0 instead of being read.
void CScript::Load(const uint8_t* fileBase, const uint32_t* record, bool hasCode)
{
    name = StringAt(fileBase, record[0]);
    delete code;
    code = nullptr;
    compiled = nullptr;
    staticStruct = nullptr;
    codeIndex = hasCode ? int32_t(record[1]) : 0;
    extra = 0;
}

// Prefers the compiled row and falls back to bytecode. False means the index lies in neither
// table.
bool CScript::Prepare()
{
    // The top bit is dropped for the range tests, so 0x80000005 looks up row 5, while the bytecode
    // object below receives the index as stored.
    const int32_t row = codeIndex & 0x7FFFFFFF;
    if (row < Code_CompiledCount()) {
        compiled = &g_pGameLink->code[row];
        return true;
    }
    if (row >= Code_EntryCount())
        return false;
    // Without a compiled row the script runs its CODE entry as bytecode.
    delete code;
    code = new CCode(codeIndex, 0);
    return true;
}

// Made on first request and named after the script; later calls return the same object.
VXObjectBase* CScript::GetStaticStruct()
{
    if (!staticStruct) {
        staticStruct = Method_NewStaticStruct();
        staticStruct->className = name;
    }
    return staticStruct;
}

VXObjectBase* Script_ShareStaticStruct(CScript* script)
{
    CCode* code = script->GetCode();
    // Statics the code already holds stay when the script has none of its own.
    if (!script->staticStruct && code && code->staticStruct)
        script->staticStruct = code->staticStruct;
    // Has to follow the adoption above, or a script without statics would get a new struct and the
    // code's existing one would be replaced by it.
    VXObjectBase* shared = script->GetStaticStruct();
    if (code)
        code->staticStruct = shared;
    return shared;
}

// Replaces any table loaded before. The chunk is a count followed by that many record offsets.
bool Script_Load(const uint8_t* fileBase, const uint8_t* chunk, const ExtensionScriptRecord* extensions,
                 int32_t extensionCount)
{
    FreeScripts();
    const int32_t count = int32_t(Script_ReadU32(chunk));
    // With 40 scripts in the file and 3 from extensions there are 43 slots, and extension script 1
    // sits at index 41.
    const int32_t total = count + extensionCount;
    g_Scripts.scripts = static_cast<CScript**>(LX_ALLOC(sizeof(CScript*) * uint64_t(total), true));
    g_Scripts.names = static_cast<char**>(LX_ALLOC(sizeof(char*) * uint64_t(total), true));
    g_Scripts.capacity = total;
    g_Scripts.count = total;
    const bool hasCode = Code_Count() > 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = Script_ReadU32(chunk + 4 + 4 * size_t(i));
        // The slot is left without a script but still counts, so the ids behind it stay right.
        if (!offset)
            continue;
        uint32_t record[2];
        memcpy(record, fileBase + offset, sizeof(record));
        auto* script = new CScript(g_EmptyText);
        script->Load(fileBase, record, hasCode);
        g_Scripts.scripts[i] = script;
        g_Scripts.names[i] = String_Duplicate(script->name);
    }
    for (int32_t i = 0; i < extensionCount; ++i) {
        // Copied first, because the script keeps a pointer to this text; the extension records may
        // then go away.
        g_Scripts.names[count + i] = String_Duplicate(extensions[i].name);
        auto* script = new CScript(g_Scripts.names[count + i]);
        script->codeIndex = extensions[i].codeIndex;
        script->extra = extensions[i].extra;
        g_Scripts.scripts[count + i] = script;
    }
    return true;
}

// Empties the script table but, unlike Script_Free, leaves the global code objects.
void Script_Init()
{
    if (!g_Scripts.scripts)
        return;
    g_pOutputConsole->Output("Script_Init called with Script_Main_number %d\n", g_Scripts.count);
    FreeScripts();
}

void Script_Free()
{
    g_pOutputConsole->Output("Script_Free called with %d and global %d\n", g_Scripts.count, g_GlobalCodeCount);
    FreeScripts();
    FreeGlobalCode();
}

// Stops at the first script that cannot be prepared, reporting it with the last error text. The
// global code runs after all scripts are prepared, since it may call any of them.
bool Script_Prepare(const int32_t* globalCodeIndexes, int32_t globalCount, VXObjectBase* globalObject)
{
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        if (!script || script->Prepare())
            continue;
        const char* lastError = g_pLastError && g_pLastError->text ? g_pLastError->text : "";
        char message[2048];
        snprintf(message, sizeof(message), "COMPILATION ERROR in Script: %s\n%s", script->name, lastError);
        Error_Print("%s", message);
        return false;
    }
    Debug_WaitForDebugger();
    FreeGlobalCode();
    g_GlobalCode = static_cast<CCode**>(LX_ALLOC(sizeof(CCode*) * uint64_t(globalCount ? globalCount : 1), true));
    g_GlobalCodeCount = globalCount;
    // Global code may itself ask for the game to end; the entries after it are then not run.
    for (int32_t i = 0; i < globalCount && g_PendingRoom != PENDING_ROOM_END; ++i) {
        g_GlobalCode[i] = new CCode(globalCodeIndexes[i], 0);
        // The entry's return value is not used, but it must be freed after each run.
        RValue scratch;
        RValue_SetUndefined(&scratch);
        Code_ExecuteAndReport(globalObject, globalObject, g_GlobalCode[i], &scratch);
        RValue_Free(&scratch);
    }
    return true;
}

// False means only that no script has this id. A script with nothing to run returns true and
// leaves the result untouched, so the caller should set it beforehand.
bool Script_Execute(int32_t id, VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue* result,
                    const ArgumentList* arguments)
{
    CScript* script = ScriptAt(id);
    if (!script)
        return false;
    // Bytecode and compiled scripts alike read these through the argument variables.
    const ScriptArgumentsScope scope(arguments ? arguments->values : nullptr, argc);
    if (CCode* code = script->GetCode()) {
        if (code->compiled || !code->bytecode || code->bytecode->size == 0)
            return true;
        Code_Execute(self, other, code, result);
        // The bytecode path releases the arguments and leaves them undefined, so freeing them
        // again does no harm. The compiled path below does not do this.
        for (int32_t i = 0; i < argc; ++i) {
            RValue_Free(&arguments->values[i]);
            RValue_SetUndefined(&arguments->values[i]);
        }
        return true;
    }
    if (!script->compiled)
        return true;
    // Compiled functions take an array of pointers to the values. Up to 16 arguments use the
    // stack; a call with 17 allocates the array and frees it afterwards.
    RValue* inlinePointers[16];
    RValue** pointers = argc <= 16 ? inlinePointers
                                   : static_cast<RValue**>(LX_ALLOC(sizeof(RValue*) * uint64_t(argc), false));
    for (int32_t i = 0; i < argc; ++i)
        pointers[i] = &arguments->values[i];
    LinkCode_Script(script->compiled)(self, other, *result, argc, pointers);
    if (pointers != inlinePointers)
        MemoryManager_Free(pointers);
    return true;
}

CScript* Script_Get(int32_t index)
{
    return index >= 0 && index < g_Scripts.count ? g_Scripts.scripts[index] : nullptr;
}

int32_t Script_Count()
{
    return g_Scripts.count;
}

bool Script_Exists(int32_t id)
{
    return ScriptAt(id) != nullptr;
}

// Gives a table index, not an id, for an exact name. The search runs from the back, so an
// extension script wins over a file script of the same name.
int32_t Script_Find(const char* name)
{
    for (int32_t i = g_Scripts.count - 1; i >= 0; --i) {
        if (g_Scripts.scripts[i] && g_Scripts.names[i] && strcmp(g_Scripts.names[i], name) == 0)
            return i;
    }
    return -1;
}

// Matches the name with or without the prefix and returns an id: "jump" finds "lxl_Script_jump" in
// slot 7 and gives 100007. Both forms are tried on each slot, so the last matching slot wins
// whichever form it has.
int32_t Script_FindId(const char* name)
{
    char prefixed[1024];
    snprintf(prefixed, sizeof(prefixed), "lxl_Script_%s", name);
    for (int32_t i = g_Scripts.count - 1; i >= 0; --i) {
        const char* slotName = g_Scripts.names[i];
        if (slotName && (strcmp(slotName, prefixed) == 0 || strcmp(slotName, name) == 0))
            return i + FUNCTION_ID_SCRIPT_BASE;
    }
    return -1;
}

const char* Script_GetName(int32_t id)
{
    const int32_t index = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    if (index < 0 || index >= g_Scripts.count || !g_Scripts.scripts[index] || !g_Scripts.names[index])
        return "<undefined>";
    const char* slotName = g_Scripts.names[index];
    // Cuts the 11 characters of the prefix, so "lxl_Script_jump" reads "jump". The text belongs to
    // the table and is valid until the scripts are freed.
    return strncmp(slotName, "lxl_Script_", 11) == 0 ? slotName + 11 : slotName;
}

// Considers just the scripts that Prepare tied to a compiled row.
CScript* Script_FindByCodeFunction(CompiledScriptFunction function)
{
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        if (script && script->compiled && LinkCode_Script(script->compiled) == function)
            return script;
    }
    return nullptr;
}

// Finds scripts run as bytecode; a script with a compiled row has no code object to compare.
CScript* Script_FindByCodeIndex(int32_t index)
{
    for (int32_t i = 0; i < g_Scripts.count; ++i) {
        CScript* script = g_Scripts.scripts[i];
        if (script && script->code && script->code->index == index)
            return script;
    }
    return nullptr;
}

// Script slots and code entries share one id range, and the script comes first: 100012 means slot
// 12 if it holds a script, else the code entry with index 12.
VXObjectBase* Script_GetFunctionObject(int32_t id)
{
    if (id < FUNCTION_ID_SCRIPT_BASE)
        return nullptr;
    if (CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE))
        return script->GetStaticStruct();
    for (CCode* code = g_pFirstCode; code; code = code->next) {
        if (code->index + FUNCTION_ID_SCRIPT_BASE == id)
            return code->GetStaticStruct();
    }
    return nullptr;
}
