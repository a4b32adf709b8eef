// zip_unzip: entries land under the destination in the save area; names
// that climb out or start at the root unpack nothing.
#include <zip.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/IO/Unzip.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using Unzip = FileTest;

// Writes an archive with these (name, bytes) entries; a name ending in "/" is a folder.
void WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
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
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Unzip, EntriesLandUnderTheDestinationInTheSaveArea)
{
    WriteArchive(program / "pack.zip", {{"good.txt", "hello"}, {"dir/", ""}, {"sub/a.txt", "deep"}});
    EXPECT_EQ(Number(Call("zip_unzip", {"pack.zip", "out"})), 3);
    EXPECT_EQ(ReadFile(save / "out" / "good.txt"), "hello");
    EXPECT_EQ(ReadFile(save / "out" / "sub" / "a.txt"), "deep");
}

TEST_F(Unzip, NamesThatClimbOutOrStartAtTheRootUnpackNothing)
{
    const std::string escape = "../../../outside/evil.txt";
    WriteArchive(program / "bad.zip",
                 {{"../evil.txt", "x"},
                  {"a/../../evil.txt", "x"},
                  {escape, "x"},
                  {"..\\evil.txt", "x"},
                  {"/tmp/lx_unzip_evil.txt", "x"},
                  {"C:/evil.txt", "x"},
                  {"fine.txt", "ok"}});
    EXPECT_EQ(Number(Call("zip_unzip", {"bad.zip", "out"})), 7);
    EXPECT_EQ(FilesUnder(root), (std::vector<std::string>{"data/FilesTest/out/fine.txt", "program/bad.zip"}));
    EXPECT_FALSE(fs::exists("/tmp/lx_unzip_evil.txt"));
    EXPECT_NE(console.Text().find("UNZIP: Refused entry name ../evil.txt\n"), std::string::npos);
}

TEST_F(Unzip, TheWrittenPathsFillTheNameSlotsAndAMissingArchiveIsLogged)
{
    WriteArchive(program / "pack.zip", {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
    char names[2][16] = {};
    EXPECT_EQ(Command_Unzip("pack.zip", "out", 2, 16, &names[0][0]), 3);
    EXPECT_STREQ(names[0], "out/one.txt");
    EXPECT_STREQ(names[1], "out/two.txt");
    EXPECT_EQ(Number(Call("zip_unzip", {"missing.zip", "out"})), 0);
    EXPECT_NE(console.Text().find("Unable to open missing.zip for decompression\n"), std::string::npos);
}

// Slot i names entry i, and every entry counts: a refused one leaves its slot
// empty, one that cannot be written keeps its name, a folder gets its name.
TEST_F(Unzip, EachEntryHasItsSlotAndCounts)
{
    WriteArchive(program / "pack.zip",
                 {{"one.txt", "1"},
                  {"../evil.txt", "x"},
                  {"three.txt", "3"},
                  {"blocked/four.txt", "4"},
                  {"dir/", ""},
                  {"six.txt", "6"}});
    WriteFile(save / "out" / "blocked", "a file where a folder would go");
    char names[5][24];
    memset(names, '?', sizeof(names));
    EXPECT_EQ(Command_Unzip("pack.zip", "out", 5, 24, &names[0][0]), 6);
    EXPECT_STREQ(names[0], "out/one.txt");
    EXPECT_STREQ(names[1], "");
    EXPECT_STREQ(names[2], "out/three.txt");
    EXPECT_STREQ(names[3], "out/blocked/four.txt");
    EXPECT_STREQ(names[4], "out/dir/");
    EXPECT_EQ(FilesUnder(save / "out"), (std::vector<std::string>{"blocked", "one.txt", "six.txt", "three.txt"}));
    EXPECT_EQ(console.Text(),
              "UNZIP: Refused entry name ../evil.txt\n"
              "UNZIP: Failed to write compressed file entry :o\n");
}

// Where the record with this signature for bad.txt starts; its name lies nameAt bytes in.
size_t FindRecord(const std::string& bytes, const char* signature, size_t nameAt)
{
    size_t at = 0;
    while ((at = bytes.find(signature, at)) != std::string::npos && bytes.compare(at + nameAt, 7, "bad.txt") != 0)
        ++at;
    return at;
}

// The archive's bytes with patch applied to the entry bad.txt, given the
// offsets of its local header and of its central directory record.
std::string Patched(const fs::path& archive, void (*patch)(std::string& bytes, size_t local, size_t central))
{
    std::string bytes = ReadFile(archive);
    patch(bytes, FindRecord(bytes, "PK\x03\x04", 30), FindRecord(bytes, "PK\x01\x02", 46));
    return bytes;
}

void PutWord(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i, value >>= 8)
        bytes[at + size_t(i)] = char(value & 0xFF);
}

uint32_t Word(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// An entry whose data does not hold what its records say stops the unpacking:
// nothing of it is written, its slot stays empty, and the result is 0.
TEST_F(Unzip, AnEntryThatFailsItsChecksStopsTheUnpacking)
{
    const struct {
        const char* name;
        void (*patch)(std::string& bytes, size_t local, size_t central);
    } cases[] = {
        {"a flipped byte",
         [](std::string& bytes, size_t local, size_t) {
             const size_t data = local + 30 + (Word(bytes, local + 26) & 0xFFFF) + (Word(bytes, local + 28) & 0xFFFF);
             bytes[data + 3] = char(bytes[data + 3] ^ 0x20);
         }},
        {"a wrong CRC",
         [](std::string& bytes, size_t local, size_t central) {
             PutWord(bytes, local + 14, Word(bytes, local + 14) ^ 1);
             PutWord(bytes, central + 16, Word(bytes, central + 16) ^ 1);
         }},
        {"a short size",
         [](std::string& bytes, size_t local, size_t central) {
             PutWord(bytes, local + 22, Word(bytes, local + 22) - 1);
             PutWord(bytes, central + 24, Word(bytes, central + 24) - 1);
         }},
    };
    WriteArchive(program / "good.zip",
                 {{"first.txt", "before"}, {"bad.txt", std::string(200, 'b') + "the end"}, {"last.txt", "after"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program / "pack.zip", Patched(program / "good.zip", c.patch));
        console.Clear();
        fs::remove_all(save / "out");
        char names[2][16];
        memset(names, '?', sizeof(names));
        EXPECT_EQ(Command_Unzip("pack.zip", "out", 2, 16, &names[0][0]), 0);
        EXPECT_STREQ(names[0], "out/first.txt");
        EXPECT_STREQ(names[1], "");
        EXPECT_EQ(FilesUnder(save / "out"), std::vector<std::string>{"first.txt"});
        EXPECT_NE(console.Text().find("UNZIP: Entry bad.txt is corrupt: "), std::string::npos) << console.Text();
    }
}

TEST_F(Unzip, EntriesNamingAFolderOrNothingAreRefused)
{
    WriteArchive(program / "dots.zip", {{".", "x"}, {"", "x"}, {"sub/.", "x"}, {"fine.txt", "ok"}});
    EXPECT_EQ(Number(Call("zip_unzip", {"dots.zip", "out"})), 4);
    EXPECT_EQ(FilesUnder(save / "out"), std::vector<std::string>{"fine.txt"});
    for (const char* name : {".", "", "sub/."})
        EXPECT_NE(console.Text().find("UNZIP: Refused entry name " + std::string(name) + "\n"), std::string::npos)
            << console.Text();
}

// The archive is looked for as the other readers look: the save area's
// first; a link there that leads out is no archive, and a pipe fails at once.
TEST_F(Unzip, TheSaveAreasArchiveComesFirst)
{
    WriteArchive(program / "pack.zip", {{"from-program.txt", "p"}});
    WriteArchive(save / "pack.zip", {{"from-save.txt", "s"}, {"two.txt", "2"}});
    EXPECT_EQ(Number(Call("zip_unzip", {"pack.zip", "out"})), 2);
    EXPECT_EQ(FilesUnder(save / "out"), (std::vector<std::string>{"from-save.txt", "two.txt"}));

    WriteArchive(root / "elsewhere.zip", {{"leaked.txt", "x"}});
    fs::create_symlink(root / "elsewhere.zip", save / "out.zip");
    ASSERT_EQ(mkfifo((save / "pipe.zip").c_str(), 0666), 0);
    for (const char* name : {"out.zip", "pipe.zip"}) {
        console.Clear();
        EXPECT_EQ(Number(Call("zip_unzip", {name, "links"})), 0) << name;
        EXPECT_EQ(console.Text(), "Unable to open " + std::string(name) + " for decompression\n");
    }
    EXPECT_FALSE(fs::exists(save / "links"));
}

}  // namespace
