// load_csv: lines and fields of a text file into a new grid of strings.
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using filestest::FileTest;

// Writes small text files, loads them through the load_csv builtin and compares the resulting grid
// as one line of text. Load puts the content in the program folder and passes the returned handle
// to Rows, which reads the grid back cell by cell through the ds_grid builtins. The fixture needs
// both the file and the ds builtins registered before a test makes its first call.
class CsvTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        int32_t id;
        // Registration is looked up first, so builtins that are already registered are not
        // registered a second time for the next test.
        if (!Function_Find("load_csv", &id))
            File_Init();
        if (!Function_Find("ds_exists", &id))
            DS_Init();
    }

    void TearDown() override
    {
        DS_FreeAll();
        FileTest::TearDown();
    }

    // The grid from a file in the program folder, as rows of cells joined by '|'.
    std::string Load(const std::string& content)
    {
        WriteFile(program / "table.csv", content);
        return Rows(Call("load_csv", {"table.csv"}));
    }

    std::string Rows(const Val& grid)
    {
        // A negative handle means no grid was made, so it must not reach the ds_grid calls below.
        if (Number(grid) < 0)
            return "none";
        const double width = Number(Call("ds_grid_width", {grid}));
        const double height = Number(Call("ds_grid_height", {grid}));
        std::string rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Val cell = Call("ds_grid_get", {grid, double(x), double(y)});
                // A cell that is not a string is marked with '#'. This separates a cell no field
                // reached, shown as "#0", from an empty field, shown as nothing, and from the text
                // "0".
                rows += RValue_Kind(&cell.v) == VALUE_STRING ? Text(cell) : "#" + std::to_string(int(Number(cell)));
                rows += x + 1 < width ? "|" : "";
            }
            rows += "/";
        }
        return rows;
    }
};

TEST_F(CsvTest, LinesAndFieldsBecomeRowsAndColumnsOfStrings)
{
    // The first line sets the width. In "a,b\n1,2,3,4\n5\n" it is 2, so fields 3 and 4 are dropped
    // and the row of "5" keeps a numeric zero in its second cell. Blank lines add no row.
    const struct {
        const char* content;
        const char* rows;
    } cases[] = {
        {"a,b,c\r\n1,2,3", "a|b|c/1|2|3/"},
        {"a,b\n\n\r\n\r1,2\n", "a|b/1|2/"},
        {"a,b\n\"x,y\",3\n", "a|b/x,y|3/"},
        {"\"say \"\"hi\"\"\",z\r\n", "say \"hi\"|z/"},
        {"a,b\n1,2,3,4\n5\n", "a|b/1|2/5|#0/"},
        {"single", "single/"},
        {"a,,b\n", "a||b/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.content), c.rows) << c.content;
}

TEST_F(CsvTest, MissingEmptyAndBlankFilesGiveNoGrid)
{
    EXPECT_EQ(Number(Call("load_csv", {"absent.csv"})), -1);
    EXPECT_EQ(Load(""), "none");
    EXPECT_EQ(Load("\r\n\n\r"), "none");
    int32_t last;
    int32_t count;
    // Zero grids in use shows that the three failed loads left none behind.
    EXPECT_EQ(DS_GridUsage(&last, &count), 0);
}

TEST_F(CsvTest, TheSaveAreaIsReadFirst)
{
    WriteFile(save / "both.csv", "saved\n");
    WriteFile(program / "both.csv", "shipped\n");
    EXPECT_EQ(Rows(Call("load_csv", {"both.csv"})), "saved/");
}

TEST_F(CsvTest, ANameThatIsNoStringIsAScriptError)
{
    EXPECT_EQ(Number(Call("load_csv", {3.0})), -1);
    EXPECT_EQ(errors.Last(), "load_csv - parameter should be a filename");
}

}  // namespace
