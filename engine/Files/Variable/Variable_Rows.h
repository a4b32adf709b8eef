// The rows of the builtin variables, kept by family, and the conversions
// their setters share. The registrars list the names in registry order and
// take each row from the family that defines it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Files/Code/Variable/Variable_BuiltIn.h"

// Clears the registry, then registers the instance variables and the game variables.
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGame();
// The registrar of the rollback variables, which the game-variable registrar
// calls last. Start-up sets it; without one they are not registered.
using VariableRegistrar = void (*)();
void Variable_SetRollbackRegistrar(VariableRegistrar registrar);
void Variable_RegisterRollback();

struct BuiltinVariableRow {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
};

struct BuiltinVariableRows {
    const BuiltinVariableRow* rows;
    int32_t count;
};

template <int32_t N>
constexpr BuiltinVariableRows RowsOf(const BuiltinVariableRow (&rows)[N])
{
    return {rows, N};
}

// Adds the named rows in the order of the names.
void Variable_RegisterRows(const char* const* names, int32_t count,
                           std::initializer_list<BuiltinVariableRows> families);

// A setter's value as a real (converted, and reported when it has no number).
double Variable_Real(const RValue* value);
// To the nearest integer, halves to even.
int32_t Variable_Round(double x);
// Narrowed to float first, then rounded.
int32_t Variable_RoundFloat(double x);
// Rounded, x > 0.5: how a flag is written.
bool Variable_RoundedFlag(double x);

// The families of instance variables.
BuiltinVariableRows VariableRows_InstanceMotion();
BuiltinVariableRows VariableRows_InstanceState();
BuiltinVariableRows VariableRows_InstanceImage();
BuiltinVariableRows VariableRows_InstancePath();
BuiltinVariableRows VariableRows_InstancePhysics();
BuiltinVariableRows VariableRows_InstanceGlobals();

// The families of game variables.
BuiltinVariableRows VariableRows_GameArguments();
BuiltinVariableRows VariableRows_GameInfo();
BuiltinVariableRows VariableRows_GameRoom();
BuiltinVariableRows VariableRows_GameScore();
BuiltinVariableRows VariableRows_GameBackgrounds();
BuiltinVariableRows VariableRows_GameViews();
BuiltinVariableRows VariableRows_GameInput();
BuiltinVariableRows VariableRows_GameClock();
