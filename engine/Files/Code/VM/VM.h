// The bytecode interpreter: prepared code buffers, the value stack, the
// interpreter state of each run, frame records, and the entry points.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class CCode;
class CScript;
class VMBuffer;
struct VMStackMap;
struct VMState;
struct VMTryRecord;

// (instruction word, stack pointer, operand, state) -> new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);

// What a call of a script by its number found the last time it ran: the
// script, its code and prepared buffer, the instruction number of the
// buffer's entry and the bytes its frame takes below the arguments. Good
// while the epoch is the current one and the script still holds that code.
struct VMCallCache {
    uint32_t epoch;
    int32_t entryIndex;
    CScript* script;
    CCode* code;
    VMBuffer* buffer;
    int32_t room;
};

// Moves on whenever the script table, a script's code or a prepared buffer
// changes, so that every call cache filled before goes stale.
extern uint32_t g_VMCodeEpoch;
inline void VM_CodeChanged()
{
    ++g_VMCodeEpoch;
}

// A code buffer and its prepared form. The handler array and the index map
// depend only on the bytes and are shared by every buffer over one code pointer.
class VMBuffer {
public:
    VMBuffer(uint8_t* code, int32_t size, int32_t localsCount, int32_t argumentWord, int32_t entry = 0);
    virtual ~VMBuffer();

    int32_t size;
    int32_t localsCount;
    int32_t argumentWord;  // count in bits 0-12, flags in bits 13-15
    uint8_t* code;
    VMHandler* handlers = nullptr;
    int32_t* indexMap = nullptr;
    // Where the code object starts running.
    int32_t entry;
    // Whether this buffer frees the bytes (a copy made for it).
    bool ownsCode = false;
    // Set by a preparation that refused the bytes; the code never runs.
    bool invalid = false;
    // The stack depth of each try target the checker found (-1 elsewhere);
    // shared like the index map.
    int32_t* handlerDepth = nullptr;
    // The inline form of each instruction the fast loop may run without its
    // handler (a VMFastOp), shared like the handler array.
    uint8_t* fastOps = nullptr;
    // A call cache for each instruction, where the code has a call the fast
    // loop runs; null otherwise. Shared like the handler array.
    VMCallCache* callCache = nullptr;
    // A word for each instruction's form, shared like the forms: a member
    // read's or store's guess at the member's map slot, checked before it
    // is used; for a set before a bt or bf, the places of the difference at
    // which the branch goes.
    int32_t* formHints = nullptr;
    // The instruction number each b, bt and bf goes to (the end's number for
    // the code's end), shared like the forms: a taken branch finds its target
    // without the index map.
    int32_t* branchTargets = nullptr;
    // The deepest the stack goes below the frame's start, in bytes, on any
    // path the checker found from the entry; -1 until checked.
    int32_t maxDepth = -1;
    // The number of strings of a debugger snippet, which its type-7 operands
    // name; -1 for game bytecode, where such operands are refused.
    int32_t snippetStrings = -1;
    // The values each instruction finds on the stack below its operands, as
    // the checker worked them out; shared like the index map.
    VMStackMap* stackMap = nullptr;
};

// Builds or shares the handler array and index map; false (with a message
// through Error_Print) when the bytes are malformed.
bool VMBuffer_Prepare(VMBuffer* buffer);

// The record every script call leaves on the value stack, right below its
// arguments, and the run its own below the run's arguments: what the frame
// runs with and where it resumes. The state reaches the running frame's
// through its frame pointer, so a call and a return switch that pointer
// rather than copying the fields. Positions are offsets from the block's
// end, so they survive growth; the arguments lie right above the record.
// Like the values around it, it may sit at a 4-byte boundary.
#pragma pack(push, 4)
struct VMFrame {
    uint32_t marker;
    int32_t callerFrameOffset;
    // The frame's place: while it calls, where it resumes, with the
    // instruction number there, which a return takes as it is rather than
    // from the index map.
    int32_t pc;
    int32_t instructionIndex;
    int32_t argumentCount;
    int32_t localsGiven;
    // The slot count of the locals object the frame makes on first use
    // (locals is null until then); 0 when none is due.
    int32_t localsDue;
    // The frame's local slots on the value stack, right below its record;
    // they hold its locals until a locals object is due and made, which
    // takes their values over.
    int32_t localSlots;
    VXObjectBase* self;
    VXObjectBase* other;
    CCode* code;
    // The code's prepared buffer: its bytes, size and tables.
    VMBuffer* buffer;
    VXObjectBase* locals;
    VMTryRecord* tryRecord;
    // The self a constructor's call was made with and the prototype it had
    // before, which it gets back when the frame is left, whatever self the
    // frame then runs as (a with target's); not set for other code.
    VXObjectBase* constructed;
    VXObjectBase* selfPrototype;
};
#pragma pack(pop)
static_assert(sizeof(VMFrame) == 96);
constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

struct VMState {
    VMState* next;
    VMState* previous;
    uint8_t* stackBase;
    // The running frame's record, its arguments right above it.
    VMFrame* frame;
    int32_t stackSize;
    int32_t depth;
    int32_t currentPc;
    // Where the fast loop finds the running frame's locals: its slots, or
    // the locals object's slot array once it has one.
    uint32_t localCellCount;
    RValue* localCells;
    // Set by a ret at depth 0: the value on top is the run's result.
    bool returned;
    // Set where an exit or an error ends the run: what its stack held is
    // released already.
    bool ended;
    // The arguments of the builtin that the running frame's instruction
    // calls, while it runs; null otherwise.
    RValue* callArguments;
    int32_t callArgumentCount;
    // Copies of the values the running frame's instruction took off the
    // stack and still needs while code it calls runs (a callv's function and
    // self, the struct whose member a read or store runs an accessor of, the
    // operands a JS-style operation converts), for the collector; null
    // otherwise.
    const RValue* heldValues;
    int32_t heldCount;
    // Set while the debugger holds the running frame before its current
    // instruction, whose operands are still on the stack.
    bool heldBeforeInstruction;
};

constexpr int32_t VM_STACK_BLOCK = 32768;
constexpr int32_t VM_STACK_GROWTH = 16384;
constexpr int32_t VM_STACK_MARGIN = 1024;
// The most a run's value stack grows to; positions in it are 32-bit offsets.
constexpr int32_t VM_STACK_MOST = 1 << 30;

// The innermost run, and the globals shared with compiled code and builtins.
// The running frame's arguments are the script's arguments (Script_Arguments).
extern VMState* g_pCurrentVMState;
// Set while a debugger is connected: the debug loop runs.
extern bool g_VMDebugLoop;
// Clear: the fast loop runs every instruction through its handler (tests only).
extern bool g_VMFastPaths;
// "-trace": each run and script call writes its name to the error console.
extern bool g_VMTrace;
// debug_event("VMBadRefsIgnore"): reads through bad targets give undefined
// and stores into them are dropped, without a message.
extern bool g_VMIgnoreBadReferences;

// Thrown natively out of a run whose code threw to a handler of an outer
// run: the native code between, a builtin that ran the code, goes at once
// and runs no more game code, and the outer run's loop resumes at the
// handler with the thrown value. An event's dispatch ends with its code,
// and the engine's work around the event goes on.
struct VMThrowToOuterRun { };

// Runs the bytecode of a code object. result receives the value left on top;
// locals null makes a new locals object. The argument area is copied back
// into args afterwards unless the run ended by an exception. A throw whose
// handler is in an outer run leaves by VMThrowToOuterRun; a run asked for
// until that handler takes it does not start and leaves result as it was.
void VM_Exec(CCode* code, VXObjectBase* self, VXObjectBase* other, RValue* result, VXObjectBase* locals, int32_t argc,
             RValue* args);

uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMState* state, VXObjectBase* locals);
uint8_t* VM_PopFrame(uint8_t* sp, VMState* state);
// Makes room for bytes more below sp; returns the (possibly moved) stack pointer.
uint8_t* VMStack_Grow(uint8_t* sp, VMState* state, int32_t bytes);
uint8_t* VM_Extended(uint32_t word, int32_t shortField, uint8_t* sp, const uint8_t* operand, VMState* state,
                     bool rewind);
// The array container savearef keeps and restorearef puts back.
extern RefDynamicArrayOfRValue* g_pSavedArrayContainer;
// The interpreter's fatal error: a script exception unless errors are suppressed,
// in which case the running code just ends.
void VM_Error(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
VXObjectBase* VM_NewLocals(int32_t slotCount);
// The locals object of the running frame, made now when it is due.
VXObjectBase* VM_Locals(VMState* state);
void VM_FreeLocals(VXObjectBase* locals);

// Stops the program on a frame record without its marker.
[[noreturn]] void VM_FrameCorrupt();
// The frame record of a state, checked; an unmarked record stops the program.
inline VMFrame* VM_CheckFrame(VMFrame* frame)
{
    if (!frame || frame->marker != VM_FRAME_MARKER) [[unlikely]]
        VM_FrameCorrupt();
    return frame;
}
// The end of the state's stack block.
inline uint8_t* VM_StackEnd(const VMState* state)
{
    return state->stackBase + state->stackSize;
}
// The caller's frame of a frame record, or null.
inline VMFrame* VM_CallerFrame(const VMState* state, const VMFrame* frame)
{
    if (frame->callerFrameOffset < 0)
        return nullptr;
    return reinterpret_cast<VMFrame*>(VM_StackEnd(state) - frame->callerFrameOffset);
}
// The arguments of the frame a record describes: right above it.
inline RValue* VM_FrameArguments(const VMFrame* frame)
{
    return reinterpret_cast<RValue*>(const_cast<VMFrame*>(frame) + 1);
}

// A frame's local slots, right below its record.
inline RValue* VM_FrameSlots(const VMFrame* frame)
{
    return reinterpret_cast<RValue*>(const_cast<VMFrame*>(frame)) - frame->localSlots;
}
// The running frame's arguments.
inline RValue* VM_Arguments(const VMState* state)
{
    return VM_FrameArguments(state->frame);
}
// The running frame's local slots.
inline RValue* VM_LocalSlots(const VMState* state)
{
    return VM_FrameSlots(state->frame);
}
// Where the running frame's operand stack starts: below its local slots.
inline uint8_t* VM_OperandTop(const VMState* state)
{
    return reinterpret_cast<uint8_t*>(VM_LocalSlots(state));
}
// A frame keeps at most this many locals on the value stack; one with more
// makes its locals object on first use.
constexpr int32_t VM_MAX_LOCAL_SLOTS = 256;

// The locals count of code that does not say it: one more than the highest
// local id a pushl, or a push or pop of scope -7, names; 0 when none does,
// or when that count is more than the stack keeps (a count that large would
// size each call's locals object by it).
int32_t VM_LocalsUsed(const uint8_t* code, int32_t size);

// Sets pc and the instruction index to a target.
void VM_Jump(VMState* state, int32_t pc);

// The strings of the debugger snippet that runs, which type-7 pushes name;
// null and 0 when none runs.
void VM_SetSnippetStrings(char* const* strings, int32_t count);

// The strings that push.s names: entry i is a file offset of a length and text.
void VM_SetStringTable(const uint8_t* fileBase, const uint8_t* offsets, int32_t count);

// Frees the shared prepared tables (at shutdown).
void VM_FreePrepared();
