// call and callv: builtins, scripts (bytecode or compiled), extension
// functions and method values.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/CallStack.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSArguments.h"
#include "Files/Code/LightCall.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_Frame.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"

bool g_VMIgnoreBadReferences = false;

namespace {

int32_t g_LengthSlot = -1;
int32_t g_BoundArgsSlot = -1;

// Puts back the globals a builtin call changes, on every way out; the
// arguments it is called with are the state's while it runs.
struct BuiltinCallScope {
    VMState* state;
    RFunction* savedBuiltin;
    CallStackFrame record;

    BuiltinCallScope(VMState* s, RFunction* row, uint8_t* args, int32_t count)
        : state(s), savedBuiltin(g_pCurrentBuiltin)
    {
        record = {g_pCallStackHead, row ? row->name : "", -1};
        g_pCurrentBuiltin = row;
        g_pCallStackHead = &record;
        GCRoot_Push(nullptr);
        state->callArguments = VM_Value(args);
        state->callArgumentCount = count;
    }
    ~BuiltinCallScope()
    {
        state->callArguments = nullptr;
        state->callArgumentCount = 0;
        GCRoot_PopOne();
        g_pCurrentBuiltin = savedBuiltin;
        g_pCurrentVMState = state;
        Arg_ResetScratch();
        g_pCallStackHead = record.previous;
        g_pCurrentSelf = state->frame->self;
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;
};

void FreeArguments(uint8_t* args, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        RValue_Free(VM_Value(args + 16 * i));
        RValue_SetUndefined(VM_Value(args + 16 * i));
    }
}

// A call owns its arguments: they go when the callee ends, also when it ends
// by an error.
struct ArgumentsRelease {
    uint8_t* args;
    int32_t count;
    RValue* result;
    ~ArgumentsRelease()
    {
        if (!args)
            return;
        FreeArguments(args, count);
        if (result)
            RValue_Free(result);
    }
};

// A builtin's result, just written field by field, moved to the stack the
// same way: a load of the whole would wait for those stores to land.
#if defined(__clang__)
#define VMCALL_FIELD_BY_FIELD
#else
#define VMCALL_FIELD_BY_FIELD [[gnu::optimize("no-tree-slp-vectorize")]]
#endif
VMCALL_FIELD_BY_FIELD void MoveResult(uint8_t* to, const RValue* result)
{
    RValue* place = VM_Value(to);
    place->v64 = result->v64;
    place->flags = result->flags;
    place->kind = result->kind;
}

// Releases count arguments at args and writes the result over the deepest
// one's slot; returns the new top. While an exception unwinds nothing is
// written: the stack above the handler is dropped.
uint8_t* ReplaceArguments(uint8_t* sp, uint8_t* args, int32_t count, RValue* result)
{
    FreeArguments(args, count);
    if (g_ExceptionUnwinding) {
        RValue_Free(result);
        return sp;
    }
    uint8_t* top = args + 16 * int64_t(count) - 16;
    MoveResult(top, result);
    return top;
}

// What a full call's scope puts back that the code after the call can see,
// put back on every way out of a light one; the arguments it is called
// with are the state's while it runs.
struct LightCallExit {
    VMState* state;
    LightCallExit(VMState* s, RValue* args, int32_t count) : state(s)
    {
        state->callArguments = args;
        state->callArgumentCount = count;
    }
    ~LightCallExit()
    {
        state->callArguments = nullptr;
        state->callArgumentCount = 0;
        g_pCurrentVMState = state;
        Arg_ResetScratch();
        g_pCurrentSelf = state->frame->self;
    }
};

// Calls a light row's function on arguments where they stand, with a full
// call's way out; false, the result released, when an exception unwinds.
bool CallLightIn(RFunction* row, int32_t count, RValue* args, VMState* state, RValue* result)
{
    RValue_SetUndefined(result);
    try {
        LightCallExit exit(state, args, count);
        LightCallScope call(row);
        row->function(*result, state->frame->self, state->frame->other, count, args);
    } catch (...) {
        RValue_Free(result);
        throw;
    }
    if (!g_ExceptionUnwinding) [[likely]]
        return true;
    RValue_Free(result);
    return false;
}

// A light row's call: no call-stack record, root-stack entry, scratch reset
// or profiler section (it is made only while the profiler is off); the
// arguments go with one test each, the result over the deepest. The
// function is told of the passed ones, count less any filled in after them.
uint8_t* CallLight(RFunction* row, int32_t count, uint8_t* args, VMState* state, int32_t passed)
{
    RValue result;
    try {
        if (!CallLightIn(row, passed, VM_Value(args), state, &result)) {
            FreeArguments(args, count);
            return args;
        }
    } catch (...) {
        FreeArguments(args, count);
        throw;
    }
    for (int32_t i = 0; i < count; ++i)
        VM_FreeFrameValue(VM_Value(args + 16 * i));
    uint8_t* top = args + 16 * int64_t(count) - 16;
    MoveResult(top, &result);
    return top;
}

// count slots at args, the first passed of them passed by the caller and
// the rest filled in.
uint8_t* CallBuiltinOn(RFunction* row, int32_t count, uint8_t* sp, uint8_t* args, VMState* state, VXObjectBase* self,
                       int32_t passed)
{
    if (g_FunctionLight[row - g_Functions] && !g_Profiling)
        return CallLight(row, count, args, state, passed);
    RValue result;
    RValue_SetUndefined(&result);
    {
        ArgumentsRelease onError{args, count, &result};
        ProfilerScope section(PROFILE_BUILTIN, int32_t(row - g_Functions));
        BuiltinCallScope scope(state, row, args, count);
        row->function(result, self, state->frame->other, passed, VM_Value(args));
        onError.args = nullptr;
    }
    return ReplaceArguments(sp, args, count, &result);
}

uint8_t* VMCall_CallBuiltin(RFunction* row, int32_t count, uint8_t* sp, uint8_t* args, VMState* state,
                            VXObjectBase* self)
{
    return CallBuiltinOn(row, count, sp, args, state, self, count);
}

uint8_t* CallNative(const CScriptRef* method, int32_t count, uint8_t* sp, uint8_t* args, VMState* state,
                    VXObjectBase* self, int32_t passed)
{
    RValue result;
    RValue_SetUndefined(&result);
    {
        ArgumentsRelease onError{args, count, &result};
        BuiltinCallScope scope(state, method->builtinRow ? method->builtinRow : g_pCurrentBuiltin, args, count);
        method->builtin(result, self, state->frame->other, passed, VM_Value(args));
        onError.args = nullptr;
    }
    return ReplaceArguments(sp, args, count, &result);
}

// A script without bytecode: its compiled body runs natively.
uint8_t* VMCall_CallCompiled(CompiledScriptFunction function, int32_t count, uint8_t* sp, uint8_t* args, VMState* state,
                             VXObjectBase* self)
{
    RValue result;
    RValue_SetUndefined(&result);
    RValue* inlinePointers[16];
    RValue** pointers = count <= 16 ? inlinePointers : new RValue*[size_t(count)];
    for (int32_t i = 0; i < count; ++i)
        pointers[i] = VM_Value(args + 16 * i);
    try {
        BuiltinCallScope scope(state, g_pCurrentBuiltin, args, count);
        function(self, state->frame->other, result, count, pointers);
    } catch (...) {
        if (pointers != inlinePointers)
            delete[] pointers;
        FreeArguments(args, count);
        RValue_Free(&result);
        throw;
    }
    if (pointers != inlinePointers)
        delete[] pointers;
    return ReplaceArguments(sp, args, count, &result);
}

uint8_t* PushUndefinedOver(uint8_t* args, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        RValue_Free(VM_Value(args + 16 * i));
    uint8_t* top = args + 16 * int64_t(count) - 16;
    RValue_SetUndefined(VM_Value(top));
    return top;
}

uint8_t* CallScriptNumber(int32_t number, int32_t count, uint8_t* sp, VMState* state, VXObjectBase* locals)
{
    CScript* script = Script_Get(number - FUNCTION_ID_SCRIPT_BASE);
    if (script && !script->GetCode() && script->compiled)
        return VMCall_CallCompiled(LinkCode_Script(script->compiled), count, sp, sp, state, state->frame->self);
    return VM_CallScript(script, count, sp, state, locals);
}

}  // namespace

uint8_t* VM_FastCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const int32_t count = int32_t(word & 0xFFFF);
    return VMCall_CallBuiltin(&g_Functions[VM_Load<int32_t>(operand)], count, sp, sp, state, state->frame->self);
}

uint8_t* VM_CallLightBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const int32_t count = int32_t(word & 0xFFFF);
    return CallLight(&g_Functions[VM_Load<int32_t>(operand)], count, sp, state, count);
}

uint8_t* VM_CallLightOn(RFunction* row, const RValue* argument, uint8_t* sp, VMState* state)
{
    // The result is made where it is pushed.
    return CallLightIn(row, 1, const_cast<RValue*>(argument), state, VM_Value(sp - 16)) ? sp - 16 : sp;
}

uint8_t* VM_FastCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    return CallScriptNumber(VM_Load<int32_t>(operand), int32_t(word & 0xFFFF), sp, state, nullptr);
}

namespace {

// Moves count arguments at args down to make room for padded ones; returns their new start.
uint8_t* PadArguments(uint8_t* args, int32_t count, int32_t length, VMState* state)
{
    const int32_t extra = length - count;
    const int64_t offset = VM_StackEnd(state) - args;
    VMStack_Grow(args, state, 16 * extra);
    args = VM_StackEnd(state) - offset;
    memmove(args - 16 * extra, args, size_t(count) * 16);
    args -= 16 * extra;
    for (int32_t i = count; i < length; ++i)
        RValue_SetUndefined(VM_Value(args + 16 * i));
    return args;
}

// A builtin called with fewer arguments than its row declares reads the
// rest as undefined: room is made for them on the stack.
uint8_t* CallBuiltinPadded(RFunction* row, int32_t count, uint8_t* sp, VMState* state)
{
    uint8_t* args = PadArguments(sp, count, row->argc, state);
    return CallBuiltinOn(row, row->argc, args, args, state, state->frame->self, count);
}

// An extension function by its index; one that cannot be called leaves undefined.
uint8_t* CallExtension(int32_t index, int32_t count, uint8_t* sp, VMState* state)
{
    RValue result;
    RValue_SetUndefined(&result);
    {
        ArgumentsRelease onError{sp, count, &result};
        BuiltinCallScope scope(state, g_pCurrentBuiltin, sp, count);
        g_RuntimeServices.callExtensionFunction(state->frame->self, state->frame->other, index, count, VM_Value(sp),
                                                &result);
        onError.args = nullptr;
    }
    return ReplaceArguments(sp, sp, count, &result);
}

uint8_t* CallNumber(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    int32_t number = VM_Load<int32_t>(operand);
    int32_t count = int32_t(word & 0xFFFF);
    if (number == FUNCTION_ID_EXTENSION_BASE - 1) {
        number = Arg_GetInt32(VM_Value(sp), 0);
        RValue_Free(VM_Value(sp));
        sp += 16;
        --count;
        if (number < FUNCTION_ID_SCRIPT_BASE || number >= FUNCTION_ID_EXTENSION_BASE) {
            Error_Print("attempting to call invalid function with script index %d", number);
            return PushUndefinedOver(sp, count);
        }
    }
    if (number >= FUNCTION_ID_EXTENSION_BASE)
        return CallExtension(number - FUNCTION_ID_EXTENSION_BASE, count, sp, state);
    if (number >= FUNCTION_ID_SCRIPT_BASE)
        return CallScriptNumber(number, count, sp, state, nullptr);
    RFunction* row = &g_Functions[number];
    if (count < row->argc)
        return CallBuiltinPadded(row, count, sp, state);
    return VMCall_CallBuiltin(row, count, sp, sp, state, state->frame->self);
}

// The self a callv runs with. A pointer value names no object
// (PointerValue.h), nor an instance by its number, and a struct value
// without its object names none either.
VXObjectBase* SelfFor(const CScriptRef* method, const RValue* selfValue, VMState* state, bool* found)
{
    *found = true;
    if (RValue_Kind(&method->boundSelf) == VALUE_OBJECT && method->boundSelf.obj)
        return method->boundSelf.obj;
    const uint32_t kind = RValue_Kind(selfValue);
    if (kind == VALUE_OBJECT && selfValue->obj)
        return selfValue->obj;
    if (kind != VALUE_PTR && kind != VALUE_OBJECT) {
        const int32_t id = RValue_GetInt32(selfValue);
        if (VXObjectBase* instance = g_RuntimeServices.firstOfTarget(state->frame->self, state->frame->other, id))
            return instance;
    }
    *found = false;
    return method->script || method->compiled ? state->frame->self : nullptr;
}

int32_t MethodDeclaredLength(CScriptRef* method)
{
    if (g_LengthSlot < 0)
        g_LengthSlot = Variable_FindSlot(method, "length");
    const RValue* length = g_LengthSlot >= 0 ? method->FindMember(g_LengthSlot) : nullptr;
    if (!length)
        return -1;
    const uint32_t kind = RValue_Kind(length);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return -1;
    return RValue_GetInt32(length);
}

uint8_t* CallScriptMethod(CScriptRef* method, int32_t count, uint8_t* args, VMState* state, VXObjectBase* self)
{
    CScript* script = method->script;
    CCode* code = script->GetCode();
    // A method with an enclosing scope gets its locals now, linked to the
    // scope; any other makes them on first use.
    VXObjectBase* locals = nullptr;
    if (code && !(code->codeFlags & 4) && RValue_Kind(&method->scope) == VALUE_OBJECT) {
        locals = VM_NewLocals(g_VarMaxLocals);
        locals->prev = method->scope.obj;
    }
    const int32_t length = MethodDeclaredLength(method);
    if (length > count && length <= 0x1FFF) {
        args = PadArguments(args, count, length, state);
        count = length;
    }
    uint8_t* sp = VM_CallScriptAs(script, count, args, state, locals, self);
    if (code && !(code->codeFlags & 4) && state->frame->code == code) {
        if (!locals)
            state->frame->localsDue = g_VarMaxLocals;
        state->frame->localsGiven = code->codeFlags & 2 ? 1 : 0;
    }
    return sp;
}

// The arguments a method with a bound self carries in its "[[BoundArgs]]"
// struct go in front of the arguments at args; returns their new start.
uint8_t* PrependBoundArguments(CScriptRef* method, uint8_t* args, int32_t* count, VMState* state)
{
    if (RValue_Kind(&method->boundSelf) != VALUE_OBJECT || !method->boundSelf.obj)
        return args;
    if (g_BoundArgsSlot < 0)
        g_BoundArgsSlot = Variable_FindSlot(method, "[[BoundArgs]]");
    const RValue* bound = g_BoundArgsSlot >= 0 ? method->FindMember(g_BoundArgsSlot) : nullptr;
    if (!bound || RValue_Kind(bound) != VALUE_OBJECT || !bound->obj)
        return args;
    int32_t extra;
    const VXObjectBase* elements = JS_ArgumentsElements(bound->obj, &extra);
    if (!elements || extra == 0)
        return args;
    const int64_t offset = VM_StackEnd(state) - args;
    VMStack_Grow(args, state, 16 * extra);
    args = VM_StackEnd(state) - offset - 16 * extra;
    for (int32_t i = 0; i < extra; ++i) {
        RValue* slot = VM_Value(args + 16 * i);
        RValue_SetUndefined(slot);
        RValue_Copy(slot, &elements->slots[i]);
        RValue_SetMemberFlags(slot, 0);
    }
    *count += extra;
    return args;
}

// A value taken off the stack (or undefined), released on every way out.
struct TakenValue {
    RValue value;
    TakenValue() { RValue_SetUndefined(&value); }
    explicit TakenValue(const uint8_t* at) { memcpy(&value, at, sizeof(RValue)); }
    ~TakenValue() { RValue_Free(&value); }
    TakenValue(const TakenValue&) = delete;
    TakenValue& operator=(const TakenValue&) = delete;
};

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMState* state)
{
    int32_t count = int32_t(word & 0xFFFF);
    TakenValue functionTaken(sp);
    TakenValue selfTaken(sp + 16);
    RValue& function = functionTaken.value;
    RValue& selfValue = selfTaken.value;
    uint8_t* args = sp + 32;
    TakenValue madeTaken;
    RValue& made = madeTaken.value;
    ArgumentsRelease onError{args, count, nullptr};
    const uint32_t kind = RValue_Kind(&function);
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
        const int32_t n = RValue_GetInt32(&function);
        const bool valid = n >= 0 && (n < g_FunctionCount || (n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n)));
        if (valid) {
            Method_Create(made, &function, nullptr);
        } else {
            Error_Print("attempting to call invalid function with script index %d", n);
        }
    }
    CScriptRef* method = Method_FromValue(RValue_Kind(&made) == VALUE_OBJECT ? &made : &function);
    if (!method) {
        if (kind == VALUE_UNSET)
            Exception_ThrowReferenceError("Invalid callv target");
        else if (!g_VMIgnoreBadReferences)
            Error_Print("Invalid callv target #2");
        onError.args = nullptr;
        return PushUndefinedOver(args, count);
    }
    // Off the stack, the function and self are held by nothing else the
    // collector sees while the function runs.
    const RValue held[3] = {function, selfValue, made};
    VMHeldValues hold(state, held, 3);
    GCRootScope keep(method);
    bool found = true;
    VXObjectBase* self = SelfFor(method, &selfValue, state, &found);
    if (!found && !method->script && !method->compiled)
        Error_Print("Unable to get object for index %d\n", RValue_GetInt32(&selfValue));
    // From here each path owns the arguments.
    onError.args = nullptr;
    args = PrependBoundArguments(method, args, &count, state);
    if (method->script && method->script->GetCode())
        return CallScriptMethod(method, count, args, state, self);
    if (method->compiled)
        return VMCall_CallCompiled(method->compiled, count, args, args, state, self);
    if (method->builtin) {
        const int32_t passed = count;
        const int32_t length = method->builtinArgc;
        if (length > count) {
            args = PadArguments(args, count, length, state);
            count = length;
        }
        return CallNative(method, count, args, args, state, self, passed);
    }
    Error_Print("Invalid callv target #1");
    return PushUndefinedOver(args, count);
}

}  // namespace

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    switch (VM_Type1(word)) {
    case VT_INT:
        return CallNumber(word, sp, operand, state);
    case VT_VAR:
        return CallValue(word, sp, state);
    default:
        VM_Error(state, "DoCall :: Execution Engine type error");
        return sp;
    }
}
