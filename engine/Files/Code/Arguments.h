// Reading a builtin's arguments. A wrong kind is reported with the running
// builtin's name, and the getter returns its neutral value.
#pragma once

#include <cstdint>
#include <memory>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"

class GCHeldValues;

// The arguments of a builtin that takes any number, for reading the first:
// a call that passed none reads it as undefined.
const RValue* Arg_FirstOrUndefined(int argc, const RValue* args);
// Shallow copies of the argc arguments (the caller keeps the values alive),
// then undefined ones up to slots, for a builtin that reads that many.
std::unique_ptr<RValue[]> Arg_Padded(const RValue* args, int32_t argc, int32_t slots);

double Arg_GetReal(const RValue* args, int index);
// Any kind of argument, as the two below read it.
float Arg_ConvertFloat(const RValue* args, int index);
int32_t Arg_ConvertInt32(const RValue* args, int index);

// A real, what compiled code nearly always passes, is read in place.
inline float Arg_GetFloat(const RValue* args, int index)
{
    const RValue* v = &args[index];
    return RValue_Kind(v) == VALUE_REAL ? float(v->real) : Arg_ConvertFloat(args, index);
}

inline int32_t Arg_GetInt32(const RValue* args, int index)
{
    const RValue* v = &args[index];
    return RValue_Kind(v) == VALUE_REAL ? int32_t(uint32_t(uint64_t(Real_ToInt64(v->real))))
                                        : Arg_ConvertInt32(args, index);
}
uint32_t Arg_GetUInt32(const RValue* args, int index);
int64_t Arg_GetInt64(const RValue* args, int index);
bool Arg_GetBool(const RValue* args, int index);
intptr_t Arg_GetPointer(const RValue* args, int index);
void* Arg_GetPointerStrict(const RValue* args, int index);
// Texts of non-string arguments live in a scratch area until its next reset.
const char* Arg_GetString(const RValue* args, int index);
// The record of a string argument, which keeps what walks of its text find
// (String_Walk.h); null for any other argument.
inline RefString* Arg_StringRecord(const RValue* args, int index)
{
    const RValue* v = &args[index];
    return RValue_Kind(v) == VALUE_STRING ? v->str : nullptr;
}

// Every builtin reads all of its arguments before it looks up a handle (a
// buffer, a ds structure, a file, a socket): converting a struct argument
// runs its "valueOf" or "toString", which may free what the handle names.
// A builtin that hands an argument on unread, to a core that converts it
// later, settles it first: a struct becomes the number or the text that
// reading it gives, and reading the settled value runs no script code.
enum class ArgAs {
    Number,  // as the numeric getters convert a struct
    Int64,  // as Arg_GetInt64 does
    Text,  // as Arg_GetString does
    Itself,  // kept: it is read in a way that runs no script code
};

class ArgSettled {
public:
    ArgSettled(const RValue* args, int index, ArgAs as);
    ~ArgSettled() { RValue_Free(&m_value); }
    ArgSettled(const ArgSettled&) = delete;
    ArgSettled& operator=(const ArgSettled&) = delete;

    // What to read in place of the argument, at index 0.
    const RValue* Value() const { return RValue_Kind(&m_value) == VALUE_UNSET ? m_argument : &m_value; }

private:
    const RValue* m_argument;
    RValue m_value;
};

// The items of an array argument, copied before any is read: reading an
// item may run script code (a struct's "valueOf") that shrinks, grows or
// frees the array. The copies are held for the collector while they live.
class ArgItems {
public:
    // The array's first count items; count is at most its length.
    ArgItems(const RefDynamicArrayOfRValue* array, int32_t count);
    // The first count values of a block another structure owns (a ds_list's).
    ArgItems(const RValue* items, int32_t count);
    ~ArgItems();
    ArgItems(const ArgItems&) = delete;
    ArgItems& operator=(const ArgItems&) = delete;

    // Read as a builtin's arguments: index i is item i.
    const RValue* Values() const { return m_values; }

private:
    RValue* m_values;
    int32_t m_count;
    std::unique_ptr<GCHeldValues> m_held;
};

// Set while the scratch area holds a text above its floor.
extern bool g_ArgScratchHeld;
void Arg_FreeScratch();

// Forgets every text handed out above the floor; the interpreter after each
// builtin call and the runner once per frame. Most calls hand out none and
// pay only the test.
inline void Arg_ResetScratch()
{
    if (g_ArgScratchHeld)
        Arg_FreeScratch();
}

// Where the scratch area stood when script code was entered from native
// code. Converting an argument may run script code, whose own builtin calls
// reset the area: they go back no further than the floor, so that the texts
// the converting builtin was handed stay readable until it returns.
struct ArgScratchFloor {
    void* block;
    int32_t used;
};
// Raises the floor to what is handed out now; returns the floor it replaces.
ArgScratchFloor Arg_RaiseScratchFloor();
// Puts back a floor that Arg_RaiseScratchFloor returned, once the run above it has reset.
void Arg_LowerScratchFloor(ArgScratchFloor previous);

// The readers of size, count, width, offset and index arguments that hold
// them past 32 bits, beside the getters above, which they stand on.
#include "Files/Code/ArgumentSize.h"
