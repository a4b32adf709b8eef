// The cloud and analytics builtins over the platform's empty service hooks,
// and the conversion of a service's answer into the cloud event's map.
#include <map>

#include "Files/Function/Vexa/Vexa_Cloud.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/file/FilesTestSupport.h"

namespace {

using namespace filestest;

// Drives the cloud and analytics builtins by name and checks the ids they return, the messages
// they leave and the map that CloudFuncAsync builds from an answer. Calls go through the shared
// helpers, which look a name up in the builtin table, while the base fixture collects the console
// text and errors that the tests compare. That table outlives a single test, so the set-up
// registers the functions and makes the map mutex just when a lookup of one cloud name fails.
// Entries turns a map into plain texts for comparison and destroys it.
class CloudTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        int32_t id = -1;
        if (!Function_Find("cloud_file_save", &id)) {
            DsMutex_Create();
            VexaFunctions_Init();
        }
    }
};

TEST_F(CloudTest, RequestsTakeTheNextIdWithoutUsingItUp)
{
    // Read once before the calls: the same number must come back from them all, which shows that
    // none of them moves the counter on.
    const double next = Async_NextRequestId();
    EXPECT_EQ(Call("cloud_string_save", {Value("data"), Value("first")}).Real(), next);
    EXPECT_EQ(Call("cloud_string_save", {Value("data"), Value("second")}).Real(), next);
    EXPECT_EQ(Call("cloud_synchronise").Real(), next);
    // The number 12.0 names a file by its text, "12", so the file is made in the program folder
    // without an extension.
    WriteFile(program / "12", "twelve");
    EXPECT_EQ(Call("cloud_file_save", {Value(12.0), Value("a number's text names the file")}).Real(), next);
    EXPECT_EQ(debug.text.find("ERROR"), std::string::npos) << debug.text;
}

TEST_F(CloudTest, FileSaveOfAMissingFileLogsAndGivesZero)
{
    EXPECT_EQ(Call("cloud_file_save", {Value("missing.txt"), Value("d")}).Real(), 0);
    EXPECT_TRUE(debug.text.ends_with("\nERROR!!! :: Failed to open file: missing.txt\n")) << debug.text;
    errors.Clear();
    // A number passed as the file name in the test above, so here it is the second argument, 2.0,
    // that brings the type error.
    EXPECT_EQ(Call("cloud_file_save", {Value(1.0), Value(2.0)}).Real(), 0);
    EXPECT_EQ(errors.Last(), "Illegal argument type");
    EXPECT_EQ(Call("cloud_string_save", {Value("only one")}).Real(), 0);
    EXPECT_EQ(errors.Last(), "Illegal argument count");
}

TEST_F(CloudTest, AnalyticsPairsAreStringNumberPairs)
{
    // The first argument stands alone and pairs follow it. No pairs at all, or a last text without
    // a partner, is accepted; the text "10" in a number's place and the number 1.0 in a name's
    // place are not.
    const std::pair<std::vector<Value>, bool> cases[] = {
        {{Value("level"), Value("score"), Value(10.0)}, true},
        {{Value("level"), Value("score"), Value(10.0), Value("trailing")}, true},
        {{Value("level")}, true},
        {{Value("level"), Value("score"), Value("10")}, false},
        {{Value("level"), Value(1.0), Value(2.0)}, false},
    };
    for (const auto& [arguments, accepted] : cases) {
        errors.Clear();
        CallWith("analytics_event_ext", arguments);
        EXPECT_EQ(errors.Messages().empty(), accepted) << arguments.size();
        if (!accepted) {
            EXPECT_EQ(errors.Last(), "malformed analytics parameter must be string, number pair");
        }
    }
}

// The map's entries, texts as they are and numbers as "#n".
std::map<std::string, std::string> Entries(int32_t map)
{
    std::map<std::string, std::string> entries;
    for (const char* key : {"id", "errorString", "resultString", "status", "description"}) {
        const Value name(key);
        const DsMapNode* node = DsMap_Get(map)->Find(&name.v);
        if (!node)
            continue;
        // RValue_Text gives null for a value that is no string, which is how a number is told
        // apart: status -2 becomes "#-2".
        const char* text = RValue_Text(&node->value);
        entries[key] = text ? text : "#" + std::to_string(int64_t(node->value.real));
    }
    DsMap_Destroy(map);
    return entries;
}

TEST_F(CloudTest, AnAnswerSplitsAtItsOffsetByStatus)
{
    CollectingConsole output;
    tagIConsole* saved = g_pOutputConsole;
    g_pOutputConsole = &output;
    // Size 10 cuts the 11 characters to "descpayloa", and offset 4 splits that into "desc" and
    // "payloa". The last "d" lies beyond the size and appears nowhere.
    const CloudCompletion success = {7, 0, "descpayload", 10, 4};
    int32_t map = -1;
    EXPECT_EQ(CloudFuncAsync(&success, nullptr, &map), 67);
    EXPECT_EQ(Entries(map),
              (std::map<std::string, std::string>{{"id", "#7"},
                                                  {"errorString", "#0"},
                                                  {"resultString", "payloa"},
                                                  {"status", "#0"},
                                                  {"description", "desc"}}));
    EXPECT_EQ(output.text, "CloudFuncAsync. nDownloadBufferSize: 10. nDownloadOffset: 4. Buffer: descpayloa.\n");

    // With a negative status the text from offset 3 becomes the error string: 12 - 3 = 9
    // characters, "no access". The "ab:" before it is dropped, and the description is the number
    // 0.
    const CloudCompletion failure = {8, -2, "ab:no access", 12, 3};
    EXPECT_EQ(CloudFuncAsync(&failure, nullptr, &map), 67);
    EXPECT_EQ(Entries(map),
              (std::map<std::string, std::string>{{"id", "#8"},
                                                  {"errorString", "no access"},
                                                  {"resultString", "#0"},
                                                  {"status", "#-2"},
                                                  {"description", "#0"}}));
    const CloudCompletion other = {9, 1, "abcd", 4, 4};
    EXPECT_EQ(CloudFuncAsync(&other, nullptr, &map), 67);
    EXPECT_EQ(
        Entries(map),
        (std::map<std::string, std::string>{
            {"id", "#9"}, {"errorString", "#0"}, {"resultString", "#0"}, {"status", "#1"}, {"description", "abcd"}}));
    // The base fixture does not put this console back, and output is a local, so the pointer must
    // be restored before the test returns.
    g_pOutputConsole = saved;
}

}  // namespace
