#include "Files/Code/Code_Function.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "Files/Code/Arguments.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

RFunction* g_Functions = nullptr;
int32_t g_FunctionCount = 0;
bool* g_FunctionLight = nullptr;
RFunction* g_pCurrentBuiltin = nullptr;

namespace {

constexpr int32_t kGrowth = 500;
constexpr int32_t kMaxInlineArguments = 16;

int32_t g_FunctionCapacity = 0;
// Beside each row: its in-place body, or null.
BuiltinArgvFunction* g_FunctionArgvForms = nullptr;

RFunction* FindRow(const char* name)
{
    for (int32_t i = 0; i < g_FunctionCount; ++i) {
        if (strcmp(g_Functions[i].name, name) == 0)
            return &g_Functions[i];
    }
    return nullptr;
}

// Names the row for argument errors while its function runs.
void CallRowAsIs(RFunction* row, RValue& result, VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue* args)
{
    RFunction* saved = g_pCurrentBuiltin;
    g_pCurrentBuiltin = row;
    struct Restore {
        RFunction* saved;
        ~Restore() { g_pCurrentBuiltin = saved; }
    } restore{saved};
    row->function(result, self, other, argc, args);
}

// The in-place body under the same bookkeeping as the row's own.
bool CallArgvForm(BuiltinArgvFunction form, int32_t id, VXObjectBase* self, VXObjectBase* other, RValue* result,
                  int32_t argc, RValue** argv)
{
    RFunction* saved = g_pCurrentBuiltin;
    g_pCurrentBuiltin = &g_Functions[id];
    struct Restore {
        RFunction* saved;
        ~Restore() { g_pCurrentBuiltin = saved; }
    } restore{saved};
    return form(*result, self, other, argc, argv);
}

// Shallow copies: the caller keeps the values alive for the call. The
// first stands apart and a lone one returns at once, so that a call of one
// argument sets up no loop.
[[gnu::always_inline]] inline void CopyArguments(RValue* args, int32_t argc, RValue** argv)
{
    if (argc <= 0)
        return;
    memcpy(&args[0], argv[0], sizeof(RValue));
    if (argc == 1)
        return;
    for (int32_t i = 1; i < argc; ++i)
        memcpy(&args[i], argv[i], sizeof(RValue));
}

// The slots a call of row gives its function: those passed, and undefined
// ones up to the count the row declares.
int32_t SlotsFor(const RFunction& row, int32_t argc)
{
    return argc < row.argc ? row.argc : argc;
}

void SetUndefinedFrom(RValue* args, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
        RValue_SetUndefined(&args[i]);
}

// Every step a call may need: the old result released, the index checked,
// the profiler's section, an in-place body, arguments more than fit on the
// stack, arguments fewer than the row declares.
[[gnu::noinline]] RValue* CallInFull(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, int32_t id,
                                     RValue** argv)
{
    RValue_Free(result);
    RValue_SetUndefined(result);
    // Compiled code only calls rows it resolved by name; anything else is a fault.
    if (uint32_t(id) >= uint32_t(g_FunctionCount)) {
        Error_Print("attempting to call invalid builtin function %d", id);
        return result;
    }
    ProfilerScope section(PROFILE_BUILTIN, id);
    const int32_t slots = SlotsFor(g_Functions[id], argc);
    if (BuiltinArgvFunction form = g_FunctionArgvForms[id];
        form && slots == argc && CallArgvForm(form, id, self, other, result, argc, argv))
        return result;
    RValue inlineArgs[kMaxInlineArguments];
    RValue* args = slots <= kMaxInlineArguments
        ? inlineArgs
        : static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * uint64_t(slots), false));
    CopyArguments(args, argc, argv);
    SetUndefinedFrom(args, argc, slots);
    struct FreeArgs {
        RValue* args;
        RValue* inlineArgs;
        ~FreeArgs()
        {
            if (args != inlineArgs)
                MemoryManager_Free(args);
        }
    } freeArgs{args, inlineArgs};
    CallRowAsIs(&g_Functions[id], *result, self, other, argc, args);
    return result;
}

// The call none of those steps concern, in its own frame so that the choice
// between the two needs none; one passing fewer arguments than its row
// declares takes the full road.
[[gnu::noinline]] RValue* CallPlain(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, int32_t id,
                                    RValue** argv)
{
    RFunction* row = &g_Functions[id];
    if (argc < row->argc) [[unlikely]]
        return CallInFull(self, other, result, argc, id, argv);
    RValue_SetUndefined(result);
    RValue args[kMaxInlineArguments];
    CopyArguments(args, argc, argv);
    CallRowAsIs(row, *result, self, other, argc, args);
    return result;
}

}  // namespace

void Function_Add(const char* name, BuiltinFunction function, int32_t argc, bool)
{
    if (g_FunctionCount == g_FunctionCapacity) {
        const int32_t capacity = g_FunctionCapacity + kGrowth;
        auto* rows = static_cast<RFunction*>(LX_REALLOC(g_Functions, sizeof(RFunction) * uint64_t(capacity)));
        if (!rows)
            return;
        g_Functions = rows;
        auto* forms = static_cast<BuiltinArgvFunction*>(
            LX_REALLOC(g_FunctionArgvForms, sizeof(BuiltinArgvFunction) * uint64_t(capacity)));
        if (!forms)
            return;
        g_FunctionArgvForms = forms;
        auto* light = static_cast<bool*>(LX_REALLOC(g_FunctionLight, sizeof(bool) * uint64_t(capacity)));
        if (!light)
            return;
        g_FunctionLight = light;
        g_FunctionCapacity = capacity;
    }
    g_FunctionArgvForms[g_FunctionCount] = nullptr;
    g_FunctionLight[g_FunctionCount] = false;
    RFunction& row = g_Functions[g_FunctionCount++];
    memset(row.name, 0, sizeof(row.name));
    strncpy(row.name, name, sizeof(row.name) - 1);
    row.function = function;
    row.argc = argc;
    row.unused = -1;
}

void Function_AddRows(std::span<const BuiltinRow> rows)
{
    for (const BuiltinRow& row : rows) {
        const int32_t id = g_FunctionCount;
        Function_Add(row.name, row.function, row.argc, row.flags != 0);
        if (g_FunctionCount > id)
            g_FunctionLight[id] = (row.flags & BUILTIN_LIGHT) != 0;
    }
}

void Function_Replace(const char* name, BuiltinFunction function)
{
    if (RFunction* row = FindRow(name)) {
        row->function = function;
        g_FunctionArgvForms[row - g_Functions] = nullptr;
        g_FunctionLight[row - g_Functions] = false;
    }
}

void Function_AddArgvRows(std::span<const BuiltinArgvRow> rows)
{
    for (const BuiltinArgvRow& form : rows) {
        if (RFunction* row = FindRow(form.name))
            g_FunctionArgvForms[row - g_Functions] = form.function;
    }
}

bool Function_Find(const char* name, int32_t* id)
{
    *id = -1;
    if (!name || !*name)
        return false;
    const int32_t script = Script_Find(name);
    if (script >= 0) {
        *id = script + FUNCTION_ID_SCRIPT_BASE;
        return true;
    }
    // An extension function whose id is past what a call's number can carry
    // cannot be called by number: it is not found.
    const int32_t extension = g_RuntimeServices.findExtensionFunction(name);
    if (extension > INT32_MAX - FUNCTION_ID_EXTENSION_BASE)
        return false;
    if (extension >= 0) {
        *id = extension + FUNCTION_ID_EXTENSION_BASE;
        return true;
    }
    if (RFunction* row = FindRow(name)) {
        *id = int32_t(row - g_Functions);
        return true;
    }
    return false;
}

bool Function_GetInfo(int32_t id, RFunction** record, BuiltinFunction* function, int32_t* argc)
{
    if (id < 0 || id >= g_FunctionCount)
        return false;
    *record = &g_Functions[id];
    *function = g_Functions[id].function;
    *argc = g_Functions[id].argc;
    return true;
}

void Function_FreeTable()
{
    MemoryManager_Free(g_Functions);
    MemoryManager_Free(g_FunctionArgvForms);
    MemoryManager_Free(g_FunctionLight);
    g_Functions = nullptr;
    g_FunctionArgvForms = nullptr;
    g_FunctionLight = nullptr;
    g_FunctionCount = 0;
    g_FunctionCapacity = 0;
}

void Builtin_CallRow(RFunction* row, RValue& result, VXObjectBase* self, VXObjectBase* other, int32_t argc,
                     RValue* args)
{
    const int32_t slots = SlotsFor(*row, argc);
    if (slots == argc) [[likely]] {
        CallRowAsIs(row, result, self, other, argc, args);
        return;
    }
    const std::unique_ptr<RValue[]> padded = Arg_Padded(args, argc, slots);
    CallRowAsIs(row, result, self, other, argc, padded.get());
}

RValue* Builtin_Call(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, int32_t id, RValue** argv)
{
    // Both roads are tail calls: the choice itself keeps no frame.
    if (RValue_HoldsOwned(result) || uint32_t(id) >= uint32_t(g_FunctionCount) || g_Profiling ||
        argc > kMaxInlineArguments || g_FunctionArgvForms[id])
        return CallInFull(self, other, result, argc, id, argv);
    return CallPlain(self, other, result, argc, id, argv);
}
