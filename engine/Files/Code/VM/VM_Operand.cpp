/*
 * Turns typed stack slots into plain C++ values for the computing handlers and writes their
 * results back. VMOperand_Read picks the representation by the declared type, or by the variable's
 * own kind. It takes nothing over: an operand's text still belongs to its slot, so
 * VMOperand_Release comes after the last use of the operand. VMResult_Store overwrites its place
 * without releasing what was there.
 */
#include "Files/Code/VM/VM_Operand.h"

#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_Instruction.h"

namespace {

void ReadVariable(VMOperand* operand, RValue* value)
{
    operand->variable = value;
    switch (RValue_Kind(value)) {
    // A boolean variable computes as a double, while a declared VT_BOOL stays RESOLVED_BOOL.
    case VALUE_REAL:
    case VALUE_BOOL:
        operand->kind = RESOLVED_DOUBLE;
        operand->d = value->real;
        return;
    case VALUE_INT32:
        operand->kind = RESOLVED_INT;
        operand->l = value->v32;
        return;
    case VALUE_INT64:
        operand->kind = RESOLVED_LONG;
        operand->l = value->v64;
        return;
    case VALUE_STRING:
        operand->kind = RESOLVED_STRING;
        operand->text = RValue_Text(value) ? RValue_Text(value) : "";
        return;
    default:
        // The variable pointer is already set, so VMOperand_BadText can be given it to word the
        // error.
        operand->kind = RESOLVED_BAD;
        return;
    }
}

}  // namespace

void VMOperand_Read(VMOperand* operand, uint8_t* p, uint32_t declared)
{
    operand->declared = declared;
    operand->variable = nullptr;
    operand->at = p;
    operand->text = "";
    operand->d = 0.0;
    operand->l = 0;
    switch (declared) {
    case VT_DOUBLE:
        operand->kind = RESOLVED_DOUBLE;
        operand->d = VM_Load<double>(p);
        return;
    case VT_FLOAT:
        operand->kind = RESOLVED_DOUBLE;
        operand->d = VM_Load<float>(p);
        return;
    case VT_INT:
        operand->kind = RESOLVED_INT;
        operand->l = VM_Load<int32_t>(p);
        return;
    case VT_LONG:
        operand->kind = RESOLVED_LONG;
        operand->l = VM_Load<int64_t>(p);
        return;
    case VT_BOOL:
        operand->kind = RESOLVED_BOOL;
        operand->l = VM_Load<int32_t>(p);
        return;
    case VT_VAR:
        ReadVariable(operand, VM_Value(p));
        return;
    case VT_STRING: {
        const RefString* record = VM_Load<RefString*>(p);
        operand->kind = RESOLVED_STRING;
        operand->text = record && record->text ? record->text : "";
        return;
    }
    default:
        operand->kind = RESOLVED_BAD;
        return;
    }
}

void VMOperand_Release(VMOperand* operand)
{
    VM_Discard(operand->at, operand->declared);
}

const char* VMOperand_BadText(const RValue* variable)
{
    switch (RValue_Kind(variable)) {
    case VALUE_PTR:
    case VALUE_OBJECT:
        return "illegal pointer use";
    case VALUE_UNDEFINED:
        return "undefined value";
    case VALUE_ARRAY:
        return "illegal array use";
    default:
        return "Malformed variable";
    }
}

void VMResult_Store(const VMResult* result, uint8_t* p, int32_t width)
{
    if (width == 16) {
        RValue* value = VM_Value(p);
        value->flags = 0;
        switch (result->kind) {
        case RESOLVED_INT:
            // The full 8 bytes are cleared first, as v32 fills only half of them.
            value->v64 = 0;
            value->v32 = int32_t(result->l);
            value->kind = VALUE_INT32;
            return;
        case RESOLVED_LONG:
            value->v64 = result->l;
            value->kind = VALUE_INT64;
            return;
        case RESOLVED_BOOL:
            value->real = double(result->l);
            value->kind = VALUE_BOOL;
            return;
        case RESOLVED_STRING:
            // No reference is added here: the place takes over the one the result holds.
            value->str = result->string;
            value->kind = VALUE_STRING;
            return;
        default:
            value->real = result->d;
            value->kind = VALUE_REAL;
            return;
        }
    }
    if (width == 8) {
        // The result's kind picks the bit pattern, not the type the place is later read as: an int
        // 3 is stored as int64 3, not as 3.0.
        if (result->kind == RESOLVED_STRING)
            VM_Store<RefString*>(p, result->string);
        else if (result->kind == RESOLVED_DOUBLE)
            VM_Store<double>(p, result->d);
        else
            VM_Store<int64_t>(p, result->l);
        return;
    }
    // A double loses its fraction, so -2.9 gives -2; an int64 keeps its low 32 bits, so 4294967297
    // gives 1.
    if (result->kind == RESOLVED_DOUBLE)
        VM_Store<int32_t>(p, int32_t(result->d));
    else
        VM_Store<int32_t>(p, int32_t(result->l));
}

int32_t VM_BinaryPlace(uint32_t opcode, uint32_t word)
{
    // Both types go into one byte, the second in the high half: a second type of 2 and a first of
    // 5 make 0x25.
    return VMCheck_BinaryResult(opcode, int32_t((VM_Type2(word) << 4) | VM_Type1(word)));
}
