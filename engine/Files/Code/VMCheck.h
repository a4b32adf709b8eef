// The checker of bytecode bodies: instruction boundaries, operands, branch
// targets, variable and function numbers, and the stack depth at every
// instruction, so that a malformed body is refused before it runs.
#pragma once

#include <cstdint>

class VMBuffer;

struct VMCheckFault {
    int32_t pc;
    const char* reason;
};

// Whole instructions, none running past the end, the entry on one of them.
bool VMCheck_Layout(const VMBuffer* buffer, VMCheckFault* fault);
// Walks every path from the buffer's entry (and from the try targets it
// finds) and checks each instruction; records the stack depth of each try
// target in the buffer's handler depths. Needs the index map.
bool VMCheck_Body(VMBuffer* buffer, VMCheckFault* fault);

// Whether the pushenv at pc finds a target value below its -9 (the
// instruction before it pushed the constant -9).
bool VMCheck_PushEnvTakesValue(const VMBuffer* buffer, int32_t pc);

// The result place of a typed binary operation for a pair (left type << 4 |
// right type), or -1 for a pair it has none for.
int32_t VMCheck_BinaryResult(uint32_t opcode, int32_t pair);
