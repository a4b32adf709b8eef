// The high-score table: its order, "hiscore.dat" byte by byte in the save
// area, the loads that stop early, and the builtins.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/Run/Run_Score.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

// A record as the file stores it: length, the name's bytes, 0xF0 padding, value.
std::string Record(const std::string& name, int32_t value)
{
    std::string out;
    const uint32_t length = uint32_t(name.size());
    // The stored length counts the name's bytes without the padding, so a reader has to round it
    // up to a multiple of four by itself to find the value.
    out.append(reinterpret_cast<const char*>(&length), 4);
    out += name;
    // The outer remainder turns a padding of 4 into 0: a name of 5 bytes gets 3, one of 8 gets
    // none, and an empty name gets none either, which leaves a record of 8 bytes.
    out.append((4 - name.size() % 4) % 4, char(0xF0));
    out.append(reinterpret_cast<const char*>(&value), 4);
    return out;
}

// The magic, the total length and the records.
std::string File(const std::string& records, int64_t storedLength = -1)
{
    // The default of -1 asks for the true total, which counts the 8 bytes of magic and length too.
    // A length of zero or more is stored as given, so that a case can claim more bytes than the
    // file has.
    const uint32_t total = uint32_t(storedLength < 0 ? 8 + int64_t(records.size()) : storedLength);
    std::string out = "HISC";
    out.append(reinterpret_cast<const char*>(&total), 4);
    return out + records;
}

// Flattens the table into one string through the public getters, so that a single comparison
// covers names, values and order. Places count from 1, not 0.
std::string Table()
{
    std::string out;
    for (int32_t place = 1; place <= HIGHSCORE_ENTRIES; ++place)
        out += std::string(HighScore_GetName(place)) + "=" + std::to_string(HighScore_GetValue(place)) + " ";
    return out;
}

// The text Table() gives for the places no score has reached, from the given place to the last.
// After three scores the expected tail is Defaults(4).
std::string Defaults(int32_t from = 1)
{
    std::string out;
    for (int32_t place = from; place <= HIGHSCORE_ENTRIES; ++place)
        out += "<nobody>=0 ";
    return out;
}

// The table is global state, so the fixture puts it back on both sides of a test.
class HighScoreTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        fs::create_directories(save);
        // Init followed by Load is the pair the tests use for a fresh start: Init drops what
        // memory held, so a score seen after Load can only have come from the file.
        HighScore_Init();
        HighScore_Load();
    }
    void TearDown() override
    {
        // The table outlives the fixture; scores left here would still stand when the next test
        // begins.
        HighScore_Init();
        FileTest::TearDown();
    }
    void Add(const char* name, int32_t value) { HighScore_Add(name, value); }
};

// The cases go through the insertion rule on a short table, then a full table shows what happens
// at its last place.
TEST_F(HighScoreTest, ScoresGoInBeforeTheFirstSmallerOne)
{
    struct Case {
        const char* name;
        std::vector<int32_t> scores;
        std::string expected;
    };
    const Case cases[] = {
        {"100 on a cleared table", {100}, "a=100 " + Defaults(2)},
        {"0 changes nothing", {0}, Defaults()},
        {"an equal score goes after", {50, 70, 50}, "b=70 a=50 c=50 " + Defaults(4)},
        {"a negative score is smaller than none", {-5}, Defaults()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HighScore_Clear();
        // The names tell the order of adding, which the scores alone cannot: 50, 70, 50 are a, b,
        // c and end as b, a, c, so the later 50 stands behind the earlier one.
        const char* names[] = {"a", "b", "c"};
        for (size_t i = 0; i < c.scores.size(); ++i)
            Add(names[i], c.scores[i]);
        EXPECT_EQ(Table(), c.expected);
    }
    HighScore_Clear();
    // Fills the ten places with 100 down to 91, so place p holds 101 - p.
    for (int32_t i = 0; i < HIGHSCORE_ENTRIES; ++i)
        Add("high", 100 - i);
    // A place is taken only from a strictly smaller score, and the tenth is 91 as well.
    Add("last", 91);
    EXPECT_STREQ(HighScore_GetName(10), "high") << "an equal score after the tenth changes nothing";
    // The old 95 keeps place 6 and the new one takes 7, so 94, 93 and 92 move to 8, 9 and 10 and
    // 91 is lost.
    Add("new", 95);
    EXPECT_STREQ(HighScore_GetName(7), "new") << "before the first smaller score, 94";
    EXPECT_EQ(HighScore_GetValue(10), 92) << "the tenth drops out";
}

TEST_F(HighScoreTest, NamesArePaddedToFourBytesAndEntriesWithoutANameAreZero)
{
    HighScore_Clear();
    Add("fiver", 20);
    Add("eightchr", 10);
    const std::vector<uint8_t> bytes = HighScore_Encode();
    // The expected bytes are put together by hand and not read back through a load, since a
    // mistake shared by the writer and the reader would cancel out.
    std::string records = Record("fiver", 20) + Record("eightchr", 10);
    // Two places are taken, so the filling starts at the third. An unused place is written out in
    // full, name included, which keeps the count of records at ten.
    for (int32_t i = 3; i <= HIGHSCORE_ENTRIES; ++i)
        records += Record("<nobody>", 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), File(records));
    EXPECT_EQ(Record("fiver", 20).size(), 16u) << "5 bytes and 3 of 0xF0";
    EXPECT_EQ(Record("eightchr", 10).size(), 16u) << "no padding";
}

// A load takes records in file order and keeps the ones before the first that does not fit,
// leaving defaults behind them. A bad magic or total length is found before any record, so nothing
// is taken at all.
TEST_F(HighScoreTest, LoadsStopAtTheFirstRecordThatDoesNotFit)
{
    const std::string two = Record("first", 9) + Record("second", 8);
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    // The whole table ends in eight empty records of 8 zero bytes each, and these read back as
    // empty names, not as "<nobody>". The cut record ends 2 bytes into its value, while File()
    // counts the shortened size, so the total is right and the record's own bounds must stop the
    // load.
    const Case cases[] = {
        {"a whole table", File(two + Record("", 0) + std::string(7 * 8, '\0')),
         "first=9 second=8 =0 =0 =0 =0 =0 =0 =0 =0 "},
        {"a first length of 300", File(Record(std::string(300, 'x'), 5)), Defaults()},
        {"a wrong magic", "HISX" + File(two).substr(4), Defaults()},
        {"fewer bytes than stored", File(two, 4096), Defaults()},
        {"a record cut in its value", File(two + Record("third", 7).substr(0, 4 + 8 + 2)),
         "first=9 second=8 " + Defaults(3)},
        {"a negative value", File(Record("minus", -3)), "minus=-3 " + Defaults(2)},
        {"the rest past the end", File(two), "first=9 second=8 " + Defaults(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the table of the case before could pass for a loaded one when a file is
        // refused.
        HighScore_Init();
        WriteFile(save / "hiscore.dat", c.file);
        HighScore_Load();
        EXPECT_EQ(Table(), c.expected);
    }
}

TEST_F(HighScoreTest, ATableIsSavedOnlyWhenChangedAndReadsBackWithLongNamesCut)
{
    const fs::path file = save / "hiscore.dat";
    // The load in SetUp leaves the table unchanged, so this save has nothing to write.
    HighScore_Save();
    EXPECT_FALSE(fs::exists(file)) << "a table never changed is not written";

    // The name has 258 bytes, and the two-byte character takes bytes 255 and 256 counted from 0. A
    // cut at 256 would leave half of it, so the whole character goes and 255 bytes stay.
    const std::string longName = std::string(255, 'a') + "\xC3\xA9" + "z";
    Add(longName.c_str(), 30);
    Add("after", 20);
    HighScore_Save();
    ASSERT_TRUE(fs::exists(file));
    const std::string written = ReadFile(file);
    HighScore_Init();
    HighScore_Load();
    EXPECT_EQ(HighScore_GetName(1), longName.substr(0, 255)) << "cut before the two-byte character that crosses 256";
    EXPECT_EQ(HighScore_GetValue(1), 30);
    EXPECT_STREQ(HighScore_GetName(2), "after");
    EXPECT_EQ(HighScore_GetValue(2), 20);

    // Equal contents would not reveal a save that wrote the same bytes again, so the time of the
    // last write is compared too.
    const auto stamp = fs::last_write_time(file);
    HighScore_Save();
    EXPECT_EQ(ReadFile(file), written) << "loading clears changed";
    EXPECT_EQ(fs::last_write_time(file), stamp);
}

TEST_F(HighScoreTest, AnEmptyNameKeepsItsValueThroughSavesAndLoads)
{
    Add("", 40);
    Add("named", 30);
    for (const int32_t round : {1, 2, 3}) {
        SCOPED_TRACE(round);
        // The values 1, 2 and 3 stay below 30, so the new entries never disturb the two places
        // checked here.
        Add("low", round);  // a change, so that the table is written again
        HighScore_Save();
        HighScore_Init();
        HighScore_Load();
        EXPECT_STREQ(HighScore_GetName(1), "");
        EXPECT_EQ(HighScore_GetValue(1), 40);
        EXPECT_STREQ(HighScore_GetName(2), "named");
        EXPECT_EQ(HighScore_GetValue(2), 30);
    }
    // Skips the magic and the total length. The first record is then just 8 bytes, a length of 0
    // followed directly by the value 40.
    EXPECT_EQ(ReadFile(save / "hiscore.dat").substr(8, 8), Record("", 40));
}

// Names at and past the longest a file keeps, and in UTF-8, back from a save
// as they went in; a name cut in a file keeps the bytes before its zero.
TEST_F(HighScoreTest, NamesAtTheLongestLengthAndInUtf8ComeBackFromASave)
{
    const std::string longest(HIGHSCORE_MAX_NAME, 'a');
    // One byte longer than the limit, with the two-byte character lying across it, so the name
    // that comes back is one byte shorter than the limit.
    const std::string accented = std::string(HIGHSCORE_MAX_NAME - 1, 'b') + "\xC3\xA9";
    const struct {
        std::string name;
        std::string back;
    } cases[] = {
        {"", ""},
        {longest, longest},
        {longest + "z", longest},
        {accented, accented.substr(0, HIGHSCORE_MAX_NAME - 1)},
        {"\xE5\x90\x8D\xF0\x9F\x98\x80", "\xE5\x90\x8D\xF0\x9F\x98\x80"},
    };
    // Falling values put each name in the place of its case: 100 goes to place 1 and 96 to place
    // 5, which is why 101 - place is expected below.
    int32_t value = 100;
    for (const auto& c : cases)
        Add(c.name.c_str(), value--);
    HighScore_Save();
    HighScore_Init();
    HighScore_Load();
    for (int32_t place = 1; place <= int32_t(std::size(cases)); ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(HighScore_GetName(place), cases[place - 1].back);
        EXPECT_EQ(HighScore_GetValue(place), 101 - place);
    }

    // A stored name with a zero inside, as another writer may leave it.
    WriteFile(save / "hiscore.dat", File(Record(std::string("ab\0cd", 5), 9) + Record("", 8)));
    // The first record says 5 bytes, and the reader must step over all 5 and their padding to
    // reach the second. Stepping by the visible "ab" would lose the value 9 and the record after
    // it.
    HighScore_Init();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "ab");
    EXPECT_EQ(HighScore_GetValue(1), 9);
    EXPECT_STREQ(HighScore_GetName(2), "");
    EXPECT_EQ(HighScore_GetValue(2), 8);
}

TEST_F(HighScoreTest, AFailedWriteKeepsWhatWasThereAndClearsChanged)
{
    // A folder in the file's place: no file can replace it, whoever runs the test.
    const fs::path file = save / "hiscore.dat";
    fs::create_directories(file);
    WriteFile(file / "kept", "old");
    // A change is needed here, or the save would skip the write and never meet the folder.
    Add("new", 5);
    HighScore_Save();
    EXPECT_EQ(ReadFile(file / "kept"), "old");
    fs::remove_all(file);
    // The way is free now, so a file would appear if the table still counted as changed. A failed
    // save is therefore not tried again until another score changes the table.
    HighScore_Save();
    EXPECT_FALSE(fs::exists(file)) << "changed was cleared by the failed save";
}

TEST_F(HighScoreTest, BuiltinsReadPlacesOneToTenAndClear)
{
    int32_t id;
    // The function table is shared by the tests of one run, so the builtins are registered only
    // when the lookup does not find them.
    if (!Function_Find("highscore_name", &id))
        InitInteractionFunctions();
    Call("highscore_add", {"ann", 12.0});
    EXPECT_EQ(Text(Call("highscore_name", {1.0})), "ann");
    EXPECT_EQ(Number(Call("highscore_value", {1.0})), 12.0);
    // A place outside 1 to 10 gives an empty name and the value 0, unlike an unused place inside
    // the range, which gives "<nobody>".
    EXPECT_EQ(Text(Call("highscore_name", {0.0})), "");
    EXPECT_EQ(Number(Call("highscore_value", {11.0})), 0.0);
    Call("highscore_clear");
    EXPECT_EQ(Text(Call("highscore_name", {1.0})), "<nobody>");
    EXPECT_EQ(Number(Call("highscore_value", {1.0})), 0.0);
}

// The fuzz harness's seeds are what the save path writes. With
// LX_WRITE_FUZZ_SEEDS=1 this test writes them into tests/fuzz/corpus/highscore.
TEST_F(HighScoreTest, CommittedCorpusMatchesTheSavePath)
{
    const fs::path corpus = fs::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "highscore";
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // Has to be encoded before the scores below are added, since it stands for the table as SetUp
    // leaves it.
    seeds.emplace_back("defaults.dat", HighScore_Encode());
    // The three names cover a padded record, one that needs no padding and one with no name bytes.
    Add("fiver", 20);
    Add("eightchr", 10);
    Add("", 5);
    seeds.emplace_back("names.dat", HighScore_Encode());
    for (const auto& [name, bytes] : seeds) {
        const std::string text(bytes.begin(), bytes.end());
        // In writing mode nothing is compared, so a pass says nothing about the committed files; a
        // run without the variable has to follow.
        if (write && std::string(write) == "1") {
            fs::create_directories(corpus);
            WriteFile(corpus / name, text);
            continue;
        }
        EXPECT_EQ(ReadFile(corpus / name), text) << name;
    }
}

}  // namespace
