// The JS-style variants of the computing opcodes.
#pragma once

#include <cstdint>

#include "Files/Code/VM/VM_Internal.h"

// Whether the handler runs a JS-style variant for this mode.
bool VM_JSModeApplies(uint32_t opcode, uint32_t mode);
// Binary variants: both operands popped, a variable pushed (undefined when
// the operation stops on an error).
uint8_t* VM_JSBinary(uint32_t word, uint8_t* sp, VMState* state, uint32_t opcode);
// neg, not and conv variants.
uint8_t* VM_JSUnary(uint32_t word, uint8_t* sp, VMState* state, uint32_t opcode);
