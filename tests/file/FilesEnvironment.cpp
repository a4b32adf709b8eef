// What start-up makes before a game runs: the file family in the builtin table.
#include <gtest/gtest.h>

#include "Files/Function/File/File_Register.h"

namespace {

class FilesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { File_Init(); }
};

[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(
    new FilesEnvironment);

}  // namespace
