// zip_unzip: entries land under the destination in the save area; names
// that climb out or start at the root unpack nothing.
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "Files/IO/Unzip.h"
#include "tests/files/FilesTestSupport.h"

namespace {

using namespace filestest;
using Unzip = FileTest;

// Writes an archive with these (name, bytes) entries; a name ending in "/" is a folder.
void WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An ASSERT in a helper only returns from the helper; the calling test carries on with
    // whatever archive there is.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // Names must not be empty here, because back() needs at least one character.
        if (name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // The 0 means libzip does not take over the buffer. It reads the bytes only in zip_close,
        // so entries must stay alive until then.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).string());
    }
    // Directory iteration has no fixed order, so the names are sorted to compare equal to a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Unzip, EntriesLandUnderTheDestinationInTheSaveArea)
{
    // The folder entry counts as well: two files and "dir/" make the 3.
    WriteArchive(program / "pack.zip", {{"good.txt", "hello"}, {"dir/", ""}, {"sub/a.txt", "deep"}});
    EXPECT_EQ(Call("zip_unzip", {"pack.zip", "out"}).Real(), 3);
    EXPECT_EQ(ReadFile(save / "out" / "good.txt"), "hello");
    EXPECT_EQ(ReadFile(save / "out" / "sub" / "a.txt"), "deep");
}

TEST_F(Unzip, NamesThatClimbOutOrStartAtTheRootUnpackNothing)
{
    // From data/FilesTest/out three steps up lead to root, so this name would land in
    // root/outside.
    const std::string escape = "../../../outside/evil.txt";
    WriteArchive(program / "bad.zip", {{"../evil.txt", "x"},
                                       {"a/../../evil.txt", "x"},
                                       {escape, "x"},
                                       {"..\\evil.txt", "x"},
                                       {"/tmp/lx_unzip_evil.txt", "x"},
                                       {"C:/evil.txt", "x"},
                                       {"fine.txt", "ok"}});
    EXPECT_EQ(Call("zip_unzip", {"bad.zip", "out"}).Real(), 1);
    // Listing all of root catches a file that landed in any folder below it; the archive itself is
    // the one other entry.
    EXPECT_EQ(FilesUnder(root), (std::vector<std::string>{"data/FilesTest/out/fine.txt", "program/bad.zip"}));
    // This path lies outside root, so the listing cannot show it.
    EXPECT_FALSE(fs::exists("/tmp/lx_unzip_evil.txt"));
    EXPECT_NE(console.text.find("UNZIP: Refused entry name ../evil.txt\n"), std::string::npos);
}

TEST_F(Unzip, TheWrittenPathsFillTheNameSlotsAndAMissingArchiveIsLogged)
{
    WriteArchive(program / "pack.zip", {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
    // Two slots for three files: the third path has nowhere to go, but its entry is still unpacked
    // and counted.
    char names[2][16] = {};
    EXPECT_EQ(Command_Unzip("pack.zip", "out", 2, 16, &names[0][0]), 3);
    EXPECT_STREQ(names[0], "out/one.txt");
    EXPECT_STREQ(names[1], "out/two.txt");
    EXPECT_EQ(Call("zip_unzip", {"missing.zip", "out"}).Real(), 0);
    EXPECT_NE(console.text.find("Unable to open missing.zip for decompression\n"), std::string::npos);
}

}  // namespace
