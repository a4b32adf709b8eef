// Values nested far deeper than any game needs: the builtins that walk them
// answer or raise an error naming themselves, and never run out of native stack.
#include <string>
#include <vector>

#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

class NestingTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        int32_t id;
        if (!Function_Find("ds_exists", &id))
            DS_Init();
        if (!Function_Find("json_encode", &id))
            File_Init();
    }

    void TearDown() override
    {
        DS_FreeAll();
        BuiltinsTest::TearDown();
    }
};

// depth arrays, each the only element of the one around it; the innermost holds leaf.
Val ArrayChain(int32_t depth, double leaf)
{
    Val chain = ArrayOf({Real(leaf)});
    for (int32_t i = 1; i < depth; ++i)
        chain = ArrayOf({chain});
    return chain;
}

// depth ds_maps, each holding the next under the key "next"; the outermost's
// index. (Each new map searches the table for a free slot, so a chain of a
// million maps would take minutes to make.)
Val MapChain(int32_t depth)
{
    const Val outer = Call("ds_map_create");
    Val map = outer;
    for (int32_t i = 1; i < depth; ++i) {
        const Val inner = Call("ds_map_create");
        Call("ds_map_add_map", {map, Str("next"), inner});
        map = inner;
    }
    return outer;
}

// A ds_map holding a chain of depth arrays.
Val MapOfArrays(int32_t depth)
{
    const Val map = Call("ds_map_create");
    Call("ds_map_add", {map, Str("deep"), ArrayChain(depth, 1)});
    return map;
}

using Arguments = std::vector<Val> (*)();

struct NestingCase {
    const char* name;
    const char* builtin;
    Arguments arguments;
    const char* error;  // null: the builtin answers with the number below
    double answer;
};

const NestingCase kCases[] = {
    {"arrays 10^5", "json_stringify", [] { return std::vector<Val>{ArrayChain(100000, 1)}; },
     "json_stringify :: the value nests deeper than 127 levels", 0},
    {"arrays 10^6", "json_stringify", [] { return std::vector<Val>{ArrayChain(1000000, 1)}; },
     "json_stringify :: the value nests deeper than 127 levels", 0},
    {"maps 10^5", "json_encode", [] { return std::vector<Val>{MapChain(100000)}; },
     "json_encode :: the value nests deeper than 127 levels", 0},
    {"arrays 10^6 in a map", "json_encode", [] { return std::vector<Val>{MapOfArrays(1000000)}; },
     "json_encode :: the value nests deeper than 127 levels", 0},
    {"maps 10^5", "ds_map_secure_save",
     [] {
         return std::vector<Val>{MapChain(100000), Str("deep.dat")};
     },
     "ds_map_secure_save :: the value nests deeper than 127 levels", 0},
    {"arrays 10^6 in a map", "ds_map_secure_save",
     [] {
         return std::vector<Val>{MapOfArrays(1000000), Str("deep.dat")};
     },
     "ds_map_secure_save :: the value nests deeper than 127 levels", 0},
    {"equal arrays 10^5", "array_equals",
     [] {
         return std::vector<Val>{ArrayChain(100000, 1), ArrayChain(100000, 1)};
     },
     nullptr, 1},
    {"equal arrays 10^6", "array_equals",
     [] {
         return std::vector<Val>{ArrayChain(1000000, 1), ArrayChain(1000000, 1)};
     },
     nullptr, 1},
    {"arrays 10^6 unequal at the bottom", "array_equals",
     [] {
         return std::vector<Val>{ArrayChain(1000000, 1), ArrayChain(1000000, 2)};
     },
     nullptr, 0},
};

TEST_F(NestingTest, DeepValuesGiveAnAnswerOrAnErrorNamingTheBuiltin)
{
    for (const NestingCase& c : kCases) {
        SCOPED_TRACE(std::string(c.builtin) + " of " + c.name);
        m_errors.Clear();
        const double answer = Call(c.builtin, c.arguments()).v.real;
        DS_FreeAll();
        FreeArraysMade();
        if (c.error) {
            EXPECT_EQ(m_errors.Last(), c.error);
            continue;
        }
        EXPECT_TRUE(m_errors.Messages().empty()) << m_errors.Last();
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace
