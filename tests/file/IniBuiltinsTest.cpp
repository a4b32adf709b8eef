// The ini builtins over the save area: parsing, the order a file is written
// back in, the flush command, and the reports without an open INI.
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

// Drives the ini builtins through a whole cycle: open from a file or a string, read, write or
// delete entries, then close and compare the returned text, the file and the console. One INI is
// open at a time and is shared by all the builtins, so a test must close it before checking what
// reached the disk. Changes stay in memory until a close or the flush command writes them to the
// save area. Parsing and writing are tested against each other, since what is written has to read
// back the same or be reported.
class IniTest : public FileTest {
protected:
    void TearDown() override
    {
        // Closing may write a file, so it comes before the base fixture ends, and it keeps an INI
        // that a test left open from reaching the next one.
        Call("ini_close");
        FileTest::TearDown();
    }

    std::string Read(const char* section, const char* key)
    {
        // The default "-" marks a missing key, which keeps it apart from a key that is present
        // with an empty value.
        return Text(Call("ini_read_string", {section, key, "-"}));
    }
};

TEST_F(IniTest, EntriesParseWithCommentsQuotesAndLineEnds)
{
    // Blanks around a name and value are trimmed and a trailing comment is cut, so "x = 5 ; note"
    // gives "5". A quoted value ends at its next matching quote, so 'it''s' gives "it". A line
    // before the first section belongs to none, not even to the nameless one.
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
    // Repeated sections are not merged: "old" stands only in the first [s], so a lookup in the
    // last one misses it.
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
    // Each key goes to the front of its section's list, whether loaded or written. The file gives
    // a then b, the calls add c then r, and the close therefore writes r, c, b, a.
    const std::string expected = "[s]\r\nr=\"0.500000\"\r\nc=\"3\"\r\nb=\"2\"\r\na=\"1\"\r\n";
    EXPECT_EQ(Text(text), expected);
    EXPECT_EQ(ReadFile(save / "game.ini"), expected);
}

// A file that names a key or a section twice is written back so that it
// reads the same value, and deleting that one shows the same older one.
TEST_F(IniTest, ARepeatedNameReadsTheSameValueAcrossEveryRoundTrip)
{
    // Only the last section of a name is searched. In the third row its k=2 is deleted and the
    // read falls to the default, although an earlier [s] still has k=1; in the fourth the last [s]
    // holds 3 and 4, so 3 shows.
    const struct {
        const char* text;
        const char* section;
        const char* key;
        const char* found;
        const char* afterDelete;  // what the key reads once the found one is deleted
    } cases[] = {
        {"[s]\nk=\"first\"\nk=\"second\"\n", "s", "k", "second", "first"},
        {"[s]\nk=1\nx=0\nk=2\nk=3\ny=0\n", "s", "k", "3", "2"},
        {"[s]\nk=1\n[t]\nk=t\n[s]\nk=2\nj=2\n", "s", "k", "2", "-"},
        {"[s]\nk=1\n[t]\nk=t\n[s]\nj=2\n[s]\nk=3\nk=4\n", "s", "k", "4", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(save / "twice.ini", c.text);
        // Since writing reverses the keys of a section, a writer that ignored repeats would swap
        // the found value on every other pass; three rounds would show that.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            Call("ini_open", {"twice.ini"});
            EXPECT_EQ(Read(c.section, c.key), c.found);
            // Gives the close a change to write, with a new value in each round, without touching
            // the key under test.
            Call("ini_write_string", {"other", "unrelated", std::to_string(round).c_str()});
            Call("ini_close");
            // The delete is tried on a copy opened from a string, so the file still holds all its
            // entries for the next round.
            Call("ini_open_from_string", {ReadFile(save / "twice.ini").c_str()});
            Call("ini_key_delete", {c.section, c.key});
            EXPECT_EQ(Read(c.section, c.key), c.afterDelete);
            Call("ini_close");
        }
    }
}

// Every entry a game writes is kept while the INI is open, whatever its
// names and value hold; one that will not read back from the file as it is
// raises no error but one console line, however often it is written. Each
// entry goes to a file of its own, read back after a close, and the same
// entry written to an INI made from a string is kept and reported alike.
TEST_F(IniTest, EveryEntryIsKeptAndOneThatWillNotReadBackIsReportedOnce)
{
    // Where value and readBack differ, the loss follows from the written form. A value with both
    // quote marks cannot be enclosed in either, so its outer blanks are trimmed and a ';' starts a
    // comment: it's "x" ; here comes back as it's "x". A value with a line break comes back up to
    // the break.
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* readBack;  // from the file once reopened; "-" for none
        const char* why;  // the reason reported; null for none
    } cases[] = {
        {"s", "q", "say \"hi\"", "say \"hi\"", nullptr},
        {"s", "both", "it's \"x\"", "it's \"x\"", nullptr},
        {"s", "padded", "  both ' and \" inside\t", "both ' and \" inside",
         "a value holding both quote marks cannot start or end with a blank or hold '#' or ';'"},
        {"s", "comment", "it's \"x\" ; here", "it's \"x\"",
         "a value holding both quote marks cannot start or end with a blank or hold '#' or ';'"},
        {"s", "blank", " # ; \t", " # ; \t", nullptr},
        {"s", "empty", "", "", nullptr},
        {"s", "lines", "one\r\ntwo", "one", "a value cannot hold a line break"},
        {"s", "enter", "line1\r\n", "line1", "a value cannot hold a line break"},
        {"s", "", "empty name", "empty name", nullptr},
        {"s", "inner = sign", "v", "-", "a key name cannot hold '='"},
        {"s", "in ner#;[]", "v", "v", nullptr},
        {"s", " lead", "v", "-", "a key name cannot start with a blank, '#', ';' or '['"},
        {"s", "#hash", "v", "-", "a key name cannot start with a blank, '#', ';' or '['"},
        {"s", "[bracket", "v", "-", "a key name cannot start with a blank, '#', ';' or '['"},
        {"s", "player one ", "10", "-", "a key name cannot end with a blank, '#' or ';'"},
        {"s", "trail\t", "v", "-", "a key name cannot end with a blank, '#' or ';'"},
        {"s", "semi;", "v", "-", "a key name cannot end with a blank, '#' or ';'"},
        {"a]b", "k", "v", "-", "a section name cannot hold ']'"},
        {" [odd; #section\n", "k", "v", "v", nullptr},
        {"", "k", "in the nameless section", "in the nameless section", nullptr},
    };
    for (const bool fromString : {false, true}) {
        int index = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(fromString ? "from a string: " : "") + c.section + "." + c.key);
            // A separate file for each entry, so that an earlier entry cannot be found in place of
            // the one under test.
            const std::string file = "entry" + std::to_string(index++) + ".ini";
            if (fromString)
                Call("ini_open_from_string", {"[other]\nkey=1\n"});
            else
                Call("ini_open", {file.c_str()});
            errors.Clear();
            console.Clear();
            // The same write is made twice, and the exact comparison of the console below then
            // proves that the report appears once.
            for (int time = 0; time < 2; ++time)
                Call("ini_write_string", {c.section, c.key, c.value});
            EXPECT_EQ(errors.Last(), "") << "no script error";
            EXPECT_EQ(Number(Call("ini_key_exists", {c.section, c.key})), 1.0);
            EXPECT_EQ(Read(c.section, c.key), c.value) << "kept while open";
            // A null reason expects a silent console; otherwise the line names the builtin, the
            // key, the section and the reason exactly.
            const std::string report = c.why ? std::string("ini_write_string : key \"") + c.key + "\" of section \"" +
                    c.section + "\" will not read back as written: " + c.why + "\n"
                                             : "";
            EXPECT_EQ(console.Text(), report);
            const std::string text = Text(Call("ini_close"));
            // Parses the text that the close returned, so the round trip is checked for an INI
            // that has no file as well.
            Call("ini_open_from_string", {text.c_str()});
            EXPECT_EQ(Read(c.section, c.key), c.readBack) << "read back";
            Call("ini_close");
            // Only an INI opened by file name leaves something on disk to open again.
            if (!fromString) {
                Call("ini_open", {file.c_str()});
                EXPECT_EQ(Read(c.section, c.key), c.readBack) << "read back from the file";
                Call("ini_close");
            }
        }
    }
    Call("ini_open", {"real.ini"});
    console.Clear();
    // Real numbers go through the same check, but the report has to carry this builtin's own name.
    Call("ini_write_real", {"s", "k=", 1.0});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Read("s", "k="), "1.000000");
    EXPECT_EQ(console.Text(),
              "ini_write_real : key \"k=\" of section \"s\" will not read back as written: a key "
              "name cannot hold '='\n");
    Call("ini_close");
    Call("ini_open", {"real.ini"});
    EXPECT_EQ(Read("s", "k="), "-");
    // The line on disk is k=="1.000000". The name ends at the first '=', and the value then starts
    // with '=' and not with a quote, so its quote marks stay as plain characters.
    EXPECT_EQ(Read("s", "k"), "=\"1.000000\"") << "the name up to its '=', the rest its value";
}

TEST_F(IniTest, EveryRealReadsBackEqual)
{
    // Picked to break a plain "%f": 1e256 needs 257 digits before the point, while 4.9e-324 and
    // 1e-7 would both come out as 0.000000.
    const double cases[] = {1e256,      1e300, 1.79e308, -1.7976931348623157e308, 4.9e-324, 1e-7, -0.1, 1.0 / 3,
                            123456.789, 0.5,   -0.0};
    Call("ini_open", {"reals.ini"});
    for (size_t i = 0; i < std::size(cases); ++i)
        Call("ini_write_real", {"r", std::to_string(i).c_str(), cases[i]});
    Call("ini_close");
    Call("ini_open", {"reals.ini"});
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The default 7 is none of the cases, so an entry that was lost cannot pass for one that
        // was read.
        const double read = Number(Call("ini_read_real", {"r", std::to_string(i).c_str(), 7.0}));
        EXPECT_EQ(read, cases[i]) << i;
        // Needed for -0.0, which compares equal to 0.0 and would hide a lost sign.
        EXPECT_EQ(std::signbit(read), std::signbit(cases[i])) << i;
    }
    // Key 9 is 0.5 in the list above.
    EXPECT_EQ(Read("r", "9"), "0.500000") << "what \"%f\" reads back keeps its form";
}

TEST_F(IniTest, AWriteThatFailsIsReportedAndTriedAgainAtTheClose)
{
    // The path needs a folder where this file stands, so the folder cannot be made and the save
    // fails.
    WriteFile(save / "blocker", "a file where a folder should be");
    Call("ini_open", {"blocker/game.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    const std::string report = "ERROR!!! :: Failed to save file: " + SavePath("blocker/game.ini") + "\n";
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(console.Text(), report);
    // Emptied so that the next comparison sees only the report made by the close.
    console.Clear();
    // The failed flush did not use up the change: the close tries again, reports again and returns
    // the full text.
    EXPECT_EQ(Text(Call("ini_close")), "[s]\r\nk=\"v\"\r\n") << "the text is still given back";
    EXPECT_EQ(console.Text(), report);
}

TEST_F(IniTest, TheFlushCommandWritesAtOnceAndStoresNothing)
{
    Call("ini_open", {"flush.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    // A write alone changes only the INI in memory.
    EXPECT_FALSE(fs::exists(save / "flush.ini"));
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(ReadFile(save / "flush.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Number(Call("ini_section_exists", {"SYSTEM_COMMAND"})), 0.0);
}

TEST_F(IniTest, ReadsFallBackToTheDefault)
{
    Call("ini_open_from_string", {"[s]\nword=abc\nnum= 12.5x\n"});
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "missing", 7.0})), 7.0);
    // A key that exists but holds no number gives 0; the default is for missing keys only.
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "word", 7.0})), 0.0);
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number, so " 12.5x" gives 12.5.
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "num", 7.0})), 12.5);
    // A default that is a number is turned into text, 3.0 into "3".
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
    // The shipped file supplies the starting entries but is not written to; the close puts the
    // whole changed INI in the save area.
    EXPECT_EQ(ReadFile(program / "shipped.ini"), "[s]\nk=shipped\n");
    EXPECT_EQ(ReadFile(save / "shipped.ini"), "[s]\r\nk=\"changed\"\r\n");
}

TEST_F(IniTest, AFileOutsideTheSandboxIsRefusedOnceAndNotRead)
{
    const fs::path file = outside / "other.ini";
    WriteFile(file, "[s]\nk=outside\n");
    console.Clear();
    Call("ini_open", {file.string().c_str()});
    // An exact match on the whole console, so a second refusal line would fail it.
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + file.string() + "'.\n");
    // The default, and not undefined as when no INI is open, shows that the refused open still
    // leaves an empty INI.
    EXPECT_EQ(Read("s", "k"), "-");
}

// A file too large to read (sparse, so nothing is written to make it) in
// either place: the open reports it, the INI opens empty, and nothing written
// to it reaches a file, so the file stays as it was and none shadows it.
TEST_F(IniTest, AFileThatCannotBeReadIsReportedAndLeftAsItIs)
{
    // 2147483648 bytes, one more than a signed 32-bit size can hold.
    constexpr uintmax_t kTooLarge = uintmax_t(1) << 31;
    for (const fs::path* place : {&save, &program}) {
        const fs::path big = *place / "big.ini";
        WriteFile(big, "");
        fs::resize_file(big, kTooLarge);
        console.Clear();
        Call("ini_open", {"big.ini"});
        // The open has to say that it could not read the file, as an empty INI would otherwise
        // look like an empty file.
        EXPECT_EQ(console.Text(), "ERROR!!! :: Failed to read file: big.ini for ini_open(), it is left as it is\n");
        EXPECT_EQ(Number(Call("ini_section_exists", {"s"})), 0.0);
        Call("ini_write_string", {"s", "k", "v"});
        // Both ways of writing are tried, the flush here and the close below; neither may replace
        // the unread file.
        Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
        EXPECT_EQ(Text(Call("ini_close")), "[s]\r\nk=\"v\"\r\n") << "the text is still given back";
        EXPECT_EQ(fs::file_size(big), kTooLarge);
        // In the save area the big file itself is still there; in the program folder no copy may
        // have appeared in the save area, where it would be found first.
        EXPECT_EQ(fs::exists(save / "big.ini"), place == &save);
        // The save area's file must go before the second pass, or it would be opened instead of
        // the one in the program folder.
        fs::remove(big);
    }
}

TEST_F(IniTest, WithoutAnOpenIniEachBuiltinReportsItsKind)
{
    // Makes sure that none is open, so the next close has nothing to return but an empty text.
    Call("ini_close");
    EXPECT_EQ(Text(Call("ini_close")), "");
    // The real read reports the error and still gives its default, whereas the string read below
    // gives undefined.
    EXPECT_EQ(Number(Call("ini_read_real", {"s", "k", 4.0})), 4.0);
    EXPECT_EQ(errors.Last(), "Trying to read from undefined INI file");
    EXPECT_TRUE(Call("ini_read_string", {"s", "k", "d"}).IsUndefined());
    Call("ini_write_real", {"s", "k", 1.0});
    EXPECT_EQ(errors.Last(), "Trying to write to undefined INI file");
    Call("ini_section_delete", {"s"});
    // Deleting has a wording of its own, apart from those for reading and writing.
    EXPECT_EQ(errors.Last(), "Trying to change undefined INI file");
    Call("ini_open", {""});
    EXPECT_EQ(Text(Call("ini_close")), "") << "an empty name opens nothing";
}

}  // namespace
