// Shared fixtures of the ds tests: builtins called through the builtin table
// with values that release themselves, the consoles and script errors
// collected, and every structure freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestConsole.h"
#include "tests/support/TestValues.h"

namespace dstest {

using ::ArrayOf;
using ::Bool;
using ::Call;
using ::Int32;
using ::Int64;
using ::NewStruct;
using ::Number;
using ::Real;
using ::Str;
using ::Text;
using ::Typed;
using ::Val;

// The ds family registered once, the consoles and errors collected, the
// precision and grid checks as at start-up, and every structure freed after.
class DsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("ds_exists", &id))
            DS_Init();
        debug.Install(g_pDebugConsole);
        output.Install(g_pOutputConsole);
        g_DsPrecision = 1e-08;
        DS_SetGridAccess(true);
    }

    void TearDown() override { DS_FreeAll(); }

    // A new structure of each kind by its create builtin.
    static double NewList() { return Number(Call("ds_list_create")); }
    static double NewMap() { return Number(Call("ds_map_create")); }
    static double NewGrid(int w, int h) { return Number(Call("ds_grid_create", {Real(w), Real(h)})); }

    ErrorCapture errors;
    TestConsole debug;
    TestConsole output;
};

}  // namespace dstest
