// The extensions at start-up: library functions defined into the function
// index, the initialiser handed the runner interface table (and the table's
// services called back through the library's copy), calls by extension
// function id, and each file's initialisation and finalisation function.
#include <set>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Result.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Files/Extension/VXRunnerInterface.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Http/LoadSave_Http.h"
#include "Files/Sprite/Sprite_Download.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"
#include "tests/extension/ExtensionTestSupport.h"
#include "tests/support/MemoryShortage.h"

namespace {

using namespace exttest;

// Tests set m_init and m_final first, since Prepare copies them into the file record, and then
// call Prepare to install, load and define the package. Table and Calls read variables inside the
// loaded library, so they can be used only after it.
class StartTest : public ExtensionTest {
protected:
    // One package of the test library: "ext_add" (id 0, add) and "ext_count" (id 1, count_calls).
    void Prepare(const char* library = LX_TEST_EXTENSION, const std::string& label = "Extension")
    {
        // Whichever library is passed is installed under the one name that the package's file
        // record gives.
        Install(program / "testext.so", library);
        lxdata::ExtensionFileDesc file = LibraryFile(
            "testext.so", {Function("ext_add", 0, "add", {2, 2}), Function("ext_count", 1, "count_calls")});
        file.initFunction = m_init;
        file.finalFunction = m_final;
        // A failed ASSERT returns from Prepare only; the test that called it carries on, so later
        // failures may merely follow from this one.
        ASSERT_TRUE(Load({Package("pkg", {file}, label)}));
        ASSERT_TRUE(Extension_Prepare());
    }

    // This is the copy the library received, not the runner's own table, so calls through it go
    // the way an extension's would.
    const VXRunnerInterface& Table() { return *Symbol<VXRunnerInterface>(0, "g_TestRunner"); }
    int32_t Calls() { return *Symbol<int32_t>(0, "g_TestCalls"); }

    std::string m_init;
    std::string m_final;
};

TEST_F(StartTest, TheInitialiserReceivesTheWholeTable)
{
    Prepare();
    EXPECT_EQ(*Symbol<int32_t>(0, "g_TestInitialiserCalls"), 1);
    // 752 bytes are 94 slots of 8 bytes, the number the loop below runs over. A slot added to the
    // table changes both figures.
    EXPECT_EQ(*Symbol<uint64_t>(0, "g_TestTableSize"), 752u);
    void* const* slots = reinterpret_cast<void* const*>(&Table());
    for (int slot = 0; slot < 94; ++slot) {
        // Slot 31 is the one that is expected to be empty; a null anywhere else would crash an
        // extension that calls it.
        if (slot == 31)
            EXPECT_EQ(slots[slot], nullptr);
        else
            EXPECT_NE(slots[slot], nullptr) << slot;
    }
    // 744 / 8 is 93, the last slot. Checking both ends and one in the middle shows that no entry
    // has shifted.
    EXPECT_EQ(slots[744 / 8], reinterpret_cast<void*>(RunnerInterface_ArgStruct));
    EXPECT_EQ(slots[0], reinterpret_cast<void*>(DebugConsole_Printf));
    // This slot holds the address of a variable, not of a function.
    EXPECT_EQ(slots[55], static_cast<void*>(&g_AsyncNextId));
    EXPECT_EQ(*Table().RunnerFlag, 0);
}

TEST_F(StartTest, TheInitialiserIsFoundUnderItsCppName)
{
    // The second build of the library exports its initialiser under a C++ name; the outcome has to
    // be the same, with one call and the full table.
    Prepare(LX_TEST_EXTENSION_CXX);
    EXPECT_EQ(*Symbol<int32_t>(0, "g_TestInitialiserCalls"), 1);
    EXPECT_EQ(*Symbol<uint64_t>(0, "g_TestTableSize"), 752u);
}

TEST_F(StartTest, ServicesAnswerThroughTheLibrarysCopy)
{
    Prepare();
    const VXRunnerInterface& runner = Table();

    Val object;
    VXObjectBase* members = Result_SetNewStruct(object.v);
    for (const char* name : {"a", "b", "c", "d", "e"})
        members->AddReal(name, 1.0, 0);
    const char* names[2] = {};
    // On entry count is the room in names, and on return the number written. The result is the
    // number of members, so 5 with a count of 2 tells the caller that three did not fit.
    int count = 2;
    EXPECT_EQ(runner.StructGetKeys(&object.v, names, &count), 5);
    EXPECT_EQ(count, 2);
    // The order of the keys is left open: any two different names out of the five will do.
    const std::set<std::string> all = {"a", "b", "c", "d", "e"};
    EXPECT_TRUE(all.count(names[0]) && all.count(names[1]) && std::string(names[0]) != names[1]);

    const uint8_t bytes[3] = {1, 2, 3};
    char text[8] = "unset";
    // Three bytes become the four characters "AQID" and a terminator, yet room for 7 is refused
    // and 8 accepted, so a caller has to allow more than the text takes. A refused call leaves the
    // target untouched.
    EXPECT_FALSE(runner.Base64Encode(bytes, 3, text, 7));
    EXPECT_STREQ(text, "unset");
    EXPECT_TRUE(runner.Base64Encode(bytes, 3, text, 8));
    EXPECT_STREQ(text, "AQID");

    const int32_t buffer = runner.BufferCreate(16, 1, 1);
    // Both outputs start with values that the call must replace, so the null and the 0 below are
    // known to have been written by it.
    void* data = text;
    int32_t size = -1;
    EXPECT_TRUE(runner.BufferGetContent(buffer, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(runner.BufferGetContent(buffer + 1000, &data, &size));
    // Three bytes written at offset 2 end at 5, which is the result and also the content size. The
    // 16 given at creation does not count as content.
    EXPECT_EQ(runner.BufferWriteContent(buffer, 2, bytes, 3, true, false), 5);
    EXPECT_TRUE(runner.BufferGetContent(buffer, &data, &size));
    ASSERT_EQ(size, 5);
    // Offsets 2, 3 and 4 hold 1, 2 and 3.
    EXPECT_EQ(static_cast<uint8_t*>(data)[4], 3);
    // The content is handed out as memory that the caller releases through the table's own Free;
    // the buffer itself is freed separately.
    runner.Free(data);
    Buffer_Free(buffer);

    RValue number;
    RValue_SetReal(&number, 4);
    // The argument index counts from 0 but the message counts from 1. A value of the wrong kind is
    // reported and gives null, so the caller has to check the pointer.
    EXPECT_EQ(runner.ArgStruct(&number, 0), nullptr);
    EXPECT_EQ(m_errors.Last(), "<unknown> argument 1 incorrect type (number) expecting a struct (object)");
    EXPECT_EQ(runner.ArgStruct(&object.v, 0), &object.v);
}

TEST_F(StartTest, ValueAndStructServices)
{
    Prepare();
    const VXRunnerInterface& runner = Table();
    Val made;
    runner.StructCreate(&made.v);
    runner.StructAddInt(&made.v, "count", 3);
    runner.StructAddString(&made.v, "name", "x");
    // 2^40 does not fit in 32 bits, so the member has to keep its int64 kind.
    runner.StructAddInt64(&made.v, "big", int64_t(1) << 40);
    const RValue* counted = runner.StructGetMember(&made.v, "count");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(runner.ValueReal(counted), 3.0);
    EXPECT_EQ(runner.ValueKind(runner.StructGetMember(&made.v, "big")), int(VALUE_INT64));
    EXPECT_EQ(runner.StructGetMember(&made.v, "missing"), nullptr);

    Val array;
    const double reals[] = {1.5, 2.5};
    runner.ArrayFromReals(&array.v, 2, reals);
    EXPECT_EQ(Show(array), "[ 1.50,2.50 ]");
    // A negative count gives an empty array, and the two values of the earlier call are gone.
    runner.ArrayFromReals(&array.v, -1, reals);
    EXPECT_EQ(Show(array), "[  ]");

    Val text = Str("7");
    // A string that holds a number is converted when it is read as a real.
    EXPECT_EQ(runner.ValueReal(&text.v), 7.0);
    runner.ValueFree(&text.v);
    EXPECT_EQ(text.Kind(), VALUE_UNDEFINED);

    runner.OutputPrint("%s has %d", "output", 42);
    EXPECT_NE(output.Text().find("output has 42"), std::string::npos);
    // The text of 2000 characters is cut, and the result is the 1023 characters kept, not the
    // length asked for.
    EXPECT_EQ(runner.DebugPrint("%s", std::string(2000, 'x').c_str()), 1023);

    Mutex* mutex = runner.MutexCreate("ExtensionMutex");
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(runner.MutexLock(mutex));
    runner.MutexUnlock(mutex);
    runner.MutexDestroy(mutex);
    // Destroying a null mutex has to be accepted.
    runner.MutexDestroy(nullptr);
}

TEST_F(StartTest, RequestsGoToTheHttpClientAndASpriteSlotWaitsForItsDownload)
{
    Prepare();
    const VXRunnerInterface& runner = Table();
    // These slots hold the runner's functions themselves, so a request made by an extension takes
    // the same path as one of the runner's own.
    EXPECT_EQ(runner.HttpGet, &LoadSave_HttpGet);
    EXPECT_EQ(runner.HttpPost, &LoadSave_HttpPost);
    EXPECT_EQ(runner.HttpRequest, &RunnerInterface_HttpRequest);
    EXPECT_EQ(runner.SpriteAddHttpProcess, &Sprite_Add_OnHttpResult);
    int32_t sprite = -1;
    // The sprite slot is taken at once, before anything has been downloaded. The sprite can
    // already be found by its index, and the request carries that index with the origin, frame
    // count and flags for the result to use.
    SpriteDownload* request = runner.SpriteAddSlot(&sprite, 3, 4, 2, SPRITE_DOWNLOAD_SMOOTH);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(Sprite_Exists(sprite));
    EXPECT_EQ(std::string(Sprite_GetName(sprite)), "__newsprite" + std::to_string(sprite));
    EXPECT_EQ(request->index, sprite);
    EXPECT_EQ(request->frames, 2);
    EXPECT_EQ(request->xorigin, 3);
    EXPECT_EQ(request->yorigin, 4);
    EXPECT_EQ(request->flags, SPRITE_DOWNLOAD_SMOOTH);
    // The clean-up frees the request when the record that carries it goes.
    new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, runner.SpriteAddHttpCleanup, request, true);
    // No pointer to the new record is kept: it is reached through the global request list, which
    // has to be empty afterwards.
    Async_FreeAll();
    EXPECT_EQ(g_pHttpRequests, nullptr);
    // The reserved sprite is in a global table and would still be there for the next test.
    Sprite_FreeAll();
}

TEST_F(StartTest, AllowListsAddWhatIsNotAllowedYet)
{
    Prepare();
    const VXRunnerInterface& runner = Table();
    const std::string folder = (outside / "allowed").string();
    EXPECT_FALSE(runner.IsUnderReadDirectory((folder + "/file").c_str()));
    // Allowing a folder for reading covers the files below it, whereas the write list further down
    // takes a single file path.
    EXPECT_TRUE(runner.AllowReadDirectory(folder.c_str()));
    EXPECT_TRUE(runner.IsUnderReadDirectory((folder + "/file").c_str()));
    const std::string file = (outside / "written.txt").string();
    EXPECT_FALSE(runner.IsWritePathListed(file.c_str()));
    runner.AllowWriteFile(file.c_str());
    EXPECT_TRUE(runner.IsWritePathListed(file.c_str()));
    char resolved[1024];
    EXPECT_TRUE(runner.ResolveWritePath(resolved, sizeof(resolved), file.c_str()));
    EXPECT_EQ(resolved, file);
    // A null path is refused; resolved still holds the earlier path and is not looked at again.
    EXPECT_FALSE(runner.ResolveReadPath(resolved, sizeof(resolved), nullptr));
}

TEST_F(StartTest, ExtensionFunctionIdsCallTheirLibraryFunctions)
{
    Prepare();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("ext_add", &id));
    EXPECT_EQ(id, 500000);
    RValue args[2];
    RValue_SetReal(&args[0], 2);
    RValue_SetReal(&args[1], 3);
    Val result;
    // The runtime service takes the extension's own id, 0, without the 500000 that the lookup by
    // name adds.
    EXPECT_TRUE(g_RuntimeServices.callExtensionFunction(nullptr, nullptr, 0, 2, args, &result.v));
    EXPECT_EQ(Number(result), 5.0);
    // Ids 2 and -1 lie just outside the two defined ones. A refused call leaves the result alone,
    // so the 5 is still there afterwards.
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 2, 0, nullptr, &result.v));
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, -1, 0, nullptr, &result.v));
    EXPECT_EQ(Number(result), 5.0);
}

// A function whose id lies far past the file's functions costs what the
// file takes: the start-up, with no room for memory in proportion to the id,
// runs the file's initialisation function and calls the function by its id
// as with id 0; a call by number finds it while its number fits a call's.
TEST_F(StartTest, AnIdFarPastTheFunctionsRunsAsIdZeroDoes)
{
    Install(program / "testext.so");
    // With a base of 500000 this is 2147483647 - 500000 = 2146983647, the highest id whose sum
    // with the base still fits in an int32.
    constexpr int32_t kLastNamed = INT32_MAX - FUNCTION_ID_EXTENSION_BASE;
    // Id 0 is the measure for the rest. A table indexed by 1 << 29 with 8 bytes an entry would
    // need 4 GiB, and the ids after it lie on both sides of the last one with a number and at the
    // end of the range.
    for (const int32_t id : {0, 1 << 29, kLastNamed, kLastNamed + 1, INT32_MAX - 1, INT32_MAX}) {
        SCOPED_TRACE(id);
        lxdata::ExtensionFileDesc file = LibraryFile("testext.so", {Function("ext_count", id, "count_calls")});
        file.initFunction = "ext_count";
        ASSERT_TRUE(Load({Package("pkg", {file})}));
        {
            // The limit is 64 MiB and covers only the start-up; the inner block ends it before the
            // functions are called.
            memtest::MemoryShortage shortage(64ull << 20);
            ASSERT_TRUE(shortage.Lowered());
            ASSERT_TRUE(Extension_Prepare());
        }
        // The counter is inside the library and may carry over from the previous round, so the
        // checks compare with its value now. The initialisation function and the call by id add
        // one each; the call with id - 1 must add nothing.
        const int32_t before = Calls();
        EXPECT_TRUE(Extension_CallInitFunctions());
        Val result;
        EXPECT_TRUE(g_RuntimeServices.callExtensionFunction(nullptr, nullptr, id, 0, nullptr, &result.v));
        EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, id - 1, 0, nullptr, &result.v));
        EXPECT_EQ(Calls(), before + 2);
        int32_t number = -1;
        const bool named = Function_Find("ext_count", &number);
        EXPECT_EQ(named, id <= kLastNamed);
        // The sum is formed only for ids that have a number, since it would overflow for the
        // others. When the lookup fails, number keeps its -1.
        EXPECT_EQ(number, named ? id + FUNCTION_ID_EXTENSION_BASE : -1);
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

// Two functions of one id: the one defined last takes the id, in any order
// of ids; a function of a negative id takes none.
TEST_F(StartTest, TheFunctionDefinedLastTakesItsId)
{
    Install(program / "testext.so");
    // The ids are neither sorted nor unique: 7 comes before 2 and again after it, with a negative
    // one between them.
    lxdata::ExtensionFileDesc file = LibraryFile(
        "testext.so",
        {Function("ext_add", 7, "add", {2, 2}), Function("ext_none", -3, "add", {2, 2}),
         Function("ext_add_first", 2, "add", {2, 2}), Function("ext_count", 7, "count_calls")});
    ASSERT_TRUE(Load({Package("pkg", {file})}));
    ASSERT_TRUE(Extension_Prepare());
    RValue args[2];
    RValue_SetReal(&args[0], 2);
    RValue_SetReal(&args[1], 3);
    Val result;
    EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, 2, 2, args, &result.v));
    EXPECT_EQ(Number(result), 5.0);
    const int32_t before = Calls();
    // The counter moves only if id 7 leads to count_calls, the later of its two functions.
    EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, 7, 0, nullptr, &result.v));
    EXPECT_EQ(Calls(), before + 1);
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, -3, 0, nullptr, &result.v));
}

TEST_F(StartTest, WithoutExtensionsNoIdCallsAnything)
{
    ASSERT_TRUE(Load({}));
    ASSERT_TRUE(Extension_Prepare());
    Val result;
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 0, 0, nullptr, &result.v));
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
}

TEST_F(StartTest, ABuiltinPackageDefinesNothingButKeepsItsFileFunctions)
{
    m_init = "ext_count";
    Prepare(LX_TEST_EXTENSION, EXTENSION_LABEL_BUILTIN);
    // The label alone decides this: the file and its functions are the same ones that other tests
    // call successfully.
    EXPECT_EQ(DLL_GetFunction(0), nullptr);
    Val result;
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 0, 0, nullptr, &result.v));
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 1, 0, nullptr, &result.v));
    // Its initialisation function is found in the package but has no route.
    EXPECT_TRUE(Extension_CallInitFunctions());
    // A function that is found but cannot be called is passed over without a message, unlike a
    // name that is not in the package.
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(StartTest, InitialisationAndFinalisationRunThePackagesFunctions)
{
    m_init = "ext_count";
    m_final = "ext_count";
    Prepare();
    EXPECT_TRUE(Extension_CallInitFunctions());
    // Both steps name the counting function, so the counter shows one call for each step.
    EXPECT_EQ(Calls(), 1);
    EXPECT_TRUE(Extension_CallFinalFunctions());
    EXPECT_EQ(Calls(), 2);
}

TEST_F(StartTest, AMissingFileFunctionStopsTheStep)
{
    m_init = "no_init";
    m_final = "no_final";
    // Preparing succeeds even with these names; they are looked up only when the step that needs
    // them runs. That step then returns false with a message naming the function, and no library
    // function has been called.
    Prepare();
    EXPECT_FALSE(Extension_CallInitFunctions());
    EXPECT_EQ(m_errors.Last(), "Could not locate initialization function no_init");
    EXPECT_FALSE(Extension_CallFinalFunctions());
    EXPECT_EQ(m_errors.Last(), "Could not locate finalization function no_final");
    EXPECT_EQ(Calls(), 0);
}

}  // namespace
