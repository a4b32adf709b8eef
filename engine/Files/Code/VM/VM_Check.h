// The checker of bytecode bodies: instruction boundaries, operands, branch
// targets, variable and function numbers, and the kinds of the values on the
// stack at every instruction, so that a malformed body is refused before it
// runs.
#pragma once

#include <cstdint>

class VMBuffer;

struct VMCheckFault {
    int32_t pc;
    const char* reason;
};

// What one instruction does to the stack, in bytes.
struct VMEffect {
    int32_t pops = 0;
    int32_t pushes = 0;
    int32_t needs = 0;  // bytes that must be there (at least pops)
    bool fallsThrough = true;
    bool branches = false;
    int32_t envChange = 0;  // +1 opens a with frame, -1 closes one
    // The 16 bytes below the popped ones are replaced where they stand
    // (pushaf's element, pushac's reference); pushes counts beyond them.
    bool replacesBelow = false;
    // What the instruction leaves is an element reference.
    bool element = false;
};

// Whole instructions, none running past the end, the entry on one of them.
bool VMCheck_Layout(const VMBuffer* buffer, VMCheckFault* fault);
// Walks every path from the buffer's entry (and from the try targets it
// finds) and checks each instruction; records the stack depth of each try
// target in the buffer's handler depths and the deepest depth of all in its
// maxDepth. Needs the index map.
bool VMCheck_Body(VMBuffer* buffer, VMCheckFault* fault);

// The effect of the instruction at pc of a checked body.
bool VMCheck_Effect(const VMBuffer* buffer, int32_t pc, VMEffect* effect);
// True when the instruction at pc calls the try hook with constant targets.
bool VMCheck_TryHookTargets(const VMBuffer* buffer, int32_t pc, int32_t* catchPc, int32_t* finallyPc);

// The start of the instruction that ends at pc, or -1.
int32_t VMCheck_PreviousStart(const VMBuffer* buffer, int32_t pc);

// Whether the pushenv at pc finds a target value below its -9 (the
// instruction before it pushed the constant -9).
bool VMCheck_PushEnvTakesValue(const VMBuffer* buffer, int32_t pc);

// The result place of a typed binary operation for a pair (left type << 4 |
// right type), or -1 for a pair it has none for.
int32_t VMCheck_BinaryResult(uint32_t opcode, int32_t pair);
