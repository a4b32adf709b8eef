// The seeds of the JSON, buffer-load and saved-value fuzz harnesses are what
// the writers make now. With LX_WRITE_FUZZ_SEEDS=1 this test writes them
// into tests/fuzz/corpus.
#include <cstdlib>
#include <map>

#include "Files/Buffer/RValueSerialise.h"
#include "Files/Function/File/File_Register.h"
#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::ArrayOf;
using dstest::Call;
using dstest::Int32;
using dstest::Int64;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using dstest::Text;

using Seeds = std::map<std::string, std::string>;

// Takes the length explicitly, so zero bytes inside binary data are kept and do not end the
// string.
std::string FirstBytes(const IBuffer& buffer, int32_t count)
{
    return std::string(reinterpret_cast<const char*>(buffer.data), size_t(count));
}

class BufferFuzzSeedTest : public BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        int32_t id;
        // Function registration outlasts a single test, so File_Init runs only if an earlier test
        // has not already registered json_encode.
        if (!Function_Find("json_encode", &id))
            File_Init();
    }

    // Builds the inputs through the script functions themselves, so a change in the JSON writer
    // changes the seeds too. The trailing comma is typed by hand, as input a writer would not
    // normally produce.
    Seeds JsonSeeds()
    {
        const double inner = Number(Call("ds_list_create"));
        Call("ds_list_add", {Real(inner), Real(1.5), Str("two")});
        const double map = Number(Call("ds_map_create"));
        Call("ds_map_add", {Real(map), Str("name"), Str("quote \" and \\ and \n")});
        // 2^60 + 1 needs 61 bits, more than the 53 a double holds exactly, so the final 1 survives
        // only if the number is written as an integer.
        Call("ds_map_add", {Real(map), Str("big"), Int64((int64_t(1) << 60) + 1)});
        // Added as a list and not as a plain number, so the encoder writes the contents of inner
        // as a nested array.
        Call("ds_map_add_list", {Real(map), Str("list"), Real(inner)});
        return {
            {"map.json", Text(Call("json_encode", {Real(map)}))},
            {"array.json", Text(Call("json_stringify", {ArrayOf({Real(3), Str("x"), ArrayOf({})})}))},
            {"trailing_comma.json", "[1,2,]"},
        };
    }

    // Writes the values one after another into a single growing buffer. Only the used part goes
    // into the seed, as the allocation may be larger.
    Seeds SavedValueSeeds()
    {
        const Val values[] = {Real(2.5), Str("saved"), ArrayOf({Int32(7), ArrayOf({Str("in")}), Int64(-9)}),
                              dstest::Bool(true), Val()};
        Buffer_Standard buffer(0, BUFFER_GROW, 4);
        for (const Val& value : values)
            RValue_Serialise(&value.v, &buffer);
        return {{"values.bin", FirstBytes(buffer, buffer.usedSize)}};
    }

    Seeds BufferLoadSeeds()
    {
        // With an alignment of 1 the three values follow each other without padding.
        Buffer_Standard typed(0, BUFFER_GROW, 1);
        const Val values[] = {Real(-1), Real(70000), Str("text")};
        // Pairs each type with its value: -1 for the integer, 70000 for the half float and the
        // text for the string. 70000 is above 65504, the largest finite half float, so it covers
        // overflow.
        for (int32_t type : {BUFFER_S32, BUFFER_F16, BUFFER_STRING})
            typed.Write(type, &values[type == BUFFER_S32 ? 0 : type == BUFFER_F16 ? 1 : 2].v);
        Buffer_Standard plain(0, BUFFER_GROW, 1);
        // 23 is the length of the text without its terminator. The repeated word gives the
        // compressor something to shorten.
        plain.WriteBytes("hello hello hello hello", 1, 23);
        int32_t packedSize = 0;
        uint8_t* packed = plain.Compress(0, -1, &packedSize);
        const std::string zlib(reinterpret_cast<char*>(packed), size_t(packedSize));
        // Compress returns memory that the caller must release, which is done only after the bytes
        // have been copied into the string.
        MemoryManager_Free(packed);
        // The first byte picks the landing offset (low bits) and the alignment (high bits).
        return {
            {"typed.bin", std::string(1, '\x20') + FirstBytes(typed, typed.usedSize)},
            {"zlib.bin", std::string(1, '\0') + zlib},
            {"base64.txt", "YWJjZA=="},
        };
    }
};

// A mismatch means that a writer's output has changed since the corpus was stored; running once in
// write mode brings the files up to date.
TEST_F(BufferFuzzSeedTest, CommittedCorporaMatchTheWriters)
{
    const fs::path corpus = fs::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    // Each first name is both the harness and its folder in the corpus, and the keys of its map
    // are the file names there.
    const std::pair<const char*, Seeds> harnesses[] = {
        {"json_reader", JsonSeeds()}, {"rvalue_deserialise", SavedValueSeeds()}, {"buffer_load", BufferLoadSeeds()}};
    for (const auto& [harness, seeds] : harnesses) {
        for (const auto& [name, bytes] : seeds) {
            const fs::path path = corpus / harness / name;
            // The null test comes first because a string cannot be built from a null pointer. In
            // write mode the comparison is skipped, so such a run checks nothing.
            if (write && std::string(write) == "1") {
                WriteFile(path, bytes);
                continue;
            }
            EXPECT_EQ(ReadFile(path), bytes) << path;
        }
    }
}

}  // namespace
