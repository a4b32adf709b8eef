// ds_grid: cells and bounds, cell actions, regions, disks, grid regions,
// statistics, searches, resize, shuffle and sort.
#include <cmath>
#include <string>

#include "Files/Base/Random.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// Drives the ds_grid builtins through script calls and compares whole grids as short pictures,
// rows ended by '/'. Make, Get and Set go through the builtins, while Picture reads the cells from
// the core structure, so taking a picture adds nothing to the debug or error text a test is
// checking. Coordinates are always x then y, with x as the column. The second fixture at the end
// reuses these helpers for cells whose conversion to a number changes the grid being walked.
class GridTest : public DsTest {
protected:
    Val Make(int w, int h) { return Real(NewGrid(w, h)); }
    Val Get(const Val& grid, int x, int y) { return Call("ds_grid_get", {grid, Real(x), Real(y)}); }
    void Set(const Val& grid, int x, int y, const Val& value) { Call("ds_grid_set", {grid, Real(x), Real(y), value}); }
    // The cells as text, row by row: numbers as integers, strings quoted.
    std::string Picture(const Val& grid)
    {
        // The handle must name a live grid, as the result is used without a null check.
        const CDS_Grid* core = static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], int32_t(Number(grid))));
        std::string picture;
        for (int y = 0; y < core->height; ++y) {
            for (int x = 0; x < core->width; ++x) {
                const RValue* cell = core->Cell(x, y);
                // Numbers are cut to integers, so 7.000000001 would show as 7, and a cell that is
                // not a string is read as a real. Tests that need the exact value or another kind
                // look at the cell themselves.
                picture += cell->kind == VALUE_STRING ? std::string("'") + RValue_Text(cell) + "'"
                                                      : std::to_string(int(cell->real));
                picture += x + 1 < core->width ? " " : "";
            }
            picture += "/";
        }
        return picture;
    }
};

TEST_F(GridTest, ANewGridHoldsZerosAndReportsCellsOutside)
{
    const Val grid = Make(3, 2);
    EXPECT_EQ(Picture(grid), "0 0 0/0 0 0/");
    EXPECT_TRUE(Get(grid, 3, 0).IsUndefined());
    EXPECT_EQ(debug.Text(), "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n");
    // A write outside the grid must change no cell, whether it is a set at y = -1 or an add at (9,
    // 9). The picture below proves it.
    Set(grid, 0, -1, Real(1));
    Call("ds_grid_add", {grid, Real(9), Real(9), Real(1)});
    EXPECT_EQ(Picture(grid), "0 0 0/0 0 0/");
    EXPECT_EQ(Number(Call("ds_grid_width", {grid})), 3);
    EXPECT_EQ(Number(Call("ds_grid_height", {grid})), 2);
}

// A 0 x 5 grid is valid and still reports 5 as its height. Region calls must therefore find no
// cells in it, and its sum is 0.
TEST_F(GridTest, SizesBelowOneHaveNoCellsButKeepTheirNumbers)
{
    const Val grid = Make(0, 5);
    EXPECT_EQ(Number(Call("ds_grid_width", {grid})), 0);
    EXPECT_EQ(Number(Call("ds_grid_height", {grid})), 5);
    Call("ds_grid_set_region", {grid, Real(0), Real(0), Real(9), Real(9), Real(1)});
    EXPECT_EQ(Number(Call("ds_grid_get_sum", {grid, Real(0), Real(0), Real(9), Real(9)})), 0);
}

// A negative side, or one past 32 bits that would wrap into a negative or a
// small one, is refused: create gives -1, resize leaves the grid as it was.
TEST_F(GridTest, NegativeAndWrappedSidesAreRefused)
{
    // The large values are chosen by what 32 bits would make of them: 4294967301 is 2^32 + 5 and
    // would wrap to 5, 4294967296 would wrap to 0, and 2147483648 would turn negative. NaN and the
    // infinities have no integer value at all.
    const struct {
        double width, height;
    } cases[] = {
        {-1, 5},
        {5, -1},
        {-2147483648.0, 1},
        {2147483648.0, 1},
        {1, 4294967301.0},
        {NAN, 2},
        {4294967296.0, 1},
        {1, INFINITY},
        {-INFINITY, 1},
        {9007199254740992.0, 1},
        {1, 1.8446744073709552e19},
    };
    const Val grid = Make(2, 3);
    for (const auto& c : cases) {
        // Clearing before each call makes sure the message found belongs to this call and not to
        // the one before.
        errors.Clear();
        EXPECT_EQ(Number(Call("ds_grid_create", {Real(c.width), Real(c.height)})), -1) << c.width << " " << c.height;
        EXPECT_NE(errors.Last().find("ds_grid_create"), std::string::npos) << c.width << " " << c.height;
        errors.Clear();
        Call("ds_grid_resize", {grid, Real(c.width), Real(c.height)});
        EXPECT_NE(errors.Last().find("ds_grid_resize"), std::string::npos) << c.width << " " << c.height;
        EXPECT_EQ(Number(Call("ds_grid_width", {grid})), 2);
        EXPECT_EQ(Number(Call("ds_grid_height", {grid})), 3);
    }
    EXPECT_EQ(Picture(grid), "0 0/0 0/0 0/");
}

TEST_F(GridTest, HugeSizesAreRefusedAndChangeNothing)
{
    // Each side alone fits 32 bits, but the cell count does not: 100000 * 100000 is 10^10. In the
    // resize below, 2^20 * 2^20 = 2^40 would come out as 0 in 32 bits, so the product has to be
    // checked in a wider type.
    EXPECT_EQ(Number(Call("ds_grid_create", {Real(100000), Real(100000)})), -1);
    EXPECT_NE(errors.Last().find("larger than"), std::string::npos);
    const Val grid = Make(2, 2);
    errors.Clear();
    Call("ds_grid_resize", {grid, Real(1 << 20), Real(1 << 20)});
    EXPECT_NE(errors.Last().find("ds_grid_resize"), std::string::npos);
    EXPECT_EQ(Number(Call("ds_grid_width", {grid})), 2);
}

TEST_F(GridTest, CellActionsOnStringsAndNumbers)
{
    // In (0, 0), adding a string to a string joins them, multiplying a string leaves it alone, and
    // adding a number to a string replaces it: "a", "ab", "ab", 1. In (1, 0), 0 + 4 is multiplied
    // by true, which counts as 1.
    const Val grid = Make(2, 1);
    Set(grid, 0, 0, Str("a"));
    Call("ds_grid_add", {grid, Real(0), Real(0), Str("b")});
    EXPECT_EQ(Text(Get(grid, 0, 0)), "ab");
    Call("ds_grid_multiply", {grid, Real(0), Real(0), Real(3)});
    EXPECT_EQ(Text(Get(grid, 0, 0)), "ab");
    Call("ds_grid_add", {grid, Real(0), Real(0), Real(1)});
    EXPECT_EQ(Number(Get(grid, 0, 0)), 1);
    Call("ds_grid_add", {grid, Real(1), Real(0), Int32(4)});
    Call("ds_grid_multiply", {grid, Real(1), Real(0), Bool(true)});
    EXPECT_EQ(Number(Get(grid, 1, 0)), 4);
    // The post form returns the value that was in the cell, 4, and leaves 6. The pre form returns
    // the value it has just stored, 7.
    EXPECT_EQ(Number(Call("ds_grid_set_post", {grid, Real(1), Real(0), Real(6)})), 4);
    EXPECT_EQ(Number(Call("ds_grid_set_pre", {grid, Real(1), Real(0), Real(7)})), 7);
    // A join longer than any fixed area is kept whole.
    const std::string longText(3000, 'z');
    Set(grid, 0, 0, Str(longText.c_str()));
    Call("ds_grid_add", {grid, Real(0), Real(0), Str(longText.c_str())});
    EXPECT_EQ(Text(Get(grid, 0, 0)).size(), 6000u);
}

TEST_F(GridTest, RegionCornersComeInAnyOrderAndAreClipped)
{
    const Val grid = Make(4, 4);
    // Corners (5, 5) and (-2, 1) are put in order and clipped to columns 0 to 3 and rows 1 to 3.
    Call("ds_grid_add_region", {grid, Real(5), Real(5), Real(-2), Real(1), Real(1)});
    EXPECT_EQ(Picture(grid), "0 0 0 0/1 1 1 1/1 1 1 1/1 1 1 1/");
    Call("ds_grid_multiply_region", {grid, Real(1), Real(1), Real(1), Real(2), Real(5)});
    // This region lies wholly outside. Moving its corners to the nearest cell would write 7 into
    // (3, 3), so a region without overlap has to be skipped.
    Call("ds_grid_set_region", {grid, Real(9), Real(9), Real(8), Real(8), Real(7)});
    EXPECT_EQ(Picture(grid), "0 0 0 0/1 5 1 1/1 5 1 1/1 1 1 1/");
}

TEST_F(GridTest, DisksTakeTheCellsWithinTheRadius)
{
    // A radius of -1 takes no cell. Comparing squares alone would turn it into 1 and give the
    // first picture.
    const struct {
        double r;
        const char* picture;
    } cases[] = {
        {1, "0 0 0 0 0/0 0 1 0 0/0 1 1 1 0/0 0 1 0 0/0 0 0 0 0/"},
        {0.5, "0 0 0 0 0/0 0 0 0 0/0 0 1 0 0/0 0 0 0 0/0 0 0 0 0/"},
        {-1, "0 0 0 0 0/0 0 0 0 0/0 0 0 0 0/0 0 0 0 0/0 0 0 0 0/"},
    };
    for (const auto& c : cases) {
        const Val grid = Make(5, 5);
        Call("ds_grid_set_disk", {grid, Real(2), Real(2), Real(c.r), Real(1)});
        EXPECT_EQ(Picture(grid), c.picture) << c.r;
    }
    const Val grid = Make(3, 3);
    // Cell (1, 1) is about 1.41 from the corner and lies within 1.5, while (2, 0) is 2 away and
    // does not. The part of the disk outside the grid is ignored.
    Call("ds_grid_add_disk", {grid, Real(0), Real(0), Real(1.5), Real(2)});
    EXPECT_EQ(Picture(grid), "2 2 0/2 2 0/0 0 0/");
    // A NaN centre selects no cell, so the picture stays as it was.
    Call("ds_grid_set_disk", {grid, Real(std::nan("")), Real(0), Real(1), Real(9)});
    EXPECT_EQ(Picture(grid), "2 2 0/2 2 0/0 0 0/");
}

// The first copy shifts three columns right and the second shifts them left. Writing in place from
// left to right would smear the first column over the row in the first case, and going right to
// left would do the same with the last column in the second, so neither order works for both.
TEST_F(GridTest, AGridRegionCopiedOntoItselfReadsBeforeItWrites)
{
    const Val grid = Make(4, 2);
    for (int x = 0; x < 4; ++x) {
        Set(grid, x, 0, Real(x + 1));
        Set(grid, x, 1, Real(x + 5));
    }
    Call("ds_grid_set_grid_region", {grid, grid, Real(0), Real(0), Real(2), Real(1), Real(1), Real(0)});
    EXPECT_EQ(Picture(grid), "1 1 2 3/5 5 6 7/");
    Call("ds_grid_set_grid_region", {grid, grid, Real(1), Real(0), Real(3), Real(1), Real(0), Real(0)});
    EXPECT_EQ(Picture(grid), "1 2 3 3/5 6 7 7/");
}

TEST_F(GridTest, GridRegionsAreClippedToBothGrids)
{
    const Val source = Make(3, 3);
    Call("ds_grid_set_region", {source, Real(0), Real(0), Real(2), Real(2), Real(1)});
    Set(source, 2, 2, Real(9));
    const Val target = Make(2, 2);
    // With the target at (-1, -1), source cell (1, 1) lands in (0, 0) and (2, 2) in (1, 1). The
    // source row and column 0 fall outside and are dropped.
    Call("ds_grid_add_grid_region", {target, source, Real(0), Real(0), Real(2), Real(2), Real(-1), Real(-1)});
    EXPECT_EQ(Picture(target), "1 1/1 9/");
    // Only source cell (2, 2) takes part, and it lands in (1, 1): 9 * 9 = 81.
    Call("ds_grid_multiply_grid_region", {target, source, Real(2), Real(2), Real(2), Real(2), Real(1), Real(1)});
    EXPECT_EQ(Picture(target), "1 1/1 81/");
    Call("ds_grid_set_grid_region", {target, source, Real(0), Real(0), Real(5), Real(5), Real(5), Real(5)});
    EXPECT_EQ(Picture(target), "1 1/1 81/");
}

TEST_F(GridTest, StatisticsOverRegionsAndDisks)
{
    const Val grid = Make(3, 1);
    Set(grid, 0, 0, Real(2));
    Set(grid, 1, 0, Str("x"));
    Set(grid, 2, 0, Real(4));
    // The string is left out of both the sum and the count: (2 + 4) / 2 = 3. Counting it would
    // give 2.
    EXPECT_EQ(Number(Call("ds_grid_get_mean", {grid, Real(0), Real(0), Real(2), Real(0)})), 3);
    EXPECT_EQ(Number(Call("ds_grid_get_disk_sum", {grid, Real(1), Real(0), Real(1)})), 6);
    // The disk reaches no cell of the grid, and the mean is then 0 rather than a division by zero.
    EXPECT_EQ(Number(Call("ds_grid_get_disk_mean", {grid, Real(9), Real(9), Real(1)})), 0);
    // The region sum reads every cell as a builtin argument: text that is no number is reported.
    Call("ds_grid_get_sum", {grid, Real(0), Real(0), Real(2), Real(0)});
    EXPECT_EQ(errors.Last(), "ds_grid_get_sum argument 1 incorrect type (string) expecting a Number (VXGR)");
    // Text that holds a number does count in the region sum: 2 + 5 + 4 = 11.
    Set(grid, 1, 0, Str("5"));
    EXPECT_EQ(Number(Call("ds_grid_get_sum", {grid, Real(0), Real(0), Real(2), Real(0)})), 11);
}

TEST_F(GridTest, MinAndMaxKeepTheFirstOfEqualValues)
{
    // The last two cells differ by a billionth, which the comparison treats as equal, so the
    // earlier 7 stays the maximum. The disk of radius 0 further down reads the last cell alone and
    // gives its exact value.
    const Val grid = Make(3, 1);
    Set(grid, 0, 0, Real(3));
    Set(grid, 1, 0, Real(7));
    Set(grid, 2, 0, Real(7.000000001));
    EXPECT_EQ(Number(Call("ds_grid_get_max", {grid, Real(0), Real(0), Real(2), Real(0)})), 7);
    EXPECT_EQ(Number(Call("ds_grid_get_min", {grid, Real(0), Real(0), Real(2), Real(0)})), 3);
    EXPECT_EQ(Number(Call("ds_grid_get_disk_max", {grid, Real(2), Real(0), Real(0)})), 7.000000001);
    // A region with no cells gives undefined, and the empty debug text on the next line shows that
    // it does so without a message.
    EXPECT_TRUE(Call("ds_grid_get_max", {grid, Real(5), Real(5), Real(6), Real(6)}).IsUndefined());
    EXPECT_EQ(debug.Text(), "");
    Set(grid, 1, 0, Str("s"));
    Call("ds_grid_get_max", {grid, Real(0), Real(0), Real(2), Real(0)});
    Call("ds_grid_get_disk_min", {grid, Real(1), Real(0), Real(1)});
    EXPECT_EQ(debug.Text(),
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    // With grid access turned off, the same mixed grid gives no warning.
    DS_SetGridAccess(false);
    debug.Clear();
    Call("ds_grid_get_min", {grid, Real(0), Real(0), Real(2), Real(0)});
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(GridTest, SearchesGiveTheFirstMatchColumnByColumn)
{
    // The value 5 stands in (2, 0) and in (1, 2). Going column by column reaches x = 1 first and
    // gives (1, 2), whereas a search row by row would give (2, 0).
    const Val grid = Make(3, 3);
    Set(grid, 2, 0, Real(5));
    Set(grid, 1, 2, Real(5));
    EXPECT_EQ(Number(Call("ds_grid_value_exists", {grid, Real(0), Real(0), Real(2), Real(2), Real(5)})), 1);
    EXPECT_EQ(Number(Call("ds_grid_value_x", {grid, Real(0), Real(0), Real(2), Real(2), Real(5)})), 1);
    EXPECT_EQ(Number(Call("ds_grid_value_y", {grid, Real(0), Real(0), Real(2), Real(2), Real(5)})), 2);
    EXPECT_EQ(Number(Call("ds_grid_value_x", {grid, Real(0), Real(0), Real(2), Real(2), Real(6)})), -1);
    EXPECT_EQ(Number(Call("ds_grid_value_y", {grid, Real(0), Real(0), Real(2), Real(2), Real(6)})), -1);
    EXPECT_EQ(Number(Call("ds_grid_value_disk_exists", {grid, Real(2), Real(0), Real(0.5), Real(5)})), 1);
    // The disk of radius 1 around (0, 0) covers (0, 0), (1, 0) and (0, 1). None of them holds 5,
    // so the answer is -1.
    EXPECT_EQ(Number(Call("ds_grid_value_disk_x", {grid, Real(0), Real(0), Real(1), Real(5)})), -1);
    EXPECT_EQ(Number(Call("ds_grid_value_disk_y", {grid, Real(1), Real(2), Real(0), Real(5)})), 2);
}

TEST_F(GridTest, ResizeKeepsTheSharedCells)
{
    const Val grid = Make(3, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            Set(grid, x, y, Real(10 * y + x + 1));
    }
    Set(grid, 2, 2, Str("dropped"));
    Call("ds_grid_resize", {grid, Real(2), Real(4)});
    EXPECT_EQ(Picture(grid), "1 2/11 12/21 22/0 0/");
}

TEST_F(GridTest, ClearAndCopy)
{
    const Val grid = Make(2, 2);
    Call("ds_grid_clear", {grid, Str("c")});
    EXPECT_EQ(Picture(grid), "'c' 'c'/'c' 'c'/");
    // The copy starts as 5 x 1 and must take over the size of the source along with its cells.
    const Val copy = Make(5, 1);
    Call("ds_grid_copy", {copy, grid});
    EXPECT_EQ(Picture(copy), "'c' 'c'/'c' 'c'/");
    // Copying a grid onto itself must leave it whole, so the cells may not be released before they
    // are read.
    Call("ds_grid_copy", {grid, grid});
    EXPECT_EQ(Picture(grid), "'c' 'c'/'c' 'c'/");
}

TEST_F(GridTest, SortMovesWholeRows)
{
    const Val grid = Make(2, 3);
    const double rows[3][2] = {{1, 5}, {2, 9}, {3, 7}};
    for (int y = 0; y < 3; ++y) {
        Set(grid, 0, y, Real(rows[y][0]));
        Set(grid, 1, y, Real(rows[y][1]));
    }
    // Sorting by column 1 downwards orders 9, 7, 5, and the values in column 0 move with their
    // rows.
    Call("ds_grid_sort", {grid, Real(1), Bool(false)});
    EXPECT_EQ(Picture(grid), "2 9/3 7/1 5/");
    Call("ds_grid_sort", {grid, Real(0), Bool(true)});
    EXPECT_EQ(Picture(grid), "1 5/2 9/3 7/");
    // Column 2 does not exist in a grid two wide, so the order stays.
    Call("ds_grid_sort", {grid, Real(2), Bool(false)});
    EXPECT_EQ(Picture(grid), "1 5/2 9/3 7/");
}

TEST_F(GridTest, ShuffleDrawsFourNumbersPerAttempt)
{
    const Val grid = Make(3, 2);
    for (int i = 0; i < 6; ++i)
        Set(grid, i % 3, i / 3, Real(i));
    Random_SetSeed(11);
    Call("ds_grid_shuffle", {grid});
    const uint32_t after = Random_Next();
    Random_SetSeed(11);
    // Six cells with 8 attempts each and 4 numbers per attempt make 192 draws. After skipping as
    // many from the same seed, the next number must equal the one drawn after the shuffle. A
    // change in the number of draws would shift every later random result of a game.
    for (int i = 0; i < 6 * 8 * 4; ++i)
        Random_Next();
    EXPECT_EQ(after, Random_Next());
    // The sum 0 + 1 + ... + 5 = 15 shows that the shuffle moves values without losing or doubling
    // any.
    EXPECT_EQ(Number(Call("ds_grid_get_sum", {grid, Real(0), Real(0), Real(2), Real(1)})), 15);
}

}  // namespace

namespace {

using namespace dstest;

class GridCellConversionTest : public GridTest { };

// Cells (0, 0) and (1, 1) of a 2 x 2 grid hold a struct whose valueOf
// destroys the grid or shrinks it to 1 x 1 and gives 2, while a builtin reads
// the cells as numbers: the walk reads no freed cell, stores a product only
// in a cell still in the grid, and skips the cells the grid lost.
TEST_F(GridCellConversionTest, ACellsValueOfThatDestroysOrShrinksTheGrid)
{
    // Cell (0, 0) survives a shrink, so its product 2 * 3 = 6 is stored. For the multiply of (1,
    // 1) the cell is gone by then, the product is dropped, and (0, 0) still holds its struct,
    // shown as "S". The sum counts the first 2 and then stops finding cells.
    const struct {
        const char* builtin;
        std::vector<double> rest;  // the arguments after the grid
        double result;  // NaN: none
        const char* shrunk;  // the grid's cells after a shrink
    } rows[] = {
        {"ds_grid_get_sum", {0, 0, 1, 1}, 2, "S/"},
        {"ds_grid_multiply", {0, 0, 3}, NAN, "6/"},
        {"ds_grid_multiply", {1, 1, 3}, NAN, "S/"},
        {"ds_grid_multiply_region", {0, 0, 1, 1, 3}, NAN, "6/"},
        {"ds_grid_multiply_disk", {0, 0, 2, 3}, NAN, "6/"},
        {"ds_grid_multiply_grid_region", {-1, 0, 0, 1, 1, 0, 0}, NAN, "6/"},
    };
    for (const bool destroy : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.builtin) + (destroy ? " destroy" : " shrink"));
            const Val grid = Make(2, 2);
            const Val threes = Make(2, 2);
            Call("ds_grid_set_region", {threes, Real(0), Real(0), Real(1), Real(1), Real(3)});
            // The grid is captured by reference and changed while the builtin is still inside its
            // walk, at the moment it asks the cell for a number.
            const ConvertingStruct cell("valueOf", [&] {
                if (destroy) {
                    Call("ds_grid_destroy", {grid});
                } else {
                    Call("ds_grid_resize", {grid, Real(1), Real(1)});
                }
                return Real(2);
            });
            Set(grid, 0, 0, cell);
            Set(grid, 1, 1, cell);
            std::vector<Val> args{grid};
            for (const double d : row.rest)
                args.push_back(d < 0 ? threes : Real(d));
            const Val result = Call(row.builtin, args);
            if (!std::isnan(row.result)) {
                EXPECT_EQ(Number(result), row.result);
            }
            EXPECT_EQ(Number(Call("ds_exists", {grid, Real(DS_KIND_GRID)})), destroy ? 0 : 1);
            // After a destroy the handle names no grid, so there is no cell left to look at.
            if (destroy)
                continue;
            const RValue* kept =
                static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], int32_t(Number(grid))))->Cell(0, 0);
            // The kind is checked before a picture is taken, as Picture would read a struct cell
            // as a real.
            EXPECT_EQ(RValue_Kind(kept) == VALUE_OBJECT ? "S/" : Picture(grid), row.shrunk);
            Call("ds_grid_destroy", {grid});
        }
    }
}

}  // namespace
