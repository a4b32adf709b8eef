// What the interpreter's own files share: the handler table, the stack
// helpers the handlers use, the resume point of a caught exception and the
// try records.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Try.h"

struct RFunction;

// Where the handler search decided to resume.
struct VMResume {
    VMState* state;
    int32_t resumeOffset;  // from the end of the state's stack block
};
extern VMResume g_VMResume;

// A try block of a frame; positions are offsets from the block's end.
struct VMTryRecord {
    VMTryRecord* outer;
    VXObjectBase* self;
    VXObjectBase* other;
    int32_t resumeOffset;
    int32_t catchPc;
    int32_t finallyPc;
};

// Releases the owned values on the stack of the state's innermost frame
// that lie deeper than keepDepth bytes below its frame record, as they stand
// while its instruction in progress runs (that instruction's operands are
// its own to release once it has started). A frame popped without a return
// goes through this.
void VMUnwind_ReleaseFrame(VMState* state, int32_t keepDepth);
// Pops the state's frames down to depth, innermost first, releasing what
// each leaves on its stack when an error ends them.
void VMUnwind_PopFrames(VMState* state, int32_t depth, bool release);
// Releases the owned values that the innermost frame's instruction in
// progress, a return or an exit, leaves on the operand stack at sp and
// under it, its own value taken.
void VMUnwind_ReleaseLeftOver(VMState* state, const uint8_t* sp);
// Releases what the running frame's code left on its stack at sp as it ran
// off its end.
void VMUnwind_ReleaseAtEnd(VMState* state, const uint8_t* sp);
// A return or exit at sp (its value taken) releases what the body left on
// the frame's operand stack under it: a with it returns from inside (whose
// visit list goes), a switch's value. Nothing is left in the common case.
inline void VM_ReleaseLeftOver(VMState* state, const uint8_t* sp)
{
    if (sp != VM_OperandTop(state)) [[unlikely]]
        VMUnwind_ReleaseLeftOver(state, sp);
}

// Grays what every run holds outside objects for the collector; each run
// installs it as the collector's script roots.
void VM_MarkRoots();

// Names values the running instruction took off the stack to the collector
// while code it calls runs; what was named before comes back after.
class VMHeldValues {
public:
    VMHeldValues(VMState* state, const RValue* values, int32_t count)
        : m_state(state), m_values(state->heldValues), m_count(state->heldCount)
    {
        state->heldValues = values;
        state->heldCount = count;
    }
    ~VMHeldValues()
    {
        m_state->heldValues = m_values;
        m_state->heldCount = m_count;
    }
    VMHeldValues(const VMHeldValues&) = delete;
    VMHeldValues& operator=(const VMHeldValues&) = delete;

private:
    VMState* m_state;
    const RValue* m_values;
    int32_t m_count;
};

// Tells the collector, while the debugger holds the running frame before
// its current instruction, that the instruction's operands are still on
// the stack.
class VMHeldBeforeInstruction {
public:
    explicit VMHeldBeforeInstruction(VMState* state) : m_state(state), m_was(state->heldBeforeInstruction)
    {
        state->heldBeforeInstruction = true;
    }
    ~VMHeldBeforeInstruction() { m_state->heldBeforeInstruction = m_was; }
    VMHeldBeforeInstruction(const VMHeldBeforeInstruction&) = delete;
    VMHeldBeforeInstruction& operator=(const VMHeldBeforeInstruction&) = delete;

private:
    VMState* m_state;
    bool m_was;
};

// Deletes every try record of a frame (null does nothing).
void VMTry_DeleteAll(VMFrame* frame);

// VM_CallScript with the callee's self chosen by the caller (method calls).
uint8_t* VM_CallScriptAs(CScript* script, int32_t argc, uint8_t* sp, VMState* state, VXObjectBase* locals,
                         VXObjectBase* self);

// The dispatch loop; returns the stack pointer when the run ends.
uint8_t* VM_Run(VMState* state, uint8_t* sp);
// The debug loop's fetch: break words go to the extended handler.
VMHandler VM_DebugHandler(VMState* state, uint32_t word);
// Ends the process with the overflow report when the native stack runs low.
void VMStack_CheckNativeHeadroom(const char* name);
// Ends the process with the overflow report: the value stack would pass its
// most, or its block cannot be had.
[[noreturn]] void VMStack_Overflow();

extern const VMHandler g_VMSlotHandlers[32];
VMHandler VM_FastForm(uint32_t word, const uint8_t* operand);

// The string add of two string values into left, a value that holds its own
// reference: the right text appended to left's record in place where
// nothing else holds it and its block has room, else a new record in
// left's place. False, with both as they were, where either is no string
// or the joined text would pass the string limit: the add handler then
// reports it and gives its result.
bool VM_AppendString(RValue* left, const RValue* right);

// The string a push.s operand names: a new record, or null for an empty entry.
RefString* VM_StringAt(int32_t index);
int32_t VM_StringCount();

// Packed stack access.
template <typename T>
inline T VM_Load(const uint8_t* p)
{
    T value;
    memcpy(&value, p, sizeof(T));
    return value;
}
template <typename T>
inline void VM_Store(uint8_t* p, T value)
{
    memcpy(p, &value, sizeof(T));
}
inline RValue* VM_Value(uint8_t* p)
{
    return reinterpret_cast<RValue*>(p);
}

// Takes a value of the declared type off the stack into out (a plain copy,
// references move with it); returns the stack pointer past it.
uint8_t* VM_PopTyped(uint8_t* sp, uint32_t type, RValue* out);
// Releases a value of the declared type on the stack; returns the pointer past it.
uint8_t* VM_Discard(uint8_t* sp, uint32_t type);

// Runs a handler's work on an operand that lies at sp; when the work ends
// by an error the operand is released, as it is the instruction's own.
template <typename Work>
inline uint8_t* VM_ReleasingOnError(uint8_t* sp, uint32_t type, Work&& work)
{
    try {
        return work();
    } catch (...) {
        VM_Discard(sp, type);
        throw;
    }
}

// Push of type 5: a variable read by scope.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);

// The handlers of the slot table.
uint8_t* VM_Push(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPushI(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_Pop(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoDup(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoConv(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoMul(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoDiv(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoRem(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoMod(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoAdd(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoSub(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoAnd(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoOr(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoXor(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoNeg(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoNot(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoShl(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoShr(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoSet(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoB(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoBt(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoBf(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoCall(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoRet(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoExit(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMState*);

// The fast forms.
uint8_t* VM_FastConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMState*);
// add.v.v, mode 0: two strings joined by VM_AppendString, anything else by the handler.
uint8_t* VM_FastAddVars(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_FastCallBuiltin(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_FastCallScript(uint32_t, uint8_t*, const uint8_t*, VMState*);
uint8_t* VM_FastPopLocal(uint32_t, uint8_t*, const uint8_t*, VMState*);
// The call of a light builtin by its number (the caller has checked the
// row's flag and that the profiler is off).
uint8_t* VM_CallLightBuiltin(uint32_t, uint8_t*, const uint8_t*, VMState*);
// The same with its one argument read where it stands, a cell nothing else
// changes while the builtin runs; the result is pushed.
uint8_t* VM_CallLightOn(RFunction* row, const RValue* argument, uint8_t* sp, VMState* state);
