// What every compiled unit of the game shares: its temporaries, the
// own-variable writes with their collector roots, the inline element read of
// a local value and the loop counter's increment.
#pragma once

#include <cstdint>

#include "Files/Code/CallStack.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"

// A temporary: starts unset, frees what it owns on every way out.
struct GameTemp : RValue {
    GameTemp() { RValue_SetUnset(this); }
    ~GameTemp() { RValue_Free(this); }
    GameTemp(const GameTemp&) = delete;
    GameTemp& operator=(const GameTemp&) = delete;
};

// Ready-made constants of the units.
inline RValue Game_Real(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

inline RValue Game_Bool(bool b)
{
    RValue v;
    v.real = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

// The number and truth constants the units pass by address.
inline RValue g_Zero = Game_Real(0.0);
inline RValue g_One = Game_Real(1.0);
inline RValue g_True = Game_Bool(true);
inline RValue g_False = Game_Bool(false);

// A string constant of a unit: made by its initialiser, freed by its finaliser.
void GameConstant_Make(RValue* constant, const char* text);
void GameConstant_Free(RValue* constant);

// Script argument k, or undefined when the caller passed fewer.
const RValue* Game_Argument(int argc, RValue** args, int k, RValue* undefinedValue);

// Own variables of self, by id.
inline RValue* Game_ReadOwn(VXObjectBase* self, int32_t id)
{
    return self->GetMemberForRead(id);
}
// A value that cannot hold a reference (a number or bool constant).
void Game_WriteOwnPlain(VXObjectBase* self, int32_t id, const RValue* value);
// Any other value: self stays a collector root while it takes the reference.
void Game_WriteOwn(VXObjectBase* self, int32_t id, const RValue* value);

// Writes a variable of every instance of an object; a value that may hold a
// reference keeps the object's first instance a collector root meanwhile.
void Game_WriteOnObjectPlain(int32_t object, int32_t id, const RValue* value);
void Game_WriteOnObject(int32_t object, int32_t id, const RValue* value);

// Element 0 of a local value, with the array checks reported by the runtime.
void Game_ReadLocalElement0(RValue* out, const RValue* local);

// The loop counter's ++ by kind; a real counter inline.
void Game_IncrementByKind(RValue* counter);
inline void Game_Increment(RValue* counter)
{
    if (RValue_Kind(counter) == VALUE_REAL) {
        RValue_SetReal(counter, counter->real + 1.0);
        return;
    }
    Game_IncrementByKind(counter);
}

// A number argument of a direct call; a real read inline.
inline float Game_Float(const RValue* v)
{
    return float(RValue_Kind(v) == VALUE_REAL ? v->real : RValue_GetReal(v));
}

// The counters' += n and -= n; a real inline.
inline void Game_AddInt(RValue* v, int64_t n)
{
    if (RValue_Kind(v) == VALUE_REAL) {
        v->real += double(n);
        return;
    }
    RValue_AddIntAssign(v, n);
}

inline void Game_SubInt(RValue* v, int64_t n)
{
    if (RValue_Kind(v) == VALUE_REAL) {
        v->real -= double(n);
        return;
    }
    RValue_SubInt(v, v, n);
}

// The counted loop's test: i below n (not when the two cannot be ordered).
// Two reals compare inline as RValue_Compare does, within the epsilon.
bool Game_BelowByKind(const RValue* i, const RValue* n);
inline bool Game_Below(const RValue* i, const RValue* n)
{
    if (RValue_Kind(i) == VALUE_REAL && RValue_Kind(n) == VALUE_REAL) {
        const double d = i->real - n->real;
        if (d == d)
            return d < 0.0 && !(-d <= g_MathEpsilon);
    }
    return Game_BelowByKind(i, n);
}
bool Game_Equal(const RValue* a, const RValue* b);

// mod on the doubles truncated to an integer, div truncating toward zero.
int32_t Game_ModInt(double value, double divisor);
int32_t Game_DivInt(double value, int64_t divisor);
