// What a body's stack holds at an instruction, in 4-byte units: the stack
// itself holds no types, so the checker and the unwinder both work them out
// by walking the instructions from the body's entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Code/VM/VM_Check.h"

// UNIT_ELEMENT is a read for writing's reference to an array's cell, which
// only the instructions of the write take (pushaf, pushac, popaf): stored,
// returned or passed on it would outlive the array it names.
enum UnitKind : uint8_t { UNIT_PLAIN, UNIT_VAR, UNIT_STRING, UNIT_ENV, UNIT_ELEMENT };

// One 4-byte unit of a frame's stack, counted from the frame record down.
struct Unit {
    UnitKind kind;
    uint8_t part;  // 0 at the value's lowest address
    uint32_t id;  // the value the unit belongs to
};
using Layout = std::vector<Unit>;

int32_t VMLayout_UnitsOf(UnitKind kind);

// A whole value whose lowest unit is at index i, or false for a torn one.
bool VMLayout_IsWhole(const Layout& layout, size_t i);
// True when every value from index from to the top is whole.
bool VMLayout_AllWhole(const Layout& layout, size_t from);

// The ids of the whole values that own or name something, in order.
std::vector<uint32_t> VMLayout_ValueIds(const Layout& layout);

// What is wrong with a move of bytes (dup's swap form, pop's move form)
// that left the layout after from one whose values were idsBefore: a value
// split, left in two places or dropped; null for a sound move.
const char* VMLayout_MoveFault(const std::vector<uint32_t>& idsBefore, const Layout& after);

// The layout after the instruction, for every instruction but popenv (whose
// branch keeps the frame and whose fall-through drops it). False when the
// layout holds fewer units than the instruction takes.
bool VMLayout_Step(uint32_t word, const VMEffect& effect, Layout& layout, uint32_t* lastId);
