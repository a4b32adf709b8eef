// File-name strings, command-line parameters and the environment.
#include "Win32/CommandLine_Parse.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using FileName = FileTest;

// Checks the builtins that take file names apart, then the command-line and environment builtins.
// Splitting a name with a folder in it is plain text work, so those cases need no files. A bare
// name is different: the answer depends on whether the file is in the save folder or the program
// folder.
TEST_F(FileName, NamesSplitAsScriptsExpect)
{
    // A new extension is put on as given, so "a.png" with "txt" becomes "atxt", but a name without
    // a dot gets one: "noext.txt". The extension is looked for in the whole path, folders
    // included, hence ".dir\file". Both slashes separate folders, and filename_dir drops the last
    // one unless it is the root.
    const struct {
        const char* builtin;
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"filename_change_ext", "a.png", ".txt", "a.txt"},
        {"filename_change_ext", "a.png", "txt", "atxt"},
        {"filename_change_ext", "noext", "txt", "noext.txt"},
        {"filename_change_ext", "noext", ".txt", "noext.txt"},
        {"filename_change_ext", "noext", "", "noext"},
        {"filename_ext", "C:\\my.dir\\file", nullptr, ".dir\\file"},
        {"filename_name", "C:\\a/b.txt", nullptr, "b.txt"},
        {"filename_path", "C:\\games\\x.sav", nullptr, "C:\\games\\"},
        {"filename_dir", "C:\\games\\x.sav", nullptr, "C:\\games"},
        {"filename_path", "/home/u/x.sav", nullptr, "/home/u/"},
        {"filename_dir", "/home/u/x.sav", nullptr, "/home/u"},
        {"filename_dir", "/x.sav", nullptr, "/"},
        {"filename_path", "", nullptr, ""},
        {"filename_drive", "C:\\x", nullptr, "C:"},
        {"filename_drive", "/home/u/x.sav", nullptr, ""},
    };
    for (const auto& c : cases) {
        // Null marks a builtin that takes just a path; an empty extension is still passed as a
        // second argument.
        const Val result = c.extension ? Call(c.builtin, {c.path, c.extension}) : Call(c.builtin, {c.path});
        EXPECT_EQ(Text(result), c.expected) << c.builtin << "(" << c.path << ")";
    }
}

TEST_F(FileName, ABareNameTakesTheFolderWhereTheFileIs)
{
    WriteFile(SavePath("scores.txt"), "");
    WriteFile(ProgramPath("own.txt"), "");
    EXPECT_EQ(Text(Call("filename_path", {"scores.txt"})), save.string() + "/");
    EXPECT_EQ(Text(Call("filename_dir", {"scores.txt"})), save.string());
    EXPECT_EQ(Text(Call("filename_dir", {"own.txt"})), program.string());
    // A bare name found in neither folder gives an empty text, not the current folder.
    EXPECT_EQ(Text(Call("filename_path", {"none.txt"})), "");
    EXPECT_EQ(Text(Call("filename_dir", {"none.txt"})), "");
}

TEST_F(FileName, ParametersAndEnvironmentVariables)
{
    // The quotes hold "my game.win" together as one argument. The count of 3 includes "runner" at
    // index 0.
    CommandLine_Parse("runner \"my game.win\" last");
    ASSERT_EQ(Number(Call("parameter_count")), 3);
    EXPECT_EQ(Text(Call("parameter_string", {1.0})), "my game.win");
    EXPECT_EQ(Text(Call("parameter_string", {-1.0})), "");
    // The count itself is one past the last index, and like -1 it gives an empty text.
    EXPECT_EQ(Text(Call("parameter_string", {double(g_ArgumentCount)})), "");
    setenv("LX_FILES_TEST", "value", 1);
    EXPECT_EQ(Text(Call("environment_get_variable", {"LX_FILES_TEST"})), "value");
    unsetenv("LX_FILES_TEST");
    EXPECT_EQ(Text(Call("environment_get_variable", {"LX_FILES_TEST"})), "");
}

}  // namespace
