// The ds text fuzz harness's seeds are what the writers make now. With
// LX_WRITE_FUZZ_SEEDS=1 this test writes them into tests/fuzz/corpus/ds_text.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// Builds one structure of each ds kind from the same set of values, has the ds write builtins turn
// them into text, and compares each text with the file of that name in the corpus folder. Seeds
// returns the texts keyed by file name, and the test either checks or rewrites the files from that
// map. A change in a writer's output therefore fails here until the files are written again.
class DsFuzzSeedTest : public DsTest {
protected:
    // One structure of each kind holding values of every written kind.
    std::map<std::string, std::string> Seeds()
    {
        const Val values[] = {Real(2.5),   Str("seed"), ArrayOf({Real(1), ArrayOf({Str("in")})}), Int32(7), Int64(-9),
                              Bool(false), Val()};
        const Val list = Real(NewList());
        const Val map = Real(NewMap());
        const Val stack = Call("ds_stack_create");
        const Val queue = Call("ds_queue_create");
        const Val priority = Call("ds_priority_create");
        const Val grid = Real(NewGrid(3, 3));
        int i = 0;
        for (const Val& value : values) {
            Call("ds_list_add", {list, value});
            Call("ds_map_add", {map, Real(i), value});
            Call("ds_stack_push", {stack, value});
            Call("ds_queue_enqueue", {queue, value});
            Call("ds_priority_add", {priority, value, Real(i)});
            // The seven values fill a 3 x 3 grid row by row: i = 5 lands in (2, 1) and i = 6 in
            // (0, 2). Cells (1, 2) and (2, 2) are never set, so the seed also holds untouched
            // cells.
            Call("ds_grid_set", {grid, Real(i % 3), Real(i / 3), value});
            ++i;
        }
        // One removal before writing gives the seed of a queue whose first element has already
        // left, rather than one that was only filled.
        Call("ds_queue_dequeue", {queue});
        return {
            {"list.txt", Text(Call("ds_list_write", {list}))},
            {"map.txt", Text(Call("ds_map_write", {map}))},
            {"stack.txt", Text(Call("ds_stack_write", {stack}))},
            {"queue.txt", Text(Call("ds_queue_write", {queue}))},
            {"priority.txt", Text(Call("ds_priority_write", {priority}))},
            {"grid.txt", Text(Call("ds_grid_write", {grid}))},
            {"empty_list.txt", Text(Call("ds_list_write", {Real(NewList())}))},
        };
    }
};

TEST_F(DsFuzzSeedTest, CommittedCorpusMatchesTheWriters)
{
    const std::filesystem::path corpus = std::filesystem::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "ds_text";
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    for (const auto& [name, text] : Seeds()) {
        // The variable is tested for null before it becomes a string, and only the exact value "1"
        // rewrites files. In that mode nothing is compared.
        if (write && std::string(write) == "1") {
            std::filesystem::create_directories(corpus);
            std::ofstream(corpus / name, std::ios::binary) << text;
            continue;
        }
        std::ifstream in(corpus / name, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. A file that cannot be opened reads as an empty string and shows up
        // as a mismatch.
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, text) << name;
    }
}

}  // namespace
