// Corrupt game files end the load with a message and exit code 1, never a crash.
#include "tests/support/DataFileTestSupport.h"

namespace {

using namespace lxdata;

// The smallest sound game most of the byte-level cases start from: what GameWith() supplies, which
// includes a GEN8 chunk, plus an options chunk. The size in SizeOffByOne's expected message
// follows from what is built here, so a chunk added here changes that number too.
std::vector<uint8_t> Minimal()
{
    GameDataFile file = GameWith();
    file.Add("OPTN", BuildOptions({}));
    return file.Build();
}

// Keeps the container's length word equal to the file size - 8.
void FixLength(std::vector<uint8_t>& bytes)
{
    // The 8 bytes left out are the container's own tag and length word. A case that grows or cuts
    // the file has to call this last, or the load would stop at the size check, as SizeOffByOne
    // does, and not reach the fault under test.
    const uint32_t length = uint32_t(bytes.size() - 8);
    memcpy(bytes.data() + 4, &length, 4);
}

// The extra byte is deliberately not counted: FixLength is not called, so the length word is one
// short of the real size.
std::vector<uint8_t> SizeOffByOne()
{
    std::vector<uint8_t> bytes = Minimal();
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> TruncatedChunk()
{
    // The string table goes in first so that DAFL is the last chunk and the cut falls inside its
    // body. Its header still says 16 bytes while 8 remain.
    GameDataFile file = GameWith();
    file.AddStringTable().AddRaw("DAFL", std::vector<uint8_t>(16));
    std::vector<uint8_t> bytes = file.Build();
    bytes.erase(bytes.end() - 8, bytes.end());
    FixLength(bytes);
    return bytes;
}

std::vector<uint8_t> TruncatedChunkHeader()
{
    // A chunk header is a tag and a size word, 8 bytes. Here the file ends after the tag, so there
    // is no size to read.
    std::vector<uint8_t> bytes = Minimal();
    bytes.insert(bytes.end(), {'T', 'A', 'G', 'S'});
    FixLength(bytes);
    return bytes;
}

std::vector<uint8_t> UnknownTag()
{
    // The body must not be empty, since an unknown chunk of size zero is skipped without a
    // message. The number in the expected message is the tag read as a word: four times 0x58, the
    // letter X, is 1482184792.
    GameDataFile file = GameWith();
    file.AddRaw("XXXX", {1, 2, 3, 4});
    return file.Build();
}

std::vector<uint8_t> Gen7Only()
{
    // The body is built as a normal header, so the tag is what the load refuses.
    GameHeaderDesc header;
    header.formatVersion = 7;
    GameDataFile file;
    file.Add("GEN7", BuildGameHeader(header));
    return file.Build();
}

std::vector<uint8_t> NoHeader()
{
    // Starts from an empty GameDataFile because GameWith() would add the header.
    GameDataFile file;
    file.Add("OPTN", BuildOptions({}));
    return file.Build();
}

std::vector<uint8_t> StringOutsideFile()
{
    std::vector<uint8_t> bytes = Minimal();
    // FindChunk gives the position of the tag, so 8 skips the tag and size and 40 is the name's
    // field in the header body. The field holds a position in the whole file, which is why a value
    // past bytes.size() is outside.
    const uint32_t nameField = FindChunk(bytes, "GEN8") + 8 + 40;
    const uint32_t outside = uint32_t(bytes.size()) + 100;
    memcpy(bytes.data() + nameField, &outside, 4);
    return bytes;
}

std::vector<uint8_t> UnterminatedString()
{
    // The text starts inside the file but its four letters are the last bytes, with no zero after
    // them. The chunk must be appended before the position is computed, because the text is found
    // by counting 4 back from the new end.
    std::vector<uint8_t> bytes = Minimal();
    bytes.insert(bytes.end(), {'D', 'A', 'F', 'L', 4, 0, 0, 0, 'a', 'b', 'c', 'd'});
    FixLength(bytes);
    const uint32_t nameField = FindChunk(bytes, "GEN8") + 8 + 40;
    const uint32_t text = uint32_t(bytes.size()) - 4;
    memcpy(bytes.data() + nameField, &text, 4);
    return bytes;
}

// A game with one script, its code entry and the given function records. The entry has two words,
// and the mark "call" on word 1 is the place a function record can name as its occurrence.
std::vector<uint8_t> WithFunctions(FunctionsDesc functions)
{
    GameDataFile file = GameWith();
    file.Add("SCPT", BuildScripts({{"lxl_Script_main", 0, false}}));
    file.Add("CODE", BuildCode({{"lxl_Script_main", {0, 0}, {{1, "call"}}}}, true));
    file.Add("FUNC", BuildFunctions(functions));
    return file.Build();
}

std::vector<uint8_t> FunctionChainOutsideFile()
{
    // The record names no mark and gives its first occurrence and count directly. The position is
    // 16 below the top of the 32-bit range, so a bounds check that added 16 to it in 32 bits would
    // wrap to 0 and let it pass.
    FunctionsDesc functions;
    functions.functions = {{"lxl_Script_main", {}, 0xFFFFFFF0u, 1}};
    return WithFunctions(functions);
}

std::vector<uint8_t> FunctionCountPastChunk()
{
    FunctionsDesc functions;
    functions.functions = {{"lxl_Script_main", {"call"}, {}, {}}};
    std::vector<uint8_t> bytes = WithFunctions(functions);
    // The record count is the first word of the body. One record follows it, so a count of 1000
    // runs past the chunk's end.
    const uint32_t countField = FindChunk(bytes, "FUNC") + 8;
    const uint32_t many = 1000;
    memcpy(bytes.data() + countField, &many, 4);
    return bytes;
}

std::vector<uint8_t> UnresolvableFunction()
{
    // The records and occurrences are well formed here; the name alone fails, which is why the
    // expected message is not one about corrupt data.
    FunctionsDesc functions;
    functions.functions = {{"no_such_function", {"call"}, {}, {}}};
    return WithFunctions(functions);
}

std::vector<uint8_t> VariableReferenceOutsideFile()
{
    GameDataFile file = GameWith();
    VariablesDesc variables;
    variables.variables = {{"score", -1, 0, {}, {}}, {"lives", -1, 0, {}, {}}};
    // The body opens with 12 bytes before its records, so the patches hit the words at 12 and 16
    // of the first record. The count is patched too because the record is built without
    // references.
    ChunkBody body = BuildVariables(variables);
    body.PatchU32(12 + 12, 3);  // three references
    body.PatchU32(12 + 16, 0x7FFFFFF0u);  // starting far outside the file
    file.Add("VARI", std::move(body));
    return file.Build();
}

// Two entries under a huge global count. This one is not in the table below: it is a file that
// must load, used by TolerableFile.
std::vector<uint8_t> VariableCountsBeyondChunk()
{
    GameDataFile file = GameWith();
    VariablesDesc variables;
    variables.globalCount = 0x7FFFFFFF;
    variables.variables = {{"score", -1, 0, {}, {}}, {"lives", -1, 0, {}, {}}};
    file.Add("VARI", BuildVariables(variables));
    return file.Build();
}

std::vector<uint8_t> ScriptRecordOutsideFile()
{
    GameDataFile file = GameWith();
    // Written by hand as a count of one and a record position.
    ChunkBody scripts;
    scripts.U32(1).U32(0xFFFFFF00u);
    file.Add("SCPT", std::move(scripts));
    return file.Build();
}

std::vector<uint8_t> HeaderTooShortForItsVersion()
{
    GameDataFile file;
    ChunkBody header = BuildGameHeader({});
    // Cutting the body before it is added keeps the chunk's own size right, so the fault is found
    // by the header reader and not by the chunk walk.
    header.bytes.resize(60);
    file.Add("GEN8", std::move(header));
    return file.Build();
}

std::vector<uint8_t> TextureImageOutsideFile()
{
    GameDataFile file = GameWith();
    ChunkBody textures = BuildTextures({{0, 0, RawImage(1, 1, 0)}});
    // The first 8 bytes are the record count and the one record's position, so record 0 starts at
    // 8.
    textures.PatchU32(8 + 8, 0x10000000u);  // the image size of record 0
    file.Add("TXTR", std::move(textures));
    return file.Build();
}

// The message is a regular expression searched for in the error output, so literal parentheses are
// escaped and positions that depend on the layout are left as ".*".
struct CorruptFileCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* message;
};

const CorruptFileCase kCases[] = {
    {"SizeOffByOne", SizeOffByOne, "Error attempting to load wad file with unexpected size 297"},
    {"TruncatedChunk", TruncatedChunk, "Corrupt game data \\(DAFL\\): the chunk of 16 bytes at .* runs past the end"},
    {"TruncatedChunkHeader", TruncatedChunkHeader, "a chunk header at .* runs past the end of the file"},
    {"UnknownTag", UnknownTag, "unknown Chunk XXXX:1482184792\nFailed to load the game"},
    {"Gen7Only", Gen7Only, "unknown Chunk GEN7:.*\nFailed to load the game"},
    {"NoHeader", NoHeader, "the file has no game header \\(GEN8\\)"},
    {"StringOutsideFile", StringOutsideFile, "\\(GEN8\\): game name: text at .* does not end inside the file"},
    {"UnterminatedString", UnterminatedString, "\\(GEN8\\): game name: text at .* does not end inside the file"},
    {"FunctionChainOutsideFile", FunctionChainOutsideFile, "\\(FUNC\\): function occurrence at .* outside the file"},
    {"FunctionCountPastChunk", FunctionCountPastChunk, "\\(FUNC\\): function records: 1000 entries run past"},
    {"UnresolvableFunction", UnresolvableFunction, "Error on load\nUnable to find function no_such_function"},
    {"VariableReferenceOutsideFile", VariableReferenceOutsideFile, "\\(VARI\\): variable reference at .* outside"},
    {"ScriptRecordOutsideFile", ScriptRecordOutsideFile, "\\(SCPT\\): script record at .* outside the file"},
    {"HeaderTooShortForItsVersion", HeaderTooShortForItsVersion, "\\(GEN8\\): the header of this format version needs"},
    {"TextureImageOutsideFile", TextureImageOutsideFile, "\\(TXTR\\): texture image at .* outside the file"},
};

class CorruptFile : public ::testing::TestWithParam<CorruptFileCase> { };

TEST_P(CorruptFile, EndsTheLoadWithItsMessageAndExitCode1)
{
    // In this style the child process runs the test binary again from the start and repeats this
    // test up to the death statement, so the file is built anew there. The load has to run in a
    // child because its failure exits the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CorruptFileCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.make();
    EXPECT_EXIT(LoadOrExit(bytes), ::testing::ExitedWithCode(1), c.message);
}

// The case name becomes the end of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, CorruptFile, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Cases the file format lets through on purpose.
TEST(TolerableFile, ZeroSizeUnknownChunkIsSkippedWithoutMessage)
{
    // "^$" asks for empty error output, so even a harmless note would fail the test.
    GameDataFile file = GameWith();
    file.AddRaw("ZZZZ", {});
    const std::vector<uint8_t> bytes = file.Build();
    EXPECT_EXIT(LoadOrExit(bytes), ::testing::ExitedWithCode(0), "^$");
}

// Counts past the entries name no variable; the game still starts.
TEST(TolerableFile, VariableCountsBeyondTheEntriesLoad)
{
    const std::vector<uint8_t> bytes = VariableCountsBeyondChunk();
    EXPECT_EXIT(LoadOrExit(bytes), ::testing::ExitedWithCode(0), "^$");
}

TEST(TolerableFile, WrongTagsVersionIsLoggedAndTheLoadGoesOn)
{
    GameDataFile file = GameWith();
    TagsDesc tags;
    // The pattern is anchored at both ends: the version note must be the whole output, and exit
    // code 0 shows that the load finished.
    tags.version = 2;
    file.Add("TAGS", BuildTags(tags));
    const std::vector<uint8_t> bytes = file.Build();
    EXPECT_EXIT(LoadOrExit(bytes), ::testing::ExitedWithCode(0), "^unknown TAGS_VERSION:2 expected:1\n$");
}

// A size mismatch is reported through the error print, which raises; it
// never counts as a success even when the raise is suppressed.
TEST(SizeMismatch, FailsThroughTheErrorPrintEvenWhenErrorsAreSuppressed)
{
    // The suppress scope is opened inside the statement so that it is in force around the load.
    // The empty pattern accepts any output, as only the exit code matters here.
    std::vector<uint8_t> bytes = SizeOffByOne();
    EXPECT_EXIT(
        {
            ErrorSuppressScope suppress;
            LoadOrExit(bytes);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
