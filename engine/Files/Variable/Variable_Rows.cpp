/*
 * Fills the builtin-variable registry from tables of rows and holds the number conversions that
 * setters share. Registration walks a list of names and looks each one up in the given families,
 * so the list fixes the order and the tables supply the functions.
 */
#include "Files/Variable/Variable_Rows.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Value/RValueConvert.h"
#include "Platform/Console.h"

namespace {

const BuiltinVariableRow* VariableRows_FindRow(const char* name, std::initializer_list<BuiltinVariableRows> families)
{
    for (const BuiltinVariableRows& family : families) {
        for (int32_t i = 0; i < family.count; ++i) {
            // The first match wins if two families define the same name.
            if (strcmp(family.rows[i].name, name) == 0)
                return &family.rows[i];
        }
    }
    return nullptr;
}

}  // namespace

void Variable_RegisterRows(const char* const* names, int32_t count, std::initializer_list<BuiltinVariableRows> families)
{
    for (int32_t i = 0; i < count; ++i) {
        const BuiltinVariableRow* row = VariableRows_FindRow(names[i], families);
        if (!row) {
            g_pErrorConsole->Output("INTERNAL ERROR: no row for the builtin variable %s\n", names[i]);
            // A name without a row is reported and skipped; the rest still register.
            continue;
        }
        Variable_BuiltIn_Add(row->name, row->getter, row->setter, row->setter == nullptr);
    }
}

double Variable_Real(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_GetReal(value);
}

int32_t Variable_Round(double x)
{
    return Real_ToInt32(std::nearbyint(x));
}

int32_t Variable_RoundFloat(double x)
{
    // 0.50000001 becomes 0.5f and rounds to 0, where Variable_Round gives 1.
    return Variable_Round(double(float(x)));
}

bool Variable_RoundedFlag(double x)
{
    return std::nearbyint(x) > 0.5;
}

void Variable_BuiltIn_Init()
{
    // Cleared first, so running it again starts from an empty registry.
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGame();
}
