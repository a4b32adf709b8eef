// md5_file and sha1_file: the save area's copy of a name before the game's
// own, and an empty digest for a name found nowhere.
#include "Files/Function/Vexa/Vexa_Register.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

constexpr const char* kMd5OfAbc = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kSha1OfAbc = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* kMd5OfEmpty = "d41d8cd98f00b204e9800998ecf8427e";

class HashFileTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        int32_t id = -1;
        if (!Function_Find("md5_file", &id))
            VexaFunctions_Init();
    }
};

TEST_F(HashFileTest, AFileInBothPlacesHashesTheSaveAreaCopy)
{
    WriteFile(program / "both.txt", "bundle copy");
    WriteFile(save / "both.txt", "abc");
    EXPECT_EQ(Text(Call("md5_file", {Str("both.txt")})), kMd5OfAbc);
    EXPECT_EQ(Text(Call("sha1_file", {Str("both.txt")})), kSha1OfAbc);
}

TEST_F(HashFileTest, AFileOnlyInTheBundleIsHashedWhole)
{
    WriteFile(program / "game.txt", "abc");
    WriteFile(program / "empty.txt", "");
    EXPECT_EQ(Text(Call("md5_file", {Str("game.txt")})), kMd5OfAbc);
    EXPECT_EQ(Text(Call("sha1_file", {Str("game.txt")})), kSha1OfAbc);
    EXPECT_EQ(Text(Call("md5_file", {Str("empty.txt")})), kMd5OfEmpty);
}

TEST_F(HashFileTest, ASaveFileLongerThanOneChunkIsHashedToItsEnd)
{
    // 5000 bytes cross two chunk boundaries; the same bytes in the bundle give the same digest.
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    WriteFile(save / "long.bin", bytes);
    WriteFile(program / "long2.bin", bytes);
    EXPECT_EQ(Text(Call("sha1_file", {Str("long.bin")})), Text(Call("sha1_file", {Str("long2.bin")})));
    EXPECT_EQ(Text(Call("md5_file", {Str("long.bin")})), Text(Call("md5_file", {Str("long2.bin")})));
}

TEST_F(HashFileTest, ANameFoundNowhereGivesAnEmptyStringWithoutAnError)
{
    EXPECT_EQ(Text(Call("md5_file", {Str("missing.txt")})), "");
    EXPECT_EQ(Text(Call("sha1_file", {Str("missing.txt")})), "");
    EXPECT_EQ(console.Text(), "");
}

}  // namespace
