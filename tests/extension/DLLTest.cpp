// DLL functions: definitions with their limits, the library found under its
// candidate names and only inside the program's or the game's folder, calls
// of every shape with their marshalling, the "-ext" switch and unloading.
#include <dlfcn.h>

#include <cerrno>

#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/extension/ExtensionTestSupport.h"

namespace {

using namespace exttest;

// Each test starts with a copy of the test library in the program folder and drives the function
// table end to end. A definition returns an id, or -1 when refused; calls go through that id, and
// the record behind it shows the linkage, kinds, path and module. Counters and arrays exported by
// the library itself tell whether a call really reached it, so a zero result can be told from a
// zero never computed. The base fixture frees the table after every test, so ids start at 0 again.
class DLLTest : public ExtensionTest {
protected:
    void SetUp() override
    {
        ExtensionTest::SetUp();
        Install(program / "testext.so");
    }

    // Count and array both come from the one vector, so they cannot disagree.
    int32_t Define(const char* name, std::vector<int32_t> kinds = {}, int32_t resultKind = DLL_KIND_NUMBER,
                   const char* file = "testext.so")
    {
        return DLL_Define(file, name, 0, int32_t(kinds.size()), kinds.data(), resultKind);
    }

    Val CallId(int32_t id, const std::vector<Val>& args, VXObjectBase* self = nullptr, VXObjectBase* other = nullptr)
    {
        std::vector<RValue> values;
        for (const Val& arg : args)
            values.push_back(arg.v);
        Val result;
        DLL_Call(self, other, id, int32_t(values.size()), values.data(), &result.v);
        return result;
    }

    // The symbol is dereferenced unchecked, so the id must belong to a function whose module is
    // still loaded; after DLL_Free this would read through null.
    int32_t Calls(int32_t id) { return *Symbol<int32_t>(id, "g_TestCalls"); }
};

TEST_F(DLLTest, DefiningAnExportAgainGivesItsIdWithTheNewKinds)
{
    const int32_t first = Define("number", {DLL_KIND_NUMBER});
    ASSERT_GE(first, 0);
    EXPECT_EQ(Define("add", {0, 0}), first + 1);
    // Redefining changes the record in place: the id stays the same while argument and result
    // kinds go from number to string.
    EXPECT_EQ(Define("number", {DLL_KIND_STRING}, DLL_KIND_STRING), first);
    const DLL_RFunction* function = DLL_GetFunction(first);
    EXPECT_EQ(function->argumentKinds[0], DLL_KIND_STRING);
    EXPECT_EQ(function->resultKind, DLL_KIND_STRING);
    EXPECT_EQ(function->linkage, DLL_LINKAGE_PLAIN);
    EXPECT_EQ(function->path, std::string((program / "testext.so").string()));
    // Every function of one library shares its module.
    EXPECT_EQ(DLL_GetFunction(first + 1)->module, function->module);
    EXPECT_EQ(DLL_GetFunction(-1), nullptr);
}

TEST_F(DLLTest, TooManyArgumentsOrStringsPastFourAreRefused)
{
    const struct {
        int32_t count;
        // Index of the one string argument, or -1 when all are numbers. With 5 arguments and index
        // 4, a single string past the fourth parameter is enough for a refusal.
        int32_t stringAt;
        const char* message;
    } cases[] = {
        {17, -1, "ERROR :: DLL_Define :: function add has too many parameters (limit 16) - has 17\n"},
        {5, 4, "ERROR :: DLL_Define :: function add has more than 4 parameters and they are not all numbers\n"},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> kinds(size_t(c.count), DLL_KIND_NUMBER);
        if (c.stringAt >= 0)
            kinds[size_t(c.stringAt)] = DLL_KIND_STRING;
        debug.Clear();
        EXPECT_EQ(Define("add", kinds), -1);
        EXPECT_EQ(debug.Text(), c.message);
    }
    // Sixteen numbers are just within the limit, and id 0 shows that the refused definitions took
    // no place in the table.
    EXPECT_EQ(Define("add", std::vector<int32_t>(16, DLL_KIND_NUMBER)), 0);
}

TEST_F(DLLTest, EveryShapeIsCalledWithItsArgumentsInOrder)
{
    // The numbers sit between two texts, so a mix-up of the kinds would show: 1 + 2 gives the 3 in
    // the middle of "a:3:b".
    const int32_t join = Define("join", {1, 0, 0, 1}, DLL_KIND_STRING);
    EXPECT_EQ(Text(CallId(join, {Str("a"), Real(1), Int32(2), Str("b")})), "a:3:b");
    const int32_t weighted = Define("weighted16", std::vector<int32_t>(16, DLL_KIND_NUMBER));
    std::vector<Val> sixteen;
    double expected = 0;
    for (int i = 1; i <= 16; ++i) {
        sixteen.push_back(Real(i));
        // Argument i holds i and is weighted by its position, so the sum is 1 + 4 + ... + 256 =
        // 1496. Swapping any two arguments would lower it.
        expected += i * i;
    }
    EXPECT_EQ(Number(CallId(weighted, sixteen)), expected);
    const int32_t add = Define("add", {0, 0});
    EXPECT_EQ(Number(CallId(add, {Real(1.5), Bool(true)})), 2.5);
    EXPECT_EQ(Number(CallId(add, {Int64(1), Real(2)})), 3.0);
}

TEST_F(DLLTest, BuiltinSignatureNamesAreFound)
{
    // The builtin signature takes the script values as they are, any count.
    const int32_t builtin = Define("builtin_sum");
    ASSERT_GE(builtin, 0);
    EXPECT_EQ(DLL_GetFunction(builtin)->linkage, DLL_LINKAGE_BUILTIN);
    EXPECT_EQ(Number(CallId(builtin, {Real(1), Real(2), Real(3)})), 6.0);
    EXPECT_EQ(Define("no_such_export"), -1);
}

TEST_F(DLLTest, KindsThatDoNotMatchArriveAsNullAndZero)
{
    const int32_t isNull = Define("is_null_text", {DLL_KIND_STRING});
    // A number given for a string parameter arrives as a null pointer, which the function reports
    // as 1.
    EXPECT_EQ(Number(CallId(isNull, {Real(7)})), 1.0);
    EXPECT_EQ(Number(CallId(isNull, {Str("x")})), 0.0);
    const int32_t number = Define("number", {DLL_KIND_NUMBER});
    // A text is not parsed for a number parameter: "5" arrives as 0, while the int32 below is
    // converted.
    EXPECT_EQ(Number(CallId(number, {Str("5")})), 0.0);
    EXPECT_EQ(Number(CallId(number, {Int32(-3)})), -3.0);
    // A null text result is a string value without text.
    const Val none = CallId(Define("no_text", {}, DLL_KIND_STRING), {});
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    EXPECT_EQ(none.v.str, nullptr);
}

TEST_F(DLLTest, CallsThatCannotBeMadeGiveZeroWithoutACall)
{
    const int32_t add = Define("add", {0, 0});
    const Val wrongCount = CallId(add, {Real(1), Real(2), Real(3)});
    EXPECT_EQ(wrongCount.Kind(), VALUE_REAL);
    EXPECT_EQ(wrongCount.v.real, 0.0);
    // Only one function is defined so far, so the next id has no record.
    EXPECT_EQ(Number(CallId(add + 1, {})), 0.0);
    EXPECT_EQ(Number(CallId(-1, {})), 0.0);
    EXPECT_EQ(Calls(add), 0);

    g_CommandLine.extensionsOff = true;
    // The switch does not stop a definition, only the call made through it.
    const int32_t counter = Define("count_calls");
    ASSERT_GE(counter, 0);
    EXPECT_EQ(Number(CallId(counter, {})), 0.0);
    EXPECT_EQ(Calls(add), 0);
    // The switch leaves the builtin signature alone.
    EXPECT_EQ(Number(CallId(Define("builtin_sum"), {Real(2)})), 2.0);
    g_CommandLine.extensionsOff = false;
    // The same id works without a new definition, so the switch is read at call time. A count of 1
    // means the call made under the switch never reached the library.
    EXPECT_EQ(Number(CallId(counter, {})), 1.0);
}

TEST_F(DLLTest, FreeingALibraryLeavesItsFunctionsCallingNothing)
{
    const int32_t add = Define("add", {0, 0});
    const int32_t counter = Define("count_calls");
    EXPECT_EQ(Number(CallId(add, {Real(1), Real(1)})), 2.0);
    // A path that no record holds frees nothing.
    DLL_Free("elsewhere.so");
    EXPECT_NE(DLL_GetFunction(add)->module, nullptr);
    DLL_Free(DLL_GetFunction(add)->path);
    EXPECT_EQ(DLL_GetFunction(add)->module, nullptr);
    // Freeing goes by library, so the second function loses its module although only the first
    // one's path was given.
    EXPECT_EQ(DLL_GetFunction(counter)->module, nullptr);
    EXPECT_EQ(Number(CallId(add, {Real(1), Real(1)})), 0.0);
    // A new definition finds the old record and binds the library loaded again.
    EXPECT_EQ(Define("add", {0, 0}), add);
    EXPECT_EQ(Number(CallId(add, {Real(1), Real(1)})), 2.0);
    // Only the redefined record is bound again; the other stays without a module, and calls
    // through it still give 0, until it is defined anew.
    EXPECT_EQ(DLL_GetFunction(counter)->module, nullptr);
    EXPECT_EQ(Number(CallId(counter, {})), 0.0);
}

TEST_F(DLLTest, RegisterCallbacksGetsFourServicesAtEveryDefinition)
{
    const int32_t id = Define("RegisterCallbacks");
    ASSERT_GE(id, 0);
    EXPECT_EQ(Define("RegisterCallbacks"), id);
    // Two definitions give two registrations, so finding an existing record does not skip the
    // call.
    EXPECT_EQ(*Symbol<int32_t>(id, "g_TestCallbackRegistrations"), 2);
    void** callbacks = Symbol<void*>(id, "g_TestCallbacks");
    EXPECT_EQ(callbacks[0], reinterpret_cast<void*>(Async_PostMapEvent));
    EXPECT_EQ(callbacks[1], reinterpret_cast<void*>(DsMap_CreateFromPairs));
    EXPECT_EQ(callbacks[2], reinterpret_cast<void*>(DsMap_AddDouble));
    EXPECT_EQ(callbacks[3], reinterpret_cast<void*>(DsMap_AddString));
}

TEST_F(DLLTest, ADllNameFindsTheSharedObjectBesideIt)
{
    Install(program / "libwindows.so");
    const int32_t id = Define("add", {0, 0}, DLL_KIND_NUMBER, "windows.dll");
    ASSERT_GE(id, 0);
    EXPECT_EQ(Number(CallId(id, {Real(2), Real(3)})), 5.0);
    // The record keeps the name as resolved, by which it is freed.
    EXPECT_STREQ(DLL_GetFunction(id)->path, "windows.dll");
}

TEST_F(DLLTest, ANameTheGameDoesNotHoldIsLookedForInTheGamesFolder)
{
    Install(program / "libwindows.so");
    Install(outside / "libwindows.so");
    // With the current directory elsewhere, a copy of the same name lies there too, so the search
    // has to prefer the game's folder over it.
    fs::current_path(outside);
    const int32_t id = Define("add", {0, 0}, DLL_KIND_NUMBER, "windows.dll");
    ASSERT_GE(id, 0);
    const fs::path loaded = program / "libwindows.so";
    Dl_info info;
    // dladdr names the file that the bound entry point was loaded from; it returns 0 on failure.
    ASSERT_NE(dladdr(DLL_GetFunction(id)->entry, &info), 0);
    EXPECT_EQ(fs::canonical(info.dli_fname), fs::canonical(loaded));
}

TEST_F(DLLTest, LibrariesOutsideTheProgramAndGameFoldersAreRefused)
{
    Install(save / "saved.so");
    Install(outside / "real.so");
    // The link lies in the program folder but leads out of it, so the location of its target
    // decides.
    fs::create_symlink(outside / "real.so", program / "link.so");
    fs::create_directories(program / "folder.so");
    Install(program / "inside" / "target.so");
    fs::create_symlink(program / "inside" / "target.so", program / "inner.so");
    const struct {
        std::string file;
        // Looked for as a part of the output. Code 2 is for names not found in the allowed
        // folders, 13 for those found but refused.
        const char* message;
    } refused[] = {
        {"saved.so", "LoadLibraryW saved.so failed with error code 2\n"},
        {"link.so", "failed with error code 13\n"},
        {"folder.so", "failed with error code 13\n"},
        {(outside / "real.so").string(), "failed with error code 13\n"},
        {"real", "LoadLibraryW real failed with error code 2\n"},
    };
    for (const auto& c : refused) {
        output.Clear();
        EXPECT_EQ(Define("add", {0, 0}, DLL_KIND_NUMBER, c.file.c_str()), -1) << c.file;
        EXPECT_NE(output.Text().find(c.message), std::string::npos) << output.Text();
    }
    EXPECT_EQ(ENOENT, 2);
    EXPECT_EQ(EACCES, 13);
    // A link whose target also lies below the program folder is accepted.
    EXPECT_GE(Define("add", {0, 0}, DLL_KIND_NUMBER, "inner.so"), 0);
}

}  // namespace
