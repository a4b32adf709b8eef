/*
 * Lays out a small game link and script data by hand and runs the script, code-object and method
 * functions on them. The fixture's SetUp points g_pGameLink at three rows of native functions,
 * then loads and prepares scripts whose records refer to those rows by position. A test starts a
 * function by script id, code index or method value and sees what ran from the number it returns,
 * from g_LastSelf or from g_EventCalls. Creation code and the list of code objects are
 * program-wide, so those tests allow for what earlier ones left. The last test needs no game and
 * calls built-ins by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Script/Script.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

// Left by the latest ScriptDouble call, so a test can tell a method's bound self from the self of
// its caller.
VXObjectBase* g_LastSelf = nullptr;
// Runs on across tests; a test that reads it sets it to zero first.
int g_EventCalls = 0;

// Without an argument it gives 42, the same as 21 doubled, so both ways of running it can expect
// one number.
RValue& ScriptDouble(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    g_LastSelf = self;
    RValue_SetReal(&result, argc > 0 ? RValue_GetReal(args[0]) * 2 : 42);
    return result;
}

// Its 7 can't be mistaken for ScriptDouble's 42, so the result alone names the script that ran.
RValue& ScriptOther(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    RValue_SetReal(&result, 7);
    return result;
}

// An event takes two parameters where a script takes five; the rows store both as void (*)(), so
// whoever calls a row must cast it back to the right form.
void EventBump(VXObjectBase*, VXObjectBase*)
{
    ++g_EventCalls;
}

// A game link of three rows and a data image with an SCPT chunk naming two
// scripts over them ("double" twice, so the later slot must win).
class CompiledGame : public ::testing::Test {
protected:
    // The order of the rows matters: code indexes 0, 1 and 2 in the records and in the CCode
    // constructors mean these positions.
    void SetUp() override
    {
        rows[0] = {"lxl_Script_double", reinterpret_cast<void (*)()>(ScriptDouble), &ids[0]};
        rows[1] = {"lxl_Object_o_Create_0", reinterpret_cast<void (*)()>(EventBump), &ids[1]};
        rows[2] = {"lxl_Script_other", reinterpret_cast<void (*)()>(ScriptOther), &ids[2]};
        link = {};
        link.codeCount = 3;
        link.code = rows;
        g_pGameLink = &link;

        // The padding keeps every name and record away from offset 0, which the chunk uses for an
        // empty slot. The first name lands at 256, the second at 274 and the records at 280, 288
        // and 296.
        image.assign(256, 0);
        const uint32_t nameDouble = Put("lxl_Script_double");
        const uint32_t nameOther = Put("other");
        const uint32_t recordA = PutRecord(nameDouble, 0);
        // The low bits pick row 2. The high bit rides along with the position, and the method
        // later made from this script is expected to carry OBJECT_FLAG_CONSTRUCTOR.
        const uint32_t recordB = PutRecord(nameOther, 2 | 0x80000000u);
        const uint32_t recordC = PutRecord(nameDouble, 0);
        chunk = uint32_t(image.size());
        // The count comes first, then one record offset per slot. Slot 1 is 0, so it has no script
        // but still counts towards the four.
        PutWords({4, recordA, 0, recordB, recordC});
        // The image is complete before raw pointers into it are handed out, because a later insert
        // could move its bytes.
        ASSERT_TRUE(Script_Load(image.data(), image.data() + chunk, nullptr, 0));
        ASSERT_TRUE(Script_Prepare(nullptr, 0, nullptr));
    }

    void TearDown() override
    {
        Script_Init();
        // The link is a member of the fixture, so the global pointer must not outlive the test.
        g_pGameLink = nullptr;
    }

    // Copies the terminating zero too and returns the offset where the text begins.
    uint32_t Put(const char* text)
    {
        const uint32_t at = uint32_t(image.size());
        image.insert(image.end(), text, text + strlen(text) + 1);
        return at;
    }

    // Appends the words in the machine's own byte order without padding. The two names take 18 + 6
    // = 24 bytes, which keeps the words after them on a multiple of four.
    void PutWords(std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
            image.insert(image.end(), bytes, bytes + 4);
        }
    }

    uint32_t PutRecord(uint32_t name, uint32_t codeIndex)
    {
        const uint32_t at = uint32_t(image.size());
        PutWords({name, codeIndex});
        return at;
    }

    LinkCodeId ids[3] = {};
    LinkCode rows[3] = {};
    GameLinkRecord link = {};
    std::vector<uint8_t> image;
    uint32_t chunk = 0;
};

// A script id is its slot plus 100000, and names are looked up with or without the "lxl_Script_"
// prefix. Script_GetName takes either form of number: 100000 and 2 both reach a script.
TEST_F(CompiledGame, ScriptsAreFoundByNameAndId)
{
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_EQ(Script_Get(1), nullptr);
    EXPECT_STREQ(Script_GetName(100000), "double");
    EXPECT_STREQ(Script_GetName(2), "other");
    EXPECT_STREQ(Script_GetName(100001), "<undefined>");
    EXPECT_EQ(Script_Find("lxl_Script_double"), 3);
    EXPECT_EQ(Script_FindId("double"), 100003);
    EXPECT_EQ(Script_FindId("other"), 100002);
    EXPECT_EQ(Script_FindId("missing"), -1);
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_EQ(Script_FindByCodeFunction(ScriptOther), Script_Get(2));

    // A built-in of the same name is added with no function behind it; the lookup must still give
    // the script's id.
    Function_Add("lxl_Script_double", nullptr, 0, false);
    int32_t id;
    ASSERT_TRUE(Function_Find("lxl_Script_double", &id));
    EXPECT_EQ(id, 100003);
}

// The id 100000 and the bare index 0 reach the same script; slot 9 is past the four, so running it
// reports false.
TEST_F(CompiledGame, ScriptsRunByIdOrIndexWithTheirArguments)
{
    RValue argument;
    RValue_SetReal(&argument, 21);
    const ArgumentList list{1, &argument};
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(Script_Execute(100000, nullptr, nullptr, 1, &result, &list));
    EXPECT_EQ(result.real, 42.0);
    RValue_SetUndefined(&result);
    ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(result.real, 42.0);
    EXPECT_FALSE(Script_Execute(100009, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(CompiledGame, CodeObjectsRunTheirCompiledFunction)
{
    CCode event(1, 0);
    EXPECT_EQ(event.kind, CODE_KIND_ORDINARY);
    EXPECT_EQ(event.scriptCall, 0);
    RValue result;
    RValue_SetUndefined(&result);
    g_EventCalls = 0;
    Code_Execute(nullptr, nullptr, &event, &result);
    EXPECT_EQ(g_EventCalls, 1);
    // The switch is program-wide, so it goes back on straight after the call that must leave the
    // counter at 1.
    g_CodeExecutionEnabled = false;
    Code_Execute(nullptr, nullptr, &event, &result);
    g_CodeExecutionEnabled = true;
    EXPECT_EQ(g_EventCalls, 1);

    // The high bit of the index makes this a script call and is kept in codeFlags.
    CCode script(0x80000000 | 0, 0);
    EXPECT_EQ(script.scriptCall, 1);
    EXPECT_EQ(script.codeFlags, 0x80000000u);

    CCode constant(2, 2);
    ASSERT_EQ(constant.kind, CODE_KIND_CONSTANT);
    RValue_SetString(&constant.value, "fixed");
    Code_Execute(nullptr, nullptr, &constant, &result);
    EXPECT_STREQ(RValue_Text(&result), "fixed");
    // The result shares the constant's string instead of copying its text: one reference each.
    EXPECT_EQ(constant.value.str->refCount, 2);
    RValue_Free(&result);
}

// The list of all code objects walked from its newest, each one's newer
// neighbour checked; a null alone when a link or the count is wrong.
std::vector<const CCode*> ListOfAllCodeObjects()
{
    std::vector<const CCode*> codes;
    const CCode* newer = nullptr;
    // The variable newer trails one step behind, so each prev link is checked against the node
    // just left.
    for (const CCode* code = g_pFirstCode; code; newer = code, code = code->next) {
        if (code->prev != newer)
            return {nullptr};
        codes.push_back(code);
    }
    return int32_t(codes.size()) == g_CodeObjectCount ? codes : std::vector<const CCode*>{nullptr};
}

// Code objects made by the creation-code table and on their own, between
// those of earlier games, freed one at a time in a random order and the
// table's all at once in the order made, against a plain list.
TEST_F(CompiledGame, TheListOfAllCodeObjectsFollowsAPlainList)
{
    // Starts from whatever the list holds now; the null check tells a broken list from a real one
    // before any step.
    std::vector<const CCode*> model = ListOfAllCodeObjects();
    ASSERT_EQ(std::count(model.begin(), model.end(), nullptr), 0);
    // The list runs from the newest, so a new object goes to the front of the model.
    const auto made = [&model](const CCode* code) { model.insert(model.begin(), code); };
    const auto freed = [&model](const CCode* code) { model.erase(std::find(model.begin(), model.end(), code)); };
    std::vector<CCode*> own;
    std::vector<const CCode*> table;
    // The fixed seed gives the same steps on each run, so a reported step can be reached again.
    std::mt19937 random(7);
    for (int32_t step = 0; step < 300; ++step) {
        // 0 adds to the table, 1 makes an object of its own, and 2 or 3 frees one unless there is
        // none, in which case one is made.
        const uint32_t choice = random() % 4;
        if (choice == 0) {
            table.push_back(Code_Get(Code_AddToTable(step % 3, 0)));
            made(table.back());
        } else if (choice == 1 || own.empty()) {
            own.push_back(new CCode(step % 3, 0));
            made(own.back());
        } else {
            const size_t gone = random() % own.size();
            // The model drops the address while the object still exists, before the delete.
            freed(own[gone]);
            delete own[gone];
            own.erase(own.begin() + std::ptrdiff_t(gone));
        }
        ASSERT_EQ(ListOfAllCodeObjects(), model) << "after step " << step;
    }
    Code_FreeTable();
    for (const CCode* code : table)
        freed(code);
    ASSERT_EQ(ListOfAllCodeObjects(), model);
    for (CCode* code : own) {
        freed(code);
        delete code;
    }
    EXPECT_EQ(ListOfAllCodeObjects(), model);
}

// An index of -1 still uses up a position, so later positions don't shift, but Code_Get gives null
// there as it does outside the table.
TEST_F(CompiledGame, CreationCodeTableHandsOutPositions)
{
    const int32_t first = Code_AddToTable(1, 0);
    const int32_t none = Code_AddToTable(-1, 0);
    EXPECT_EQ(none, first + 1);
    ASSERT_NE(Code_Get(first), nullptr);
    EXPECT_EQ(Code_Get(none), nullptr);
    EXPECT_EQ(Code_Get(-3), nullptr);
    EXPECT_EQ(Code_Get(none + 1), nullptr);
    Code_FreeTable();
}

TEST_F(CompiledGame, MethodsCallTheirScriptWithTheBoundSelf)
{
    RValue holder;
    RValue_NewStruct(&holder);
    RValue method;
    RValue_SetUndefined(&method);
    RValue_NewMethod(&method, ScriptDouble, holder.obj);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    // Slots 0 and 3 hold the same function. The static struct is expected from slot 0, although a
    // lookup by name gives slot 3.
    EXPECT_EQ(ref->staticStruct, Script_Get(0)->GetStaticStruct());
    EXPECT_STREQ(ref->staticStruct->className, "lxl_Script_double");

    RValue result;
    RValue_SetUndefined(&result);
    RValue caller;
    RValue_NewStruct(&caller);
    Method_Call(caller.obj, nullptr, &result, 0, &method, nullptr);
    // The caller's struct was passed as self, yet the function must see the one bound in the
    // method.
    EXPECT_EQ(g_LastSelf, holder.obj);
    EXPECT_EQ(result.real, 42.0);

    RValue byNumber;
    RValue_SetReal(&byNumber, 100002);
    Method_Call(caller.obj, nullptr, &result, 0, &byNumber, nullptr);
    EXPECT_EQ(result.real, 7.0);

    ErrorCapture errors;
    RValue invalid;
    RValue_SetReal(&invalid, -1);
    Method_Call(caller.obj, nullptr, &result, 0, &invalid, nullptr);
    // The count is asserted first because the next two lines index the messages.
    ASSERT_EQ(errors.Messages().size(), 2u);
    EXPECT_EQ(errors.Messages()[0], "attempting to call invalid function with script index -1");
    EXPECT_EQ(errors.Messages()[1], "argument is not a method, unable to call");
}

TEST_F(CompiledGame, MethodValuesBindAndTakeApart)
{
    RValue args[2];
    RValue_SetUndefined(&args[0]);
    RValue_SetReal(&args[1], 100002);
    RValue method;
    RValue_SetUndefined(&method);
    // With no target the method's boundSelf stays unset, and Method_GetSelf turns that into
    // undefined for the script.
    Method_Create(method, &args[1], nullptr);
    ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_STREQ(ref->name, "other");
    EXPECT_TRUE(ref->flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_EQ(RValue_Kind(&ref->boundSelf), VALUE_UNSET);

    EXPECT_EQ(Method_GetFunctionIndex(ref), 100002);
    RValue self;
    RValue_SetUndefined(&self);
    Method_GetSelf(ref, self);
    EXPECT_EQ(RValue_Kind(&self), VALUE_UNDEFINED);

    RValue holder;
    RValue_NewStruct(&holder);
    RValue_Assign(&args[0], &holder);
    RValue bound;
    RValue_SetUndefined(&bound);
    VXObjectBase* target;
    // Turns the self value into an object first, since Method_Create takes a pointer and not a
    // value.
    ASSERT_TRUE(Method_ResolveTarget(nullptr, nullptr, &args[0], &target));
    Method_Create(bound, &args[1], target);
    Method_GetSelf(Method_FromValue(&bound), self);
    EXPECT_EQ(self.obj, holder.obj);
}

TEST(JSRuntime, ArrayLiteralsAndTypeNames)
{
    // The built-ins must be registered before Function_Find can turn their names into ids.
    JSRuntime_RegisterBuiltins();
    int32_t id;
    ASSERT_TRUE(Function_Find("@@NewLXLArray@@", &id));
    RValue a;
    RValue_SetReal(&a, 1);
    RValue b;
    RValue_SetUnset(&b);
    RValue_CreateString(&b, "two");
    b.flags = 0;
    RValue* argv[] = {&a, &b};
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, 2, id, argv);
    ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
    EXPECT_EQ(result.arr->length, 2);
    EXPECT_EQ(result.arr->owner, nullptr);
    EXPECT_EQ(result.arr->items[0].real, 1.0);
    EXPECT_STREQ(RValue_Text(&result.arr->items[1]), "two");
    // The array element and b share one string, so both are freed at the end.
    EXPECT_EQ(b.str->refCount, 2);

    ASSERT_TRUE(Function_Find("@@typeof@@", &id));
    RValue null;
    null.v64 = 0;
    null.flags = 0;
    null.kind = VALUE_NULL;
    RValue method;
    RValue_NewMethodObject(&method);
    // An array has no type name of its own here and gives "[[unknown]]", while null gives "object"
    // as in JavaScript.
    const std::pair<RValue*, const char*> cases[] = {
        {&result, "[[unknown]]"}, {&null, "object"}, {&method, "function"}, {&a, "number"}, {&b, "string"}};
    for (const auto& [value, name] : cases) {
        RValue* arg[] = {value};
        RValue type;
        RValue_SetUndefined(&type);
        Builtin_Call(nullptr, nullptr, &type, 1, id, arg);
        EXPECT_STREQ(RValue_Text(&type), name);
        RValue_Free(&type);
    }
    RValue_Free(&result);
    RValue_Free(&b);
}

}  // namespace
