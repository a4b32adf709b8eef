// The game-control, math, miscellaneous and time-source families in the
// builtin table, in start-up order.
#pragma once

#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Game/Game_Register.h"
#include "Files/Function/Math/Math_Register.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Function/Time/Time_Register.h"
#include "tests/support/BuiltinsTestSupport.h"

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
