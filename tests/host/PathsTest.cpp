// Absolute and folded forms of paths, against the working folder.
#include "host/fs/Paths.h"
#include "host/fs/WorkingFolder.h"
#include "tests/host/FsTestSupport.h"

namespace {

using Paths = FsTest;

TEST_F(Paths, NormalFormsFoldDotsAgainstTheWorkingFolder)
{
    // The working folder is shared by the whole process, so it is kept here and put back at the
    // end for the tests that run after.
    const std::string saved = host::WorkingFolder_Get();
    ASSERT_TRUE(host::WorkingFolder_Set(root.c_str()));
    EXPECT_EQ(fs::path(host::WorkingFolder_Get()), fs::canonical(root));
    const std::string here = host::WorkingFolder_Get();
    // A relative path is joined to the working folder before folding: "x/../y" becomes
    // here/x/../y, and x cancels with the dots to leave here/y.
    const struct {
        const char* path;
        std::string normal;
    } kCases[] = {
        {"/a/./b/../c", "/a/c"},
        {"/a//b/", "/a/b/"},
        {"x/../y", here + "/y"},
        {"../..", fs::path(here).parent_path().parent_path().string()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host::NormalAbsolutePath(c.path), c.normal);
    }
    EXPECT_FALSE(host::WorkingFolder_Set(Path("missing").c_str()));
    EXPECT_TRUE(host::WorkingFolder_Set(saved.c_str()));
}

}  // namespace
