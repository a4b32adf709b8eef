// Calling the game-control, miscellaneous and time-source families through
// the builtin table, with self and other, and the family lists as the
// registrars must hold them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Game/Game_Register.h"
#include "Files/Function/Math/Math_Register.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Function/Time/Time_Register.h"
#include "tests/math/BuiltinsTestSupport.h"

// Registers the families once per process, in start-up order.
inline void RegisterGameFamilies()
{
    int32_t id;
    if (Function_Find("event_inherited", &id))
        return;
    InitGameFunctions();
    InitMathFunctions();
    InitMiscFunctions();
    InitTimeFunctions();
}

inline Val CallOn(VXObjectBase* self, VXObjectBase* other, const char* name, std::initializer_list<Val> args = {})
{
    RegisterGameFamilies();
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> argv;
    for (const Val& arg : args)
        argv.push_back(const_cast<RValue*>(&arg.v));
    Val result;
    Builtin_Call(self, other, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

inline Val Fn(const char* name, std::initializer_list<Val> args = {})
{
    return CallOn(nullptr, nullptr, name, args);
}

struct FamilyRow {
    std::string name;
    int32_t argc;
};

// "name count, name count, ..." with -1 for any count.
inline std::vector<FamilyRow> ParseRows(const char* list)
{
    std::vector<FamilyRow> rows;
    std::stringstream stream(list);
    std::string entry;
    while (std::getline(stream, entry, ',')) {
        std::stringstream fields(entry);
        FamilyRow row;
        fields >> row.name >> row.argc;
        rows.push_back(row);
    }
    return rows;
}

// The registered rows from the first name on, as many as expected.
inline std::vector<FamilyRow> RegisteredFrom(const char* first, size_t count)
{
    RegisterGameFamilies();
    std::vector<FamilyRow> rows;
    int32_t id = -1;
    if (!Function_Find(first, &id))
        return rows;
    for (int32_t i = id; i < g_FunctionCount && rows.size() < count; ++i)
        rows.push_back({g_Functions[i].name, g_Functions[i].argc});
    return rows;
}
