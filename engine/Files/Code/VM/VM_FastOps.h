// The fast loop's inline forms: the common instructions run in the loop
// itself, with pc and the stack pointer in registers, while their values
// are of kinds that own nothing. Any other value, and every other
// instruction, leaves the instruction to its handler, which does the same
// work in the general way.
#pragma once

#include <cstdint>

#include "Files/Code/VM/VM_Internal.h"

enum VMFastOp : uint8_t {
    FASTOP_NONE,
    FASTOP_PUSH8,  // push of a double or int64 constant
    FASTOP_PUSH4,  // push of an int32, float or bool constant
    FASTOP_PUSH_SHORT,  // pushi, or push of a short: the short field as int32
    FASTOP_CONV_D_V,
    FASTOP_CONV_I_V,
    FASTOP_PUSH_LOCAL,  // pushl
    FASTOP_POP_LOCAL,  // pop.v.v into a local, without an index
    FASTOP_PUSH_ARGUMENT,  // push.v of an argument of the running frame
    FASTOP_POPZ_V,
    FASTOP_ARITH_VV,  // add, sub or mul, mode 0, of two variables
    FASTOP_ARITH_DV,  // the same with a double on top
    FASTOP_ARITH_VD,  // the same with a double below
    FASTOP_SET_VV,  // set of kinds 1-6 on two variables
    FASTOP_SET_DV,
    FASTOP_SET_VD,
    FASTOP_B,
    FASTOP_BT,
    FASTOP_BF,
    // Four instructions as one, each beginning with a pushl that runs alone
    // when the values do not suit the whole: a local compared with a double
    // constant and a bt or bf on the outcome,
    FASTOP_LOCAL_COMPARE_BRANCH,
    // a local and a double constant added, subtracted or multiplied into a
    // local,
    FASTOP_LOCAL_ARITH_CONSTANT,
    // two locals added, subtracted or multiplied into a local.
    FASTOP_LOCALS_ARITH,
    FASTOP_CONV_V_I,  // conv.v.i of a real
    FASTOP_PUSH_MEMBER,  // push.v of a member of the struct on top, without an index
    FASTOP_PUSH_SELF_MEMBER,  // push.v of a member of self, a struct, without an index
    FASTOP_POP_SELF_MEMBER,  // pop.v.v into a member of self, a struct, without an index
    FASTOP_PUSH_LOCAL_ELEMENT,  // push.v of an element of a local array
    FASTOP_CALL_SCRIPT,  // call of a script by its number
    FASTOP_RET_V,  // ret.v from a script call
    // An argument compared with a double constant and a bt or bf on the
    // outcome, four instructions beginning with an argument push that runs
    // alone when the values do not suit the whole,
    FASTOP_ARGUMENT_COMPARE_BRANCH,
    // and an argument with a double constant added, subtracted or
    // multiplied onto the stack, three instructions.
    FASTOP_ARGUMENT_ARITH_CONSTANT,
    FASTOP_CALLV,  // callv of a method over prepared code
    // A pushl and a push.v of a member of the struct it pushed, without an
    // index: the member read from the local's struct, or the pushl alone.
    FASTOP_LOCAL_MEMBER,
    // pop.v.v into a member of the struct on top, without an index; the
    // member is made when the struct and its prototype lack it.
    FASTOP_POP_MEMBER,
    // A pushl, a push.v of a member of its struct and an add, sub or mul of
    // two variables: a real member and the real below it as one, or the
    // member read alone.
    FASTOP_LOCAL_MEMBER_ARITH,
    // A pushl, a conv.v.i and a push.v of a local array's element: the
    // element at a real local's value, or the pushl alone.
    FASTOP_LOCAL_ELEMENT_AT_LOCAL,
    // An argument pushed and the ret.v after it, or the push alone.
    FASTOP_ARGUMENT_RETURN,
    // Two variables added, subtracted or multiplied and the ret.v after
    // them, or the sum alone.
    FASTOP_ARITH_RETURN,
    // A pushl, a push.v of a member of its struct and a callv: the member
    // read from the local's struct and the callv's own form after it, or the
    // pushl alone.
    FASTOP_LOCAL_MEMBER_CALL,
    // push.v -1 X; push.v -13 N; add, sub or mul.v.v; pop.v.v -1 X; push.v
    // -1 X; ret.v: a real member of self and a real argument combined into
    // that member and returned, or the member push alone.
    FASTOP_SELF_MEMBER_UPDATE_RETURN,
    // An argument with a double constant added, subtracted or multiplied
    // and a call of a script by its number: the call's own form after the
    // sum, or the argument push alone.
    FASTOP_ARGUMENT_ARITH_CALL,
    // FASTOP_LOCAL_ARITH_CONSTANT followed by b: the branch's own form after
    // the store, or the pushl alone.
    FASTOP_LOCAL_ARITH_CONSTANT_BRANCH,
    // FASTOP_ARGUMENT_COMPARE_BRANCH followed by push.v -13 M and ret.v: the
    // argument return's own form where the branch is not taken, or the
    // argument push alone.
    FASTOP_ARGUMENT_COMPARE_RETURN,
    // pushl X; push.v -9 N; add, sub or mul.v.v; pop.v.v -7 Y: a real member
    // of a local's struct and the real below it combined into a local, or
    // the three before the pop alone.
    FASTOP_LOCAL_MEMBER_ARITH_STORE,
    // pushl X; conv.v.i; push.v -7 A idx; pop.v.v -7 Y: a local array's
    // element at a real local's value stored into a local, or the three
    // before the pop alone.
    FASTOP_LOCAL_ELEMENT_AT_LOCAL_STORE,
    // pushl X; pushl Y; push.v -9 N; add, sub or mul.v.v: a real local and a
    // real member of another local's struct combined, or the first pushl
    // alone.
    FASTOP_LOCALS_MEMBER_ARITH,
    FASTOP_PUSH_ARRAY_ELEMENT,  // pushaf of an array's element
    FASTOP_POP_ARRAY_ELEMENT,  // popaf into an array's element
    FASTOP_POP_LOCAL_ELEMENT,  // pop.v.v into an element of a local array
    FASTOP_CALL_BUILTIN,  // call of a builtin by its number
    // div, rem or mod, mode 0, of a variable and a variable, a double or an
    // int32, either on top: two reals.
    FASTOP_DIVIDE,
    // Operand-typed forms, each beginning with a pushl that runs alone when
    // the values do not suit the whole: two locals compared and a bt or bf
    // on the outcome,
    FASTOP_LOCALS_COMPARE_BRANCH,
    // two locals added, subtracted or multiplied onto the stack,
    FASTOP_LOCALS_ARITH_PUSH,
    // a local and a double constant added, subtracted or multiplied onto
    // the stack.
    FASTOP_LOCAL_CONSTANT_ARITH,
    // A pushl, a conv.v.i and a pushaf: the element of the array on top at
    // a real local's value, or the pushl alone.
    FASTOP_ROW_ELEMENT_AT_LOCAL,
    // pushl X; conv.v.i; push.v -7 A idx; pushl Y; conv.v.i; pushaf: the
    // element at a real local's value of a row that a local array holds at
    // another's, read without the row's copy, or the first three alone.
    FASTOP_ROW_OF_LOCAL_ELEMENT,
    FASTOP_PUSH_GLOBAL,  // push.v of a global, without an index
    FASTOP_PUSHG,  // pushg
    FASTOP_POP_GLOBAL,  // pop.v.v into a global that is set, without an index
    FASTOP_DUP,  // dup of values that own nothing, and its swap mode of int32s and variables
    FASTOP_CHECK_INDEX,  // chkindex of an index in range
    FASTOP_SET_OWNER,  // setowner
    FASTOP_PUSH_BUILTIN,  // pushb: the handler's read without leaving the loop
    // add, sub or mul, mode 0, of a variable and an int32, either on top.
    FASTOP_ARITH_MIXED,
    // set of kinds 1-6 on a variable and an int32, either on top.
    FASTOP_SET_MIXED,
    FASTOP_CONV_B_V,
    FASTOP_CONV_V_B,  // conv.v.b of a number, a bool or undefined
    // Forms of two to three instructions that fall back to the first one's
    // own form where the values do not suit the whole: a double constant
    // and the variable on top added, subtracted, multiplied or divided
    // (div, rem, mod) onto it,
    FASTOP_CONSTANT_OP,
    // the same with a pushi constant,
    FASTOP_SHORT_OP,
    // and pushl X before that pushi,
    FASTOP_LOCAL_SHORT_OP,
    // a push.d and a conv.d.v: the constant as a variable,
    FASTOP_PUSH_REAL,
    // a push.i or push.b and a conv.i.v or conv.b.v,
    FASTOP_PUSH_WORD,
    // a set of kinds 1-6 on reals and a bt or bf on the outcome,
    FASTOP_SET_BRANCH,
    // a push.d, a set.d.v of kinds 1-6 and a bt or bf: the variable on top
    // compared with the constant,
    FASTOP_CONSTANT_COMPARE_BRANCH,
    // pushl X; conv.v.i; pop.v.v -7 A idx: the value on top stored at a
    // real local's value,
    FASTOP_STORE_AT_LOCAL,
    // a two-operand form of reals and a pop.v.v into a local without an
    // index: the result stored there,
    FASTOP_OP_STORE,
    // pushl X or push.v -13 N and an add, sub or mul.v.v: the variable on
    // top combined with the local or the argument.
    FASTOP_LOCAL_OP,
    FASTOP_ARGUMENT_OP,
    // FASTOP_LOCAL_SHORT_OP followed by a pop.v.v into a local: the result
    // stored there.
    FASTOP_LOCAL_SHORT_OP_STORE,
    // pushl X and a call of a builtin with that one argument: where the
    // builtin is light, it reads the local's cell in place of a copy.
    FASTOP_LOCAL_LIGHT_CALL,
    // push.d C; conv.d.v; pop.v.v into a local: the constant stored there.
    FASTOP_STORE_REAL,
    // pushl X; conv.v.i; push.v -7 A idx; push.v -9 M: the member of the
    // struct a local array holds at a real local's value.
    FASTOP_ELEMENT_MEMBER,
    // pushl X; set.v.v K; bt or bf: the variable on top compared with X.
    FASTOP_LOCAL_SET_BRANCH,
    // pushl X; conv.v.i; push.v -7 A idx; call N 1: where the builtin is
    // light, it reads the element in place of a copy.
    FASTOP_ELEMENT_LIGHT_CALL,
    // conv.v.b and a bt or bf on it.
    FASTOP_BOOL_BRANCH,
    // conv.v.i; pop.v.v -7 A idx: the value below the index stored at it.
    FASTOP_STORE_AT_TOP,
    // FASTOP_CONSTANT_OP followed by a pop.v.v into a local.
    FASTOP_CONSTANT_OP_STORE,
    // push.v -13 N; set.v.v K; bt or bf: the variable on top compared with
    // the argument.
    FASTOP_ARGUMENT_SET_BRANCH,
    // push.v -13 N or pushl X; pop.v.v into a local: the value copied.
    FASTOP_ARGUMENT_STORE,
    FASTOP_LOCAL_COPY,
    // FASTOP_ARGUMENT_OP followed by a pop.v.v into a local.
    FASTOP_ARGUMENT_OP_STORE,
    // pushl X before FASTOP_LOCAL_SHORT_OP: both values pushed.
    FASTOP_LOCALS_SHORT_OP,
    // push.v -7 A write, with or without an index: the reference to a row
    // of a local array that the 2-D store after it writes through,
    FASTOP_PUSH_LOCAL_ROW,
    // and pushl X; conv.v.i before it: the row at a real local's value.
    FASTOP_ROW_AT_LOCAL,
    // add, sub or mul.v.v; pop.v.v into a local without an index: two reals
    // combined into the local.
    FASTOP_ARITH_STORE,
    FASTOP_ARRAY_CONTAINER,  // savearef and restorearef
    // A compound assignment to an element through a copy of its row's
    // reference and index: dup.i 4, pushaf, with savearef between or not,
    // the element read, or the dup alone;
    FASTOP_ELEMENT_READ,
    FASTOP_SAVED_ELEMENT_READ,
    // dupswap.i 4 5, popaf, with restorearef before or not: the value on
    // top stored through them, or the first alone.
    FASTOP_ELEMENT_WRITE,
    FASTOP_RESTORED_ELEMENT_WRITE,
    FASTOP_COUNT
};

// The inline form of the instruction (word and its operand), or FASTOP_NONE.
VMFastOp VM_FastOpOf(uint32_t word, const uint8_t* operand);
// Puts the joined forms over the first of each run of forms they
// join, in the forms of a buffer's instructions.
void VM_FastJoin(const VMBuffer* buffer, uint8_t* ops);

// Branches taken; every 4096th drains the window messages in the handler.
extern int32_t g_VMBranchCount;

// The call handlers of a builtin, full and light, and the pushb handler, for
// the fast loop: a
// native exception that a script handler takes leaves the exception
// unwinding and sp as it was.
uint8_t* VM_FastCallBuiltinCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);
uint8_t* VM_FastCallLightCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);
uint8_t* VM_FastCallLightOnCaught(RFunction* row, const RValue* argument, uint8_t* sp, VMState* state);
uint8_t* VM_FastPushBuiltinCaught(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);

// Runs the instructions from the state's pc while each has an inline form
// that applies to the values at hand; stops at the first that needs its
// handler (or at the end of the code) with pc and the instruction index on
// it. Each frame it enters gets the room its code's deepest stack needs
// first, from the checker's depth.
uint8_t* VMFast_Run(VMState* state, uint8_t* sp);
