// The platform family in the builtin table, its builtins called as compiled
// code calls them, and the debug console's lines collected.
#pragma once

#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/TestConsole.h"
#include "tests/support/TestValues.h"

namespace vexatest {

// The family once per process, as start-up registers it.
inline void RegisterFamily()
{
    int32_t id = -1;
    if (Function_Find("os_is_paused", &id))
        return;
    DsMutex_Create();
    VexaFunctions_Init();
    Win8Functions_Init();
}

inline double RealOf(const Val& value)
{
    return RValue_Kind(&value.v) == VALUE_REAL ? value.v.real : -12345.0;
}

class VexaTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterFamily(); }
};

}  // namespace vexatest
