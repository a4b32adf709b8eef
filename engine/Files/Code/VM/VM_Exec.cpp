// The interpreter's runs: the stack block, the entry frame, the dispatch
// loops, script calls and frame pops, and the fatal error.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_FastOps.h"
#include "Files/Code/VM/VM_Frame.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Bucket.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

VMState* g_pCurrentVMState = nullptr;
bool g_VMDebugLoop = false;
bool g_VMTrace = false;

namespace {

uint8_t* StackBlock_Take()
{
    auto* block = static_cast<uint8_t*>(g_VMStackPool.Alloc(false));
    if (!block)
        block = static_cast<uint8_t*>(LX_ALLOC(VM_STACK_BLOCK, false));
    return block;
}

void StackBlock_Return(uint8_t* block)
{
    if (!g_VMStackPool.Free(block))
        MemoryManager_Free(block);
}

int32_t DeclaredArguments(const CCode* code)
{
    return code->bytecode ? code->bytecode->argumentWord & 0x1FFF : 0;
}

void SetUndefinedRange(RValue* first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        RValue_SetUndefined(&first[i]);
}

void ResumeAtHandler(VMState* state, uint8_t*& sp)
{
    sp = VM_StackEnd(state) - g_VMResume.resumeOffset - int32_t(sizeof(RValue));
    RValue* slot = reinterpret_cast<RValue*>(sp);
    RValue_SetUndefined(slot);
    RValue_Copy(slot, &g_ExceptionValue);
    g_ExceptionUnwinding = false;
    g_VMResume.state = nullptr;
}

// A native exception caught in the loop: true to go on in this run.
bool TakeNativeException(const VXLXLException& raised)
{
    if (!VM_HasActiveHandler())
        return false;
    RValue_Assign(&g_ExceptionValue, &raised.value);
    g_ExceptionPending = true;
    Exception_Throw();
    return true;
}

// Writes the top value into result when the stack holds one above the entry frame.
void TakeResult(VMState* state, uint8_t* sp, RValue* result)
{
    if (!state->returned)
        return;
    if (!result) {
        RValue_Free(VM_Value(sp));
        return;
    }
    RValue_Free(result);
    memcpy(result, sp, sizeof(RValue));
}

}  // namespace

VMResume g_VMResume = {};

namespace {

// The call's stack pointer, or sp where it raised an exception a handler
// in the script takes.
template <typename Call>
uint8_t* Caught(uint8_t* sp, VMState* state, Call call)
{
    try {
        return call();
    } catch (const VXLXLException& raised) {
        g_pCurrentVMState = state;
        if (!TakeNativeException(raised))
            throw;
        return sp;
    } catch (const VMThrowToOuterRun&) {
        g_pCurrentVMState = state;
        return sp;
    }
}

}  // namespace

uint8_t* VM_FastCallBuiltinCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    return Caught(sp, state, [&] { return VM_FastCallBuiltin(word, sp, operand, state); });
}

uint8_t* VM_FastCallLightCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    return Caught(sp, state, [&] { return VM_CallLightBuiltin(word, sp, operand, state); });
}

uint8_t* VM_FastCallLightOnCaught(RFunction* row, const RValue* argument, uint8_t* sp, VMState* state)
{
    return Caught(sp, state, [&] { return VM_CallLightOn(row, argument, sp, state); });
}

uint8_t* VM_FastPushBuiltinCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    return Caught(sp, state, [&] { return VM_DoPushBuiltin(word, sp, operand, state); });
}

void VM_FrameCorrupt()
{
    fprintf(stderr, "VM stack corrupt: frame record without its marker\n");
    fflush(stderr);
    abort();
}

void VM_Jump(VMState* state, int32_t pc)
{
    state->frame->pc = pc;
    state->frame->instructionIndex = VM_IndexAt(state->frame->buffer->indexMap, pc, state->frame->buffer->size);
}

VXObjectBase* VM_NewLocals(int32_t slotCount)
{
    VXObjectBase* locals = VXObjectBase_Alloc(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    locals->className = "Locals";
    locals->prototype = nullptr;
    return locals;
}

VXObjectBase* VM_Locals(VMState* state)
{
    if (state->frame->locals || state->frame->localsDue <= 0)
        return state->frame->locals;
    const int32_t slots = state->frame->localSlots;
    VXObjectBase* locals = VM_NewLocals(state->frame->localsDue > slots ? state->frame->localsDue : slots);
    // The object takes the slots' values over; the slots are left unset.
    RValue* first = VM_LocalSlots(state);
    for (int32_t i = 0; i < slots; ++i) {
        locals->slots[i] = first[i];
        RValue_SetUnset(&first[i]);
        if (const uint32_t kind = RValue_Kind(&locals->slots[i]); kind == VALUE_OBJECT || kind == VALUE_ARRAY)
            GC_WriteBarrier(locals, kind == VALUE_OBJECT ? locals->slots[i].obj : locals->slots[i].arr);
    }
    state->frame->locals = locals;
    state->frame->localsDue = 0;
    VM_TakeLocalCells(state);
    return locals;
}

void VM_FreeLocals(VXObjectBase* locals)
{
    if (!locals)
        return;
    GC_ForgetObject(locals);
    VXObjectBase_Release(locals, true);
}

uint8_t* VMStack_Grow(uint8_t* sp, VMState* state, int32_t bytes)
{
    if (sp - state->stackBase >= VM_STACK_MARGIN + bytes)
        return sp;
    // The block at least doubles, so that all the copies a deep recursion
    // makes come to less than its deepest block.
    const int64_t least = int64_t(state->stackSize) +
        ((bytes + VM_STACK_MARGIN) / VM_STACK_GROWTH + 1) * VM_STACK_GROWTH;
    int64_t newSize = std::max(least, int64_t(state->stackSize) * 2);
    if (newSize > VM_STACK_MOST) {
        if (least > VM_STACK_MOST)
            VMStack_Overflow();
        newSize = VM_STACK_MOST;
    }
    const auto extra = int32_t(newSize - state->stackSize);
    auto* grown = static_cast<uint8_t*>(LX_ALLOC(uint64_t(newSize), false));
    if (!grown)
        VMStack_Overflow();
    memcpy(grown + extra, state->stackBase, size_t(state->stackSize));
    const ptrdiff_t shift = (grown + extra) - state->stackBase;
    uint8_t* old = state->stackBase;
    state->frame = reinterpret_cast<VMFrame*>(reinterpret_cast<uint8_t*>(state->frame) + shift);
    state->stackBase = grown;
    state->stackSize = int32_t(newSize);
    VM_TakeLocalCells(state);
    StackBlock_Return(old);
    return sp + shift;
}

void VM_Error(VMState* state, const char* format, ...)
{
    g_ErrorPending = true;
    if (g_ErrorSuppressed) {
        // The run ends: its frames go as an error takes them, so that a
        // constructor's self gets its prototype back and nothing they hold
        // stays, and its own code runs to its end.
        if (state) {
            VMUnwind_PopFrames(state, 0, true);
            VMUnwind_ReleaseFrame(state, 0);
            VM_Jump(state, state->frame->buffer->size);
            state->ended = true;
        }
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Error_Print("%s", message);
    exit(-1);
}

uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMState* state, VXObjectBase* locals)
{
    return VM_CallScriptAs(script, argc, sp, state, locals, state->frame->self);
}

uint8_t* VM_CallScriptAs(CScript* script, int32_t argc, uint8_t* sp, VMState* state, VXObjectBase* locals,
                         VXObjectBase* self)
{
    if (!script) {
        VM_Error(state, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    if (!code || !code->bytecode || code->bytecode->size == 0 || !VMBuffer_Prepare(code->bytecode)) {
        auto* args = reinterpret_cast<RValue*>(sp);
        for (int32_t i = 0; i < argc; ++i)
            RValue_Free(&args[i]);
        sp += int64_t(argc) * 16 - 16;
        RValue_SetUndefined(reinterpret_cast<RValue*>(sp));
        return sp;
    }
    if (VM_Tracing())
        Console_Printf("script call = %s\n", script->name ? script->name : "");
    const int32_t declared = DeclaredArguments(code);
    const int32_t missing = declared > argc ? declared - argc : 0;
    sp = VMStack_Grow(sp, state, int32_t(sizeof(VMFrame)) + missing * 16);
    if (missing > 0) {
        memmove(sp - missing * 16, sp, size_t(argc) * 16);
        sp -= missing * 16;
        SetUndefinedRange(reinterpret_cast<RValue*>(sp) + argc, missing);
        argc = declared;
    }
    return VM_EnterFrame(code, argc, sp, state, locals, self);
}

uint8_t* VM_PopFrame(uint8_t*, VMState* state)
{
    return VM_LeaveFrame(state);
}

namespace {

// A long run polls the debugger after this many instructions, when the last
// poll is this many microseconds old.
constexpr int32_t kDebugPollInstructions = 20000;
constexpr int64_t kDebugPollInterval = 500000;
// A break that is not written over the code: extended, short field 0, no operand.
constexpr uint32_t kDebugBreakWord = 0xFF0F0000u;

// The debug loop's checks before an instruction while a debugger is
// connected: a long run serves the debugger, and a step that has ended or a
// break the debugger asked for stops at this instruction.
uint32_t DebugLoop_Check(VMState* state, uint32_t word)
{
    if (g_RunFlag && ++g_VMDebugInstructionCount > kDebugPollInstructions) {
        g_VMDebugInstructionCount = 0;
        if (Debug_Clock() - g_VMLastPollTime > kDebugPollInterval) {
            VMHeldBeforeInstruction held(state);
            Debug_Poll();
        }
    }
    if (!VMStep_ShouldBreak(state))
        return word;
    g_VMBreakRequest = 0;
    g_VMStep.mode = -1;
    return kDebugBreakWord;
}

// The dispatch loop; the debug form fetches break words by slot, the fast
// form runs the inline forms between handlers.
template <bool Debug>
uint8_t* Dispatch(VMState* state, uint8_t* sp)
{
    g_pCurrentVMState = state;
    for (;;) {
        while (state->frame->pc < state->frame->buffer->size) {
            if constexpr (Debug) {
                // The debugger's own code runs here, under its budget.
                if (Debug_IsEvaluating() && !Debug_EvaluationStep()) [[unlikely]] {
                    VM_Error(state, "The debugger's code ran past %lld instructions", (long long)kDebugEvaluationSteps);
                    continue;
                }
            }
            if constexpr (!Debug) {
                sp = VMFast_Run(state, sp);
                if (g_ExceptionUnwinding) [[unlikely]] {
                    if (g_VMResume.state != state)
                        return sp;
                    ResumeAtHandler(state, sp);
                    continue;
                }
                if (state->frame->pc >= state->frame->buffer->size)
                    break;
            }
            if (sp - state->stackBase < VM_STACK_MARGIN)
                sp = VMStack_Grow(sp, state, 0);
            const int32_t pc = state->frame->pc;
            state->currentPc = pc;
            uint32_t word;
            memcpy(&word, state->frame->buffer->code + pc, 4);
            if constexpr (Debug) {
                if (Debug_IsConnected())
                    word = DebugLoop_Check(state, word);
            }
            VMFrame* frame = state->frame;
            VMHandler handler = Debug ? VM_DebugHandler(state, word) : frame->buffer->handlers[frame->instructionIndex];
            ++frame->instructionIndex;
            frame->pc = pc + VM_InstructionLength(word);
            try {
                sp = handler(word, sp, frame->buffer->code + pc + 4, state);
            } catch (const VXLXLException& raised) {
                g_pCurrentVMState = state;
                if (!TakeNativeException(raised))
                    throw;
            } catch (const VMThrowToOuterRun&) {
                g_pCurrentVMState = state;
            }
            if (g_ExceptionUnwinding) [[unlikely]] {
                if (g_VMResume.state != state)
                    return sp;
                ResumeAtHandler(state, sp);
            }
        }
        // Code that runs off its end leaves no return or exit to release
        // what its stack holds.
        if (!state->returned && !state->ended)
            VMUnwind_ReleaseAtEnd(state, sp);
        if (state->depth <= 0)
            return sp;
        sp = VM_PopFrame(sp, state) - sizeof(RValue);
        RValue_SetReal(reinterpret_cast<RValue*>(sp), 0.0);
    }
}

}  // namespace

uint8_t* VM_Run(VMState* state, uint8_t* sp)
{
    return g_VMDebugLoop ? Dispatch<true>(state, sp) : Dispatch<false>(state, sp);
}

namespace {

// Ends a run on every way out: unlinks the state, gives the block back and
// frees the locals the run made.
struct RunScope {
    VMState* state;
    VMState* previousCurrent;
    const VMState* savedArgumentsRun;
    VXObjectBase* savedSelf;
    RValue* callerArguments;
    int32_t callerCount;
    int uncaught = std::uncaught_exceptions();
    // The texts of a builtin whose argument conversion runs this code outlive the run.
    ArgScratchFloor scratchFloor = Arg_RaiseScratchFloor();

    ~RunScope()
    {
        if (state->next)
            state->next = nullptr;
        if (previousCurrent)
            previousCurrent->next = nullptr;
        g_pCurrentVMState = previousCurrent;
        // An error ends the run: every frame's values go with it.
        const bool unwinding = g_ExceptionUnwinding || std::uncaught_exceptions() > uncaught;
        VMUnwind_PopFrames(state, 0, unwinding);
        if (unwinding)
            VMUnwind_ReleaseFrame(state, 0);
        VMTry_DeleteAll(state->frame);
        ReturnArguments();
        g_pArgumentsRun = savedArgumentsRun;
        g_pCurrentSelf = savedSelf;
        Arg_ResetScratch();
        Arg_LowerScratchFloor(scratchFloor);
        if (!state->frame->localsGiven)
            VM_FreeLocals(state->frame->locals);
        VM_FreeLocalSlots(state);
        StackBlock_Return(state->stackBase);
    }

    // The argument area goes back over the caller's array by bytes, so a
    // store into an argument slot is seen by the caller; also after an
    // exception, since the area owns what the slots hold by then.
    void ReturnArguments()
    {
        if (callerCount > 0)
            memcpy(callerArguments, VM_Arguments(state), size_t(callerCount) * sizeof(RValue));
        for (int32_t i = callerCount; i < state->frame->argumentCount; ++i)
            RValue_Free(&VM_Arguments(state)[i]);
    }
};

void Exec(CCode* code, VXObjectBase* self, VXObjectBase* other, RValue* result, VXObjectBase* locals, int32_t argc,
          RValue* args)
{
    if (!code || !code->bytecode || !VMBuffer_Prepare(code->bytecode))
        return;
    VMStack_CheckNativeHeadroom(code->name);
    GC_SetScriptRoots(VM_MarkRoots);
    if (VM_Tracing())
        Console_Printf("script = %s\n", code->name ? code->name : "");
    VMBuffer* buffer = code->bytecode;
    const int32_t count = argc > DeclaredArguments(code) ? argc : DeclaredArguments(code);
    // A run's own frame pays once for the most locals any code has.
    const int32_t slotCount = code->localsCount > 0 ? code->localsCount : g_VarMaxLocals;
    const int32_t slots = locals || slotCount > VM_MAX_LOCAL_SLOTS ? 0 : slotCount;

    VMState state{};
    state.stackBase = StackBlock_Take();
    state.stackSize = VM_STACK_BLOCK;
    uint8_t* end = VM_StackEnd(&state);
    auto* arguments = reinterpret_cast<RValue*>(end - 16 - int64_t(count) * 16);
    if (uint8_t* top = reinterpret_cast<uint8_t*>(arguments);
        top - state.stackBase < VM_STACK_MARGIN + int32_t(sizeof(VMFrame)) + slots * 16) {
        StackBlock_Return(state.stackBase);
        Error_Print("too many arguments for %s", code->name ? code->name : "");
        return;
    }
    if (argc > 0)
        memcpy(arguments, args, size_t(argc) * sizeof(RValue));
    SetUndefinedRange(arguments + argc, count - argc);

    RunScope scope{&state, g_pCurrentVMState, g_pArgumentsRun, g_pCurrentSelf, args, argc};
    g_pCurrentSelf = self;
    // The run's frames keep the arguments from here on.
    g_pArgumentsRun = &state;

    auto* frame = reinterpret_cast<VMFrame*>(reinterpret_cast<uint8_t*>(arguments) - sizeof(VMFrame));
    memset(frame, 0, sizeof(VMFrame));
    frame->marker = VM_FRAME_MARKER;
    frame->callerFrameOffset = -1;
    frame->argumentCount = count;
    frame->self = self;
    frame->other = other;
    frame->code = code;
    frame->buffer = buffer;
    frame->pc = buffer->entry;
    frame->locals = locals;
    frame->localsGiven = locals ? 1 : 0;
    frame->localsDue = locals ? 0 : g_VarMaxLocals;
    frame->localSlots = slots;
    state.frame = frame;
    state.previous = g_pCurrentVMState;
    if (state.previous)
        state.previous->next = &state;
    VM_LoadIndex(&state);
    for (int32_t i = 0; i < slots; ++i)
        RValue_SetUnset(&VM_LocalSlots(&state)[i]);
    VM_TakeLocalCells(&state);

    uint8_t* sp = VM_Run(&state, VM_OperandTop(&state));
    if (!g_ExceptionUnwinding)
        TakeResult(&state, sp, result);
}

}  // namespace

void VM_Exec(CCode* code, VXObjectBase* self, VXObjectBase* other, RValue* result, VXObjectBase* locals, int32_t argc,
             RValue* args)
{
    // While a throw passes to an outer run's handler no game code starts: the
    // engine work that let it pass goes on (a collection, an instance's
    // events). A run that ends with such a throw, its own or one passing
    // through it, passes it on: unwinding lasts until that handler's run
    // resumes there.
    const auto passing = [] { return g_ExceptionUnwinding && g_VMResume.state; };
    if (passing())
        return;
    Exec(code, self, other, result, locals, argc, args);
    if (passing())
        throw VMThrowToOuterRun{};
}
