// The cloud and analytics builtins over the platform's empty service hooks,
// and the conversion of a service's answer into the cloud event's map.
#include <map>

#include "Files/Function/Vexa/Vexa_Cloud.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/FilesTestSupport.h"
#include "tests/vexa/VexaTestSupport.h"

namespace {

using namespace filestest;

// The tests call the cloud and analytics builtins with good and bad arguments and check the
// returned id, the debug log and the captured errors. With empty service hooks no request is
// really started, so the answering side is tested separately: a hand-made CloudCompletion goes
// into CloudFuncAsync, which fills a map that Entries reads and destroys.
class CloudTest : public FileTest {
protected:
    // The base fixture is set up first, since the tests rely on its program folder and its
    // captured logs.
    void SetUp() override
    {
        FileTest::SetUp();
        vexatest::RegisterFamily();
    }
};

// The builtins return the id the next request would have, but nothing claims it, so save after
// save gives the same number.
TEST_F(CloudTest, RequestsTakeTheNextIdWithoutUsingItUp)
{
    const double next = Async_NextRequestId();
    EXPECT_EQ(Number(Call("cloud_string_save", {Str("data"), Str("first")})), next);
    EXPECT_EQ(Number(Call("cloud_string_save", {Str("data"), Str("second")})), next);
    EXPECT_EQ(Number(Call("cloud_synchronise")), next);
    // The file must exist under the text form of the number: 12.0 becomes the name "12". Without
    // it the save below would give 0.
    WriteFile(program / "12", "twelve");
    EXPECT_EQ(Number(Call("cloud_file_save", {Real(12.0), Str("a number's text names the file")})), next);
    EXPECT_EQ(debug.Text().find("ERROR"), std::string::npos) << debug.Text();
}

// The three failures all give 0 but differ in where they show: a missing file goes to the debug
// log, while a wrong type or count is raised as a script error.
TEST_F(CloudTest, FileSaveOfAMissingFileLogsAndGivesZero)
{
    EXPECT_EQ(Number(Call("cloud_file_save", {Str("missing.txt"), Str("d")})), 0);
    EXPECT_TRUE(debug.Text().ends_with("\nERROR!!! :: Failed to open file: missing.txt\n")) << debug.Text();
    errors.Clear();
    // A number is accepted as the file name, as the test above shows, so it is the second argument
    // that is refused here.
    EXPECT_EQ(Number(Call("cloud_file_save", {Real(1.0), Real(2.0)})), 0);
    EXPECT_EQ(errors.Last(), "Illegal argument type");
    EXPECT_EQ(Number(Call("cloud_string_save", {Str("only one")})), 0);
    EXPECT_EQ(errors.Last(), "Illegal argument count");
}

// After the event name the arguments are read two at a time. A lone name has no pairs and is
// accepted, and so is a leftover argument without a partner. A pair fails when its value is text,
// even "10", or when its key is a number.
TEST_F(CloudTest, AnalyticsPairsAreStringNumberPairs)
{
    const std::pair<std::vector<Val>, bool> cases[] = {
        {{Str("level"), Str("score"), Real(10.0)}, true},
        {{Str("level"), Str("score"), Real(10.0), Str("trailing")}, true},
        {{Str("level")}, true},
        {{Str("level"), Str("score"), Str("10")}, false},
        {{Str("level"), Real(1.0), Real(2.0)}, false},
    };
    for (const auto& [arguments, accepted] : cases) {
        errors.Clear();
        Call("analytics_event_ext", arguments);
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
        const Val name(key);
        const DsMapNode* node = DsMap_Get(map)->Find(&name.v);
        // An absent key is left out of the result, so comparing whole maps also proves that the
        // key was set.
        if (!node)
            continue;
        const char* text = RValue_Text(&node->value);
        entries[key] = text ? text : "#" + std::to_string(int64_t(node->value.real));
    }
    // Reading uses the map up, so each answer can be passed to Entries once only.
    DsMap_Destroy(map);
    return entries;
}

// The offset splits the buffer, and the status decides what the second part is. With size 10 and
// offset 4, "descpayload" gives the description "desc" and the result "payloa"; the final d lies
// beyond the size and is dropped. Fields that do not apply hold the number 0, not an empty text.
TEST_F(CloudTest, AnAnswerSplitsAtItsOffsetByStatus)
{
    TestConsole output{g_pOutputConsole};
    const CloudCompletion success = {7, 0, "descpayload", 10, 4};
    int32_t map = -1;
    EXPECT_EQ(CloudFuncAsync(&success, nullptr, &map), 67);
    EXPECT_EQ(Entries(map),
              (std::map<std::string, std::string>{{"id", "#7"},
                                                  {"errorString", "#0"},
                                                  {"resultString", "payloa"},
                                                  {"status", "#0"},
                                                  {"description", "desc"}}));
    EXPECT_EQ(output.Text(), "CloudFuncAsync. nDownloadBufferSize: 10. nDownloadOffset: 4. Buffer: descpayloa.\n");

    // With a negative status the text from offset 3 up to size 12 becomes the error string. The
    // "ab:" before it is not kept as a description.
    const CloudCompletion failure = {8, -2, "ab:no access", 12, 3};
    EXPECT_EQ(CloudFuncAsync(&failure, nullptr, &map), 67);
    EXPECT_EQ(Entries(map),
              (std::map<std::string, std::string>{{"id", "#8"},
                                                  {"errorString", "no access"},
                                                  {"resultString", "#0"},
                                                  {"status", "#-2"},
                                                  {"description", "#0"}}));
    // The offset equals the size, so the whole buffer is description and nothing follows it.
    const CloudCompletion other = {9, 1, "abcd", 4, 4};
    EXPECT_EQ(CloudFuncAsync(&other, nullptr, &map), 67);
    EXPECT_EQ(
        Entries(map),
        (std::map<std::string, std::string>{
            {"id", "#9"}, {"errorString", "#0"}, {"resultString", "#0"}, {"status", "#1"}, {"description", "abcd"}}));
}

}  // namespace
