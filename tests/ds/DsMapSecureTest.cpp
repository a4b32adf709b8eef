// ds_map secure save and load: the saved form is this machine's header and
// the base64 of the map's JSON text; another machine's file gives no map.
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Files/Platform/OS_MachineId.h"
#include "Files/Support/DS/Support_DSSecure.h"
#include "host/system/MachineId.h"
#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using dstest::Text;

// Runs maps through the secure save and load builtins, by file and by buffer, and checks both the
// saved text and the map that comes back. Tests either save a map and load it again or put a saved
// form together by hand, from this header and an encoded JSON text, to reach contents a save would
// not make. A refused load must give -1, and several tests also check that it leaves no map and no
// error message. The header is recomputed on each call and fits a buffer with one extra byte for
// its ending zero.
std::string Header()
{
    char header[DS_SECURE_HEADER_LENGTH + 1];
    DsMap_SecureHeader(header);
    return header;
}

// Makes the map that ExpectSameEntries checks, so the two must change together. It holds one
// string and one number to cover both kinds through the JSON text.
double NewMapWithEntries()
{
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("name"), Str("ada")});
    Call("ds_map_add", {Real(map), Str("n"), Real(3)});
    return map;
}

void ExpectSameEntries(double map)
{
    // A fatal assertion in a helper ends only the helper. The calling test goes on, but no lookup
    // is made with a negative handle.
    ASSERT_GE(map, 0);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Real(map), Str("name")})), "ada");
    EXPECT_EQ(Number(Call("ds_map_find_value", {Real(map), Str("n")})), 3);
    EXPECT_EQ(Number(Call("ds_map_size", {Real(map)})), 2);
}

TEST_F(BufferTest, TheHeaderIsEightyHexDigitsThatDoNotHoldTheMachineId)
{
    const std::string header = Header();
    ASSERT_EQ(header.size(), 80u);
    EXPECT_EQ(header.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Header(), header) << "the same machine always gives the same header";
    char* id = OS_GetMachineId();
    EXPECT_EQ(header.find(id), std::string::npos);
    // The identifier is handed over to the caller, who frees it.
    MemoryManager_Free(id);
}

TEST_F(BufferTest, ASecureFileLoadsBackOnTheSameMachineOnly)
{
    StartWithListener();
    Call("ds_map_secure_save", {Real(NewMapWithEntries()), Str("secure.dat")});
    const std::string saved = ReadFile(save / "secure.dat");
    EXPECT_EQ(saved.substr(0, 80), Header());
    ExpectSameEntries(Number(Call("ds_map_secure_load", {Str("secure.dat")})));

    // Only the 80 header characters change and the body stays as saved, so the refusal can come
    // from nothing but the header.
    WriteFile(save / "other.dat", std::string(80, '0') + saved.substr(80));
    EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("other.dat")})), -1);
    EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("missing.dat")})), -1);
    // Twenty characters are fewer than a whole header, so the loader must check the length before
    // it compares or skips 80 of them.
    WriteFile(save / "short.dat", Header().substr(0, 20));
    EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("short.dat")})), -1);
    WriteFile(save / "unterminated.dat", Header() + "e30=");  // "{}" without its zero byte still reads
    EXPECT_GE(Number(Call("ds_map_secure_load", {Str("unterminated.dat")})), 0);
    // The header matches here, so this load gets as far as the contents and fails there.
    WriteFile(save / "notjson.dat", Header() + "eyAA");
    EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("notjson.dat")})), -1);
    EXPECT_TRUE(errors.Messages().empty()) << "failed loads are quiet";
}

// The saved form of a JSON text with its zero byte, as a secure save writes it.
std::string SavedFormOf(const std::string& json)
{
    // EVP_EncodeBlock writes four characters for every three bytes begun, then a zero. For "{}"
    // the input is 3 bytes with its own zero: the area is 4 * 5 / 3 + 1 = 7, the call fills 5 and
    // returns 4, and the resize cuts the text to those 4.
    std::string body(4 * (json.size() + 1 + 2) / 3 + 1, '\0');
    body.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(body.data()),
                                       reinterpret_cast<const unsigned char*>(json.c_str()), int(json.size() + 1))));
    return Header() + body;
}

TEST_F(BufferTest, ContentsThatAreNotAnObjectGiveNoMap)
{
    StartWithListener();
    // This handle is the mark for the check after the loop. If the next map created is exactly one
    // higher, no refused load took a handle in between.
    const double maps = Number(Call("ds_map_create"));
    // The last text has an object inside an array with spaces around it: the outermost value must
    // be the object.
    for (const char* json : {"[1,2,3]", "7", "\"text\"", "true", "null", "[]", " [ {\"k\": 1} ] "}) {
        SCOPED_TRACE(json);
        WriteFile(save / "other.dat", SavedFormOf(json));
        EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("other.dat")})), -1);
        const double buffer = Number(Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)}));
        Call("buffer_write", {Real(buffer), Real(BUFFER_TEXT), Str(SavedFormOf(json).c_str())});
        // The write leaves the cursor after the text and the load starts at the cursor, so it has
        // to go back to 0 first.
        Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)});
        EXPECT_EQ(Number(Call("ds_map_secure_load_buffer", {Real(buffer)})), -1);
        Call("buffer_delete", {Real(buffer)});
    }
    EXPECT_EQ(Number(Call("ds_map_create")), maps + 1) << "no map was made on the way";
    // The same helper with a real object loads, which shows that the refusals above come from the
    // JSON and not from the way the file was put together.
    WriteFile(save / "object.dat", SavedFormOf("{\"name\":\"ada\",\"n\":3}"));
    ExpectSameEntries(Number(Call("ds_map_secure_load", {Str("object.dat")})));
    WriteFile(save / "empty.dat", SavedFormOf("{}"));
    EXPECT_EQ(Number(Call("ds_map_size", {Call("ds_map_secure_load", {Str("empty.dat")})})), 0);
    EXPECT_TRUE(errors.Messages().empty());
}

// Nothing after the header, a header alone, and JSON nested past what the
// reader takes: each gives -1 and no map, quietly.
TEST_F(BufferTest, AnEmptyFileAHeaderAloneAndDeepNestingGiveNoMap)
{
    StartWithListener();
    const double maps = Number(Call("ds_map_create"));
    std::string deep = "{\"k\":";
    // The text opens as an object, so it passes a look at its first character, and then goes
    // 100000 arrays deep.
    for (int32_t i = 0; i < 100000; ++i)
        deep += "[";
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"an empty file", ""},
        {"a header alone", Header()},
        {"a header and a zero byte", Header() + std::string(1, '\0')},
        {"a header and a line end", Header() + "\n"},
        {"deep nesting", SavedFormOf(deep)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(save / "case.dat", c.contents);
        EXPECT_EQ(Number(Call("ds_map_secure_load", {Str("case.dat")})), -1);
    }
    EXPECT_EQ(Number(Call("ds_map_create")), maps + 1) << "no map was made on the way";
    EXPECT_TRUE(errors.Messages().empty());
}

// Its result stays 0, as games test it, and the failure has the line every
// other save gives; the file that was there stays.
TEST_F(BufferTest, ASecureSaveThatCannotBeWrittenIsReported)
{
    StartWithListener();
    // A plain file stands where the path needs a folder, so the save to "blocker/secure.dat"
    // cannot create its target.
    WriteFile(save / "blocker", "a file where a folder should be");
    const double map = NewMapWithEntries();
    EXPECT_EQ(Number(Call("ds_map_secure_save", {Real(map), Str("blocker/secure.dat")})), 0);
    const std::string blocked = (save / "blocker" / "secure.dat").string();
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to save file: " + blocked + "\n");
    // Both saves return 0, so the error console is the only thing that tells them apart. It is
    // cleared here to show that the second save writes nothing to it.
    consoles.error.Clear();
    EXPECT_EQ(Number(Call("ds_map_secure_save", {Real(map), Str("secure.dat")})), 0);
    EXPECT_EQ(consoles.error.Text(), "");
    ExpectSameEntries(Number(Call("ds_map_secure_load", {Str("secure.dat")})));
}

TEST_F(BufferTest, AMissingMapIsSavedAsAnEmptyObject)
{
    StartWithListener();
    // No map has been made in this test, so handle 42 names none. The save still writes a complete
    // file: the header and an encoded empty object.
    Call("ds_map_secure_save", {Real(42), Str("none.dat")});
    EXPECT_EQ(ReadFile(save / "none.dat"), Header() + "eyB9AA==");
}

TEST_F(BufferTest, ASecureBufferIsReadFromItsCursor)
{
    const double buffer = Number(Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)}));
    // One byte goes in first, so the saved form starts at offset 1. The load must start there too,
    // which is why the seek below goes to 1 and not to 0.
    Call("buffer_write", {Real(buffer), Real(BUFFER_U8), Real(7)});
    EXPECT_EQ(Number(Call("ds_map_secure_save_buffer", {Real(NewMapWithEntries()), Real(buffer)})), 0);
    Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(1)});
    ExpectSameEntries(Number(Call("ds_map_secure_load_buffer", {Real(buffer)})));
    EXPECT_EQ(Number(Call("ds_map_secure_load_buffer", {Real(99)})), -1);
}

// Keys and values made of bytes that are no UTF-8 (read from a buffer, say):
// lone continuation bytes, sequences cut short, a lead byte before a quote or
// a backslash, 0xFF, an overlong zero. The saved form loads back whole, every
// key finding its value.
TEST_F(BufferTest, KeysOfAnyBytesLoadBackWhole)
{
    // The literal is split after \xFF because a hex escape takes every hex digit that follows, and
    // "b" is one. None of the texts holds a real zero byte, which would cut it short as a C
    // string.
    const char* const texts[] = {"\x80",
                                 "\xC3",
                                 "a\xC3",
                                 "\xE2\x80",
                                 "\xF0\x9F\x98",
                                 ("a\xFF"
                                  "b"),
                                 "\xC3\"x",
                                 "\xE2\\",
                                 "\xC0\x80z",
                                 "\xC3\xA9t\xC3\xA9",
                                 "plain"};
    const double map = Number(Call("ds_map_create"));
    // Each value is its key with "!" added, so a lookup that reached another key's entry would
    // give the wrong text.
    for (const char* text : texts)
        Call("ds_map_add", {Real(map), Str(text), Str((std::string(text) + "!").c_str())});
    const double buffer = Number(Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)}));
    Call("ds_map_secure_save_buffer", {Real(map), Real(buffer)});
    Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)});
    const double loaded = Number(Call("ds_map_secure_load_buffer", {Real(buffer)}));
    ASSERT_GE(loaded, 0);
    // The count catches keys that became equal on the way. If bad bytes were replaced by one
    // common character, "\x80" and "\xC3" would merge into a single entry.
    EXPECT_EQ(Number(Call("ds_map_size", {Real(loaded)})), std::size(texts));
    for (const char* text : texts)
        EXPECT_EQ(Text(Call("ds_map_find_value", {Real(loaded), Str(text)})), std::string(text) + "!") << text;
}

// Gives two lower-case hex digits per digest byte. SHA-1 has 20 bytes, so the result is 40
// characters and two of them make the 80 of a header. The three-character area holds one pair and
// its zero.
std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Files saved with the header of two salted SHA-1 digests of the raw machine
// identifier keep loading on that machine.
TEST_F(BufferTest, AFileWithTheSaltedDigestsOfTheRawIdLoads)
{
    StartWithListener();
    const std::string idPath = (root / "machine-id").string();
    // The file ends in a line feed while the text hashed below has none, so the two agree only if
    // the reader drops the line end.
    std::ofstream(idPath) << "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n";
    host::MachineId_SetPaths({idPath});
    const std::string raw = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const std::string json = "{ \"name\": \"ada\", \"n\": 3.0 }";
    // The body is encoded here because SavedFormOf would put the current header in front, and this
    // test needs the other one.
    std::string body(4 * (json.size() + 1 + 2) / 3 + 1, '\0');
    body.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(body.data()),
                                       reinterpret_cast<const unsigned char*>(json.c_str()), int(json.size() + 1))));
    WriteFile(save / "earlier.dat", Sha1Hex("lx-ds-map-secure-0:" + raw) + Sha1Hex("lx-ds-map-secure-1:" + raw) + body);
    const double map = Number(Call("ds_map_secure_load", {Str("earlier.dat")}));
    // The path override is removed before the entries are checked, as soon as the load that
    // depends on it is done.
    host::MachineId_SetPaths({});
    ExpectSameEntries(map);
}

}  // namespace
