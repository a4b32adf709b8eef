#include "tests/support/TestCleanup.h"

#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Function.h"

namespace {

std::vector<TestCleanup>& Cleanups()
{
    static std::vector<TestCleanup> cleanups;
    return cleanups;
}

// Fixtures register the families they call; the next test registers its own.
void EmptyBuiltinTable()
{
    Function_FreeTable();
}

class CleanupListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (TestCleanup cleanup : Cleanups())
            cleanup();
    }
};

}  // namespace

void TestCleanup_Add(TestCleanup cleanup)
{
    Cleanups().push_back(cleanup);
}

void TestCleanup_Install()
{
    TestCleanup_Add(EmptyBuiltinTable);
    testing::UnitTest::GetInstance()->listeners().Append(new CleanupListener);
}
