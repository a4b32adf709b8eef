// The ini builtins over the save area: parsing, the order a file is written
// back in, the flush command, and the reports without an open INI.
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

class IniTest : public FileTest {
protected:
    void TearDown() override
    {
        Call("ini_close");
        FileTest::TearDown();
    }

    std::string Read(const char* section, const char* key)
    {
        return Text(Call("ini_read_string", {section, key, "-"}));
    }
};

TEST_F(IniTest, EntriesParseWithCommentsQuotesAndLineEnds)
{
    Call("ini_open_from_string",
         {"junk=1\r\n; note\r\n[a]\nx = 5 ; note\ny=\"hello world\" ; z\r\n"
          "dropped=\nnext = 2\n# c\n[b]\nlast='it''s'\nend="});
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a", "x", "5"},     {"a", "y", "hello world"}, {"a", "dropped", "-"}, {"a", "next", "2"},
        {"b", "last", "it"}, {"b", "end", ""},          {"", "junk", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.value) << c.section << "." << c.key;
}

TEST_F(IniTest, TheLastOfRepeatedSectionsIsTheOneFound)
{
    Call("ini_open_from_string", {"[s]\nk=1\nold=1\n[s]\nk=2\n"});
    EXPECT_EQ(Read("s", "k"), "2");
    EXPECT_EQ(Read("s", "old"), "-");
}

TEST_F(IniTest, ACloseWritesSectionsAndKeysInListOrder)
{
    WriteFile(save / "game.ini", "[s]\r\na=1\r\nb=2\r\n");
    Call("ini_open", {"game.ini"});
    Call("ini_write_string", {"s", "c", "3"});
    Call("ini_write_real", {"s", "r", 0.5});
    Val text = Call("ini_close");
    const std::string expected = "[s]\r\nr=\"0.500000\"\r\nc=\"3\"\r\nb=\"2\"\r\na=\"1\"\r\n";
    EXPECT_EQ(Text(text), expected);
    EXPECT_EQ(ReadFile(save / "game.ini"), expected);
}

TEST_F(IniTest, AValueWithADoubleQuoteReadsBackWhole)
{
    Call("ini_open", {"quotes.ini"});
    Call("ini_write_string", {"s", "q", "say \"hi\""});
    Call("ini_write_string", {"s", "both", "it's \"x\""});
    Call("ini_close");
    Call("ini_open", {"quotes.ini"});
    EXPECT_EQ(Read("s", "q"), "say \"hi\"");
    EXPECT_EQ(ReadFile(save / "quotes.ini"), "[s]\r\nboth=\"it's \"x\"\"\r\nq='say \"hi\"'\r\n")
        << "with both quotes in it the value keeps the double quotes";
}

TEST_F(IniTest, AWriteThatFailsIsReportedAndTriedAgainAtTheClose)
{
    WriteFile(save / "blocker", "a file where a folder should be");
    Call("ini_open", {"blocker/game.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    const std::string report = "ERROR!!! :: Failed to save file: " + SavePath("blocker/game.ini") + "\n";
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(console.Text(), report);
    console.Clear();
    EXPECT_EQ(Text(Call("ini_close")), "[s]\r\nk=\"v\"\r\n") << "the text is still given back";
    EXPECT_EQ(console.Text(), report);
}

TEST_F(IniTest, TheFlushCommandWritesAtOnceAndStoresNothing)
{
    Call("ini_open", {"flush.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    EXPECT_FALSE(fs::exists(save / "flush.ini"));
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(ReadFile(save / "flush.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Number(Call("ini_section_exists", {"SYSTEM_COMMAND"})), 0.0);
}

TEST_F(IniTest, ReadsFallBackToTheDefault)
{
    Call("ini_open_from_string", {"[s]\nword=abc\nnum= 12.5x\n"});
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "missing", 7.0})), 7.0);
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "word", 7.0})), 0.0);
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "num", 7.0})), 12.5);
    EXPECT_EQ(Text(Call("ini_read_string", {"s", "missing", 3.0})), "3");
    EXPECT_EQ(Number(Call("ini_key_exists", {"s", "word"})), 1.0);
    Call("ini_key_delete", {"s", "word"});
    EXPECT_EQ(Number(Call("ini_key_exists", {"s", "word"})), 0.0);
    Call("ini_section_delete", {"s"});
    EXPECT_EQ(Number(Call("ini_section_exists", {"s"})), 0.0);
}

TEST_F(IniTest, AProgramFileIsReadAndTheChangesGoToTheSaveArea)
{
    WriteFile(program / "shipped.ini", "[s]\nk=shipped\n");
    Call("ini_open", {"shipped.ini"});
    EXPECT_EQ(Read("s", "k"), "shipped");
    Call("ini_write_string", {"s", "k", "changed"});
    Call("ini_close");
    EXPECT_EQ(ReadFile(program / "shipped.ini"), "[s]\nk=shipped\n");
    EXPECT_EQ(ReadFile(save / "shipped.ini"), "[s]\r\nk=\"changed\"\r\n");
}

TEST_F(IniTest, AFileOutsideTheSandboxIsRefusedOnceAndNotRead)
{
    const fs::path file = outside / "other.ini";
    WriteFile(file, "[s]\nk=outside\n");
    console.Clear();
    Call("ini_open", {file.string().c_str()});
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + file.string() + "'.\n");
    EXPECT_EQ(Read("s", "k"), "-");
}

// A file too large to read (sparse, so nothing is written to make it) in
// either place: the open reports it, the INI opens empty, and nothing written
// to it reaches a file, so the file stays as it was and none shadows it.
TEST_F(IniTest, AFileThatCannotBeReadIsReportedAndLeftAsItIs)
{
    constexpr uintmax_t kTooLarge = uintmax_t(1) << 31;
    for (const fs::path* place : {&save, &program}) {
        const fs::path big = *place / "big.ini";
        WriteFile(big, "");
        fs::resize_file(big, kTooLarge);
        console.Clear();
        Call("ini_open", {"big.ini"});
        EXPECT_EQ(console.Text(), "ERROR!!! :: Failed to read file: big.ini for ini_open(), it is left as it is\n");
        EXPECT_EQ(Number(Call("ini_section_exists", {"s"})), 0.0);
        Call("ini_write_string", {"s", "k", "v"});
        Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
        EXPECT_EQ(Text(Call("ini_close")), "[s]\r\nk=\"v\"\r\n") << "the text is still given back";
        EXPECT_EQ(fs::file_size(big), kTooLarge);
        EXPECT_EQ(fs::exists(save / "big.ini"), place == &save);
        fs::remove(big);
    }
}

TEST_F(IniTest, WithoutAnOpenIniEachBuiltinReportsItsKind)
{
    Call("ini_close");
    EXPECT_EQ(Text(Call("ini_close")), "");
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "k", 4.0})), 4.0);
    EXPECT_EQ(errors.Last(), "Trying to read from undefined INI file");
    EXPECT_TRUE(Call("ini_read_string", {"s", "k", "d"}).IsUndefined());
    Call("ini_write_real", {"s", "k", 1.0});
    EXPECT_EQ(errors.Last(), "Trying to write to undefined INI file");
    Call("ini_section_delete", {"s"});
    EXPECT_EQ(errors.Last(), "Trying to change undefined INI file");
    Call("ini_open", {""});
    EXPECT_EQ(Text(Call("ini_close")), "") << "an empty name opens nothing";
}

}  // namespace
