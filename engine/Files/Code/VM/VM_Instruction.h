// The bytecode encoding: instruction words, operand types and their widths
// on the value stack, variable reference words and scopes.
#pragma once

#include <cstdint>

// Opcode bytes (bits 24-31 of the word).
enum VMOpcode : uint32_t {
    OP_POPV = 0x05,
    OP_CONV = 0x07,
    OP_MUL = 0x08,
    OP_DIV = 0x09,
    OP_REM = 0x0A,
    OP_MOD = 0x0B,
    OP_ADD = 0x0C,
    OP_SUB = 0x0D,
    OP_AND = 0x0E,
    OP_OR = 0x0F,
    OP_XOR = 0x10,
    OP_NEG = 0x11,
    OP_NOT = 0x12,
    OP_SHL = 0x13,
    OP_SHR = 0x14,
    OP_SET = 0x15,
    OP_POP = 0x45,
    OP_PUSHV = 0x80,
    OP_PUSHI = 0x84,
    OP_DUP = 0x86,
    OP_CALLV = 0x99,
    OP_RET = 0x9C,
    OP_EXIT = 0x9D,
    OP_POPZ = 0x9E,
    OP_B = 0xB6,
    OP_BT = 0xB7,
    OP_BF = 0xB8,
    OP_PUSHENV = 0xBA,
    OP_POPENV = 0xBB,
    OP_PUSH = 0xC0,
    OP_PUSHLOC = 0xC1,
    OP_PUSHGLB = 0xC2,
    OP_PUSHBLTN = 0xC3,
    OP_CALL = 0xD9,
    OP_EXTENDED = 0xFF,
};

// Operand types (type1 bits 16-19, type2 bits 20-23).
enum VMType : uint32_t {
    VT_DOUBLE = 0,
    VT_FLOAT = 1,
    VT_INT = 2,
    VT_LONG = 3,
    VT_BOOL = 4,
    VT_VAR = 5,
    VT_STRING = 6,
    VT_DEBUG_STRING = 7,
    VT_DELETE = 8,
    VT_UNDEFINED = 9,
    VT_SHORT = 15,
};

// Scopes of a variable reference.
enum VMScope : int32_t {
    SCOPE_SELF = -1,
    SCOPE_OTHER = -2,
    SCOPE_ALL = -3,
    SCOPE_NOONE = -4,
    SCOPE_GLOBAL = -5,
    SCOPE_UNQUALIFIED = -6,
    SCOPE_LOCAL = -7,
    SCOPE_SELF_LOCALS_FIRST = -8,
    SCOPE_STACKTOP = -9,
    SCOPE_ARRAY_STYLE = -10,
    SCOPE_CHAIN = -11,
    SCOPE_LOCALS_CHAIN = -12,
    SCOPE_ARGUMENT_SCOPE = -13,
    SCOPE_NONE = -14,
    SCOPE_ARGUMENT = -15,
    SCOPE_STATIC = -16,
};

// Extended opcodes (0xFF), by the signed short field.
enum VMExtended : int32_t {
    EXT_BREAK = 0,
    EXT_CHKINDEX = -1,
    EXT_PUSHAF = -2,
    EXT_POPAF = -3,
    EXT_PUSHAC = -4,
    EXT_SETOWNER = -5,
    EXT_ISSTATICOK = -6,
    EXT_SETSTATIC = -7,
    EXT_SAVEAREF = -8,
    EXT_RESTOREAREF = -9,
    EXT_ISNULLISH = -10,
};

constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
constexpr uint32_t VM_HAS_OPERAND = 0x40000000u;

// Reference word bits.
constexpr uint32_t REF_ID_MASK = 0x7FFFFFFu;
constexpr uint32_t REF_FOR_WRITE = 1u << 28;
constexpr uint32_t REF_SCOPE_IN_WORD = 1u << 29;
constexpr uint32_t REF_INSTANCE_SCOPE = 1u << 30;
constexpr uint32_t REF_NO_INDEX = 1u << 31;

inline uint32_t VM_Opcode(uint32_t word)
{
    return word >> 24;
}
inline uint32_t VM_Slot(uint32_t word)
{
    return (word >> 24) & 0x1F;
}
inline uint32_t VM_Type1(uint32_t word)
{
    return (word >> 16) & 0xF;
}
inline uint32_t VM_Type2(uint32_t word)
{
    return (word >> 20) & 0xF;
}
inline uint32_t VM_Mode(uint32_t word)
{
    return (word >> 8) & 0xF;
}
inline int32_t VM_Short(uint32_t word)
{
    return int16_t(word & 0xFFFF);
}
// The branch displacement in bytes (bits 0-22, a signed count of words).
inline int32_t VM_BranchBytes(uint32_t word)
{
    return int32_t(word << 9) >> 7;
}
inline bool VM_HasOperand(uint32_t word)
{
    return (word & VM_HAS_OPERAND) != 0;
}

// Bytes a value of the type takes on the value stack.
inline int32_t VM_TypeWidth(uint32_t type)
{
    switch (type) {
    case VT_DOUBLE:
    case VT_LONG:
    case VT_STRING:
    case VT_DEBUG_STRING:
        return 8;
    case VT_FLOAT:
    case VT_INT:
    case VT_BOOL:
    case VT_SHORT:
        return 4;
    case VT_VAR:
        return 16;
    default:
        return 0;
    }
}

// Bytes that follow the word when it has an operand (by type1).
inline int32_t Bytecode_OperandSize(uint32_t type)
{
    if (type == VT_DOUBLE || type == VT_LONG)
        return 8;
    return type < 8 ? 4 : 0;
}

// The length of a whole instruction.
inline int32_t VM_InstructionLength(uint32_t word)
{
    return 4 + (VM_HasOperand(word) ? Bytecode_OperandSize(VM_Type1(word)) : 0);
}
