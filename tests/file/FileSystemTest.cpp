// Files and folders by script name: both places for reads, the save area for changes.
#include <algorithm>
#include <vector>

#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using FileSystem = FileTest;

// Every name a search gives, in order.
std::vector<std::string> FindAll(const char* mask, double attributes)
{
    // An empty text from file_find_first or file_find_next ends the search, and the close lets the
    // next one start afresh. The order is kept, because the tests check which folder's names come
    // first.
    std::vector<std::string> names;
    for (std::string name = Text(Call("file_find_first", {mask, attributes})); !name.empty();
         name = Text(Call("file_find_next")))
        names.push_back(name);
    Call("file_find_close");
    return names;
}

// Takes its own copy, so the caller's list keeps the order found. A folder lists its names in no
// fixed order, so lists are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileSystem, AFileExistsInEitherPlaceAndAFolderIsNoFile)
{
    WriteFile(ProgramPath("own.txt"), "");
    WriteFile(SavePath("saved.txt"), "");
    fs::create_directories(program / "folder");
    EXPECT_EQ(Number(Call("file_exists", {"own.txt"})), 1);
    EXPECT_EQ(Number(Call("file_exists", {"saved.txt"})), 1);
    EXPECT_EQ(Number(Call("file_exists", {"folder"})), 0);
    EXPECT_EQ(Number(Call("file_exists", {"none.txt"})), 0);
}

TEST_F(FileSystem, OnlyFilesOfTheSaveAreaAreDeletedOrRenamed)
{
    WriteFile(ProgramPath("own.txt"), "own");
    EXPECT_EQ(Number(Call("file_delete", {"own.txt"})), 0);
    EXPECT_TRUE(fs::exists(ProgramPath("own.txt")));
    // A rename has three outcomes: undefined when the source is not in the save area, 0 when the
    // target name is taken, and 1 when it is done.
    EXPECT_TRUE(Call("file_rename", {"own.txt", "new.txt"}).IsUndefined());
    WriteFile(SavePath("a.txt"), "a");
    WriteFile(SavePath("taken.txt"), "taken");
    EXPECT_EQ(Number(Call("file_rename", {"a.txt", "taken.txt"})), 0) << "an existing file is never replaced";
    EXPECT_EQ(Number(Call("file_rename", {"a.txt", "b.txt"})), 1);
    EXPECT_EQ(ReadFile(SavePath("b.txt")), "a");
    EXPECT_EQ(Number(Call("file_delete", {"b.txt"})), 1);
    EXPECT_FALSE(fs::exists(SavePath("b.txt")));
}

TEST_F(FileSystem, ACopyReadsEitherPlaceAndWritesTheSaveArea)
{
    WriteFile(ProgramPath("template.txt"), "template");
    // Here 0 means success and -1 failure, unlike file_rename and file_delete, where 1 is success.
    // The missing folder "copies" is made on the way.
    EXPECT_EQ(Number(Call("file_copy", {"template.txt", "copies/one.txt"})), 0);
    EXPECT_EQ(ReadFile(SavePath("copies/one.txt")), "template");
    // Emptying the target before reading the source would lose the content here, since both are
    // one file.
    EXPECT_EQ(Number(Call("file_copy", {"copies/one.txt", "copies/one.txt"})), 0);
    EXPECT_EQ(ReadFile(SavePath("copies/one.txt")), "template") << "a copy onto itself keeps the content";
    EXPECT_EQ(Number(Call("file_copy", {"none.txt", "x.txt"})), -1);
    EXPECT_EQ(console.Text(), "Unable to open source file none.txt\n");
    console.Clear();
    // The folder lies beside the program and save folders, within neither, so the sandbox refuses
    // to write there.
    const std::string refused = (outside / "x.txt").string();
    EXPECT_EQ(Number(Call("file_copy", {"template.txt", refused})), -1);
    // Looks for the message anywhere in the text, as the refusal may log a line of its own beside
    // it.
    EXPECT_NE(console.Text().find("Unable to open destination file " + refused + "\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(refused));
}

TEST_F(FileSystem, FoldersAreMadeSeenAndDestroyedWhole)
{
    // Both levels are made in one call, though "saves" does not exist yet.
    EXPECT_EQ(Number(Call("directory_create", {"saves/slot1"})), 1);
    EXPECT_TRUE(fs::is_directory(save / "saves/slot1"));
    WriteFile(save / "saves/slot1/data.txt", "x");
    fs::create_directories(program / "levels");
    EXPECT_EQ(Number(Call("directory_exists", {"saves"})), 1);
    EXPECT_EQ(Number(Call("directory_exists", {"levels"})), 1) << "the game's own folders count";
    EXPECT_EQ(Number(Call("directory_exists", {"none"})), 0);
    // The folder still holds slot1 and its file, so this also shows that a folder need not be
    // empty. The call has no result to check, which is why the disk is looked at.
    EXPECT_TRUE(Call("directory_destroy", {"saves"}).IsUndefined());
    EXPECT_FALSE(fs::exists(save / "saves"));
    Call("directory_destroy", {"levels"});
    EXPECT_TRUE(fs::exists(program / "levels")) << "the game's own folders are never destroyed";
    EXPECT_EQ(Number(Call("directory_create", {(outside / "made").string()})), 0);
    EXPECT_FALSE(fs::exists(outside / "made"));
}

TEST_F(FileSystem, ASearchListsTheSaveAreaFirstAndEachNameOnce)
{
    WriteFile(SavePath("b.txt"), "");
    WriteFile(SavePath("both.txt"), "");
    WriteFile(ProgramPath("both.txt"), "");
    WriteFile(ProgramPath("a.txt"), "");
    WriteFile(ProgramPath("image.png"), "");
    // A folder whose name fits the mask: it must stay out of a search with attributes 0 and appear
    // with 0x10.
    fs::create_directories(program / "dir.txt");
    const std::vector<std::string> files = FindAll("*.txt", 0);
    // Stops the test on a wrong count, because the lines below index up to files[2].
    ASSERT_EQ(files.size(), 3u);
    // The first two may come in either order, being from the same folder, but "a.txt" must follow
    // them because it is in the program folder alone.
    EXPECT_EQ(Sorted({files[0], files[1]}), (std::vector<std::string>{"b.txt", "both.txt"}));
    EXPECT_EQ(files[2], "a.txt");
    EXPECT_EQ(Sorted(FindAll("*.txt", 0x10)), (std::vector<std::string>{"a.txt", "b.txt", "both.txt", "dir.txt"}));
    EXPECT_EQ(FindAll("*.none", 0), std::vector<std::string>{});
    EXPECT_EQ(Text(Call("file_find_next")), "") << "a closed search gives nothing";
}

TEST_F(FileSystem, ASearchOfThousandsOfNamesInBothPlacesGivesEachOnce)
{
    constexpr int kNames = 3000;
    // The save area holds the first two thirds, the program folder the last two.
    for (int i = 0; i < kNames; ++i) {
        // f0 to f1999 go to the save area and f1000 to f2999 to the program folder. The 1000 names
        // from f1000 to f1999 are in both, so 4000 files must give 3000 names.
        const std::string name = "f" + std::to_string(i);
        if (i < 2 * kNames / 3)
            WriteFile(SavePath(name), "");
        if (i >= kNames / 3)
            WriteFile(ProgramPath(name), "");
    }
    const std::vector<std::string> found = FindAll("*", 0);
    // Must hold before the list is cut at 2000 below, which would run past the end of a shorter
    // one.
    ASSERT_EQ(found.size(), size_t(kNames));
    std::vector<std::string> expected;
    for (int i = 0; i < kNames; ++i)
        expected.push_back("f" + std::to_string(i));
    EXPECT_EQ(Sorted(found), Sorted(expected));
    const std::vector<std::string> saved(found.begin(), found.begin() + 2 * kNames / 3);
    // Cuts the expected names to f0 to f1999, those of the save area. It has to follow the full
    // comparison above, which needs all 3000.
    expected.resize(2 * kNames / 3);
    EXPECT_EQ(Sorted(saved), Sorted(expected)) << "the save area's names come first";
}

TEST_F(FileSystem, ASearchForAttributesTakesFilesThatHaveOne)
{
    WriteFile(ProgramPath("plain.txt"), "");
    WriteFile(ProgramPath(".hidden.txt"), "");
    // With 0x02 a file must have that bit, so "plain.txt" is left out; the leading dot is what
    // makes a file hidden.
    EXPECT_EQ(FindAll("*.txt", 0x02), std::vector<std::string>{".hidden.txt"});
    // The second argument is a mask: the answer holds those of the file's bits that are also in
    // it. A missing file gives 0.
    EXPECT_EQ(Number(Call("file_attributes", {"plain.txt", 0x37})), 0x20);
    EXPECT_EQ(Number(Call("file_attributes", {".hidden.txt", 0x02})), 0x02);
    EXPECT_EQ(Number(Call("file_attributes", {"none.txt", 0x37})), 0);
}

}  // namespace
