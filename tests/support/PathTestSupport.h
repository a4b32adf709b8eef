// A fixture for the path and motion builtins: the game and resource families
// in the builtin table, instances as InstancesTest makes them, and every path
// freed after each test.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Path/Path_Load.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

class PathFamilyTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        if (!Function_Find("path_exists", &id))
            InitResourceFunctions();
    }

    void TearDown() override
    {
        Path_FreeAll();
        InstancesTest::TearDown();
    }
};
