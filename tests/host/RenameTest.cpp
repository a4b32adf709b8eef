// Renames with and without replacing what is at the new path.
#include "host/fs/Rename.h"
#include "tests/host/FsTestSupport.h"

namespace {

using Rename = FsTest;

// What stands at the new path before the rename. A dangling link has a value of its own because a
// check that follows links would find nothing there.
enum class AtTarget { Nothing, File, DanglingLink };

struct RenameCase {
    const char* rule;
    bool replace;
    AtTarget atTarget;
    // The expected return value, which also decides at which end the moved file is looked for.
    bool moved;
};

const RenameCase kRenameCases[] = {
    {"a free name is taken", false, AtTarget::Nothing, true},
    {"an existing file is never replaced", false, AtTarget::File, false},
    {"a link counts as taken, even to nothing", false, AtTarget::DanglingLink, false},
    {"a replacing rename takes the file's place", true, AtTarget::File, true},
};

TEST_F(Rename, NoReplaceRefusesAnyExistingTarget)
{
    int index = 0;
    for (const RenameCase& c : kRenameCases) {
        SCOPED_TRACE(c.rule);
        // Each case gets a numbered folder, 0 to 3, so nothing one leaves behind is in the way of
        // the next.
        const std::string folder = Path(std::to_string(index++));
        fs::create_directory(folder);
        const std::string from = folder + "/from";
        const std::string to = folder + "/to";
        Write(from, "moving");
        if (c.atTarget == AtTarget::File)
            Write(to, "there");
        if (c.atTarget == AtTarget::DanglingLink)
            fs::create_symlink(folder + "/nowhere", to);

        const bool renamed = c.replace ? host::Path_Rename(from.c_str(), to.c_str())
                                       : host::Path_RenameNoReplace(from.c_str(), to.c_str());
        EXPECT_EQ(renamed, c.moved);
        if (c.moved) {
            EXPECT_EQ(Read(to), "moving");
            EXPECT_FALSE(fs::exists(from));
            continue;
        }
        EXPECT_EQ(Read(from), "moving");
        if (c.atTarget == AtTarget::File) {
            EXPECT_EQ(Read(to), "there");
        } else {
            // Only the dangling link comes here, as the case with nothing at the target expects a
            // move. The link itself is looked at, since fs::exists would follow it and say false.
            EXPECT_TRUE(fs::is_symlink(to));
        }
    }
}

}  // namespace
