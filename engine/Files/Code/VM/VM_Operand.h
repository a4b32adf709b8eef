// Operands of the computing handlers: a stack value of a declared type,
// resolved to the kind of value it holds, and the result place.
#pragma once

#include <cstdint>

#include "Files/Code/VM/VM_Internal.h"

enum ResolvedKind : uint8_t {
    RESOLVED_DOUBLE,
    RESOLVED_INT,
    RESOLVED_LONG,
    RESOLVED_BOOL,
    RESOLVED_STRING,
    RESOLVED_BAD,
};

struct VMOperand {
    ResolvedKind kind;
    double d;
    int64_t l;  // int32 and bool values too
    const char* text;  // string operands: never null
    uint32_t declared;
    RValue* variable;  // the stack RValue of a variable operand
    uint8_t* at;  // where it lies on the stack
};

// Reads the operand of a declared type at p; a variable of a kind no
// computation takes resolves to RESOLVED_BAD.
void VMOperand_Read(VMOperand* operand, uint8_t* p, uint32_t declared);
// Releases what the stack slot of the operand holds.
void VMOperand_Release(VMOperand* operand);
// The text of the error for a bad variable operand ("illegal array use"...).
const char* VMOperand_BadText(const RValue* variable);

// The value a handler computed.
struct VMResult {
    ResolvedKind kind;
    double d;
    int64_t l;
    RefString* string;
};

// Writes the result into a place of the given width at p (16: a variable of
// the result's kind; 8: a double, int64 or string pointer; 4: an int32 or bool).
void VMResult_Store(const VMResult* result, uint8_t* p, int32_t width);
// The width of the result place of a typed binary operation.
int32_t VM_BinaryPlace(uint32_t opcode, uint32_t word);
