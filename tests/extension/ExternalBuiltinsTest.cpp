// The external_ and extension_ builtins of the miscellaneous family.
#include "tests/extension/ExtensionTestSupport.h"
#include "tests/support/FamilyOrder.h"

namespace {

using namespace exttest;

// The fixture installs the test library into the program folder before each test, so that a
// definition by the bare name "testext.so" has a file to load. Ids that Define returns are passed
// on to external_call, and m_errors collects what the builtins report.
class ExternalBuiltinsTest : public ExtensionTest {
protected:
    void SetUp() override
    {
        ExtensionTest::SetUp();
        Install(program / "testext.so");
    }

    // Builds the argument list of external_define: library, function name, a fixed 0, result type,
    // argument count, then one value for each type. With count left at -1 the size of the list is
    // announced, so {1, 0, 0, 1} gives a count of 4 and nine values in all. A count given
    // explicitly can disagree with the list, which the test of the rules needs.
    Val Define(const char* name, int32_t resultType, std::vector<int32_t> types, int32_t count = -1)
    {
        std::vector<Val> args = {Str("testext.so"), Str(name), Real(0), Real(resultType),
                                 Real(count < 0 ? double(types.size()) : count)};
        for (int32_t type : types)
            args.push_back(Real(type));
        return Call("external_define", args);
    }
};

TEST_F(ExternalBuiltinsTest, DefinedFunctionsAreCalledById)
{
    // Type 1 stands for a string and 0 for a number: "join" takes a string, two numbers and a
    // string and returns a string. Its result "a:3:b" holds the sum 1 + 2 in the middle, so
    // swapped or lost arguments would show.
    const Val id = Define("join", 1, {1, 0, 0, 1});
    ASSERT_GE(Number(id), 0.0);
    EXPECT_EQ(Text(Call("external_call", {id, Str("a"), Real(1), Real(2), Str("b")})), "a:3:b");
    // An id that was never given out and a call without an id both answer -1. That differs from
    // the 0 answered for a defined function whose library has been freed.
    EXPECT_EQ(Number(Call("external_call", {Real(-1)})), -1.0);
    EXPECT_EQ(Number(Call("external_call")), -1.0);
}

TEST_F(ExternalBuiltinsTest, DefinitionsThatBreakTheRulesAreReported)
{
    // The initialisers run in the order written, so every definition has been tried, and its
    // message recorded, before the first check. The first case announces 4 arguments but passes 5
    // types; the 17 types exceed the limit by one; a type of 2 among five arguments is refused
    // just as a 1 is.
    const struct {
        Val result;
        const char* message;
    } cases[] = {
        {Define("weighted16", 0, std::vector<int32_t>(5, 0), 4), "Wrong number of arguments to external_define()"},
        {Call("external_define", {Str("testext.so"), Str("add")}), "Wrong number of arguments to external_define()"},
        {Define("weighted16", 0, std::vector<int32_t>(17, 0)), "DLL functions can have at most 16 arguments"},
        {Define("weighted16", 0, {0, 0, 0, 0, 1}),
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {Define("weighted16", 0, {0, 0, 2, 0, 0}),
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {Define("not_there", 0, {}), "Error defining an external function."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Number(c.result), -1.0) << c.message;
    }
    // The whole list is compared, so a second message from one case, or one in the wrong place,
    // fails the test as well.
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.message);
    EXPECT_EQ(m_errors.Messages(), expected);
}

TEST_F(ExternalBuiltinsTest, FreeTakesTheResolvedPath)
{
    const Val id = Define("add", 0, {0, 0});
    // The bare name does not match the library, which stays loaded: the call after it still adds 1
    // and 2 to 3.
    Call("external_free", {Str("testext.so")});
    EXPECT_EQ(Number(Call("external_call", {id, Real(1), Real(2)})), 3.0);
    // A number in place of the path must not keep the free by full path that follows from taking
    // effect.
    Call("external_free", {Real(3)});
    Call("external_free", {Str((program / "testext.so").c_str())});
    // The id outlives the library. Calling it is no longer an error answered with -1 but gives 0.
    EXPECT_EQ(Number(Call("external_call", {id, Real(1), Real(2)})), 0.0);
}

// A definition after external_free loads the library again and binds the
// function to it, before and after other exports of the file are defined
// again; an export not defined again keeps answering 0.
TEST_F(ExternalBuiltinsTest, DefiningAgainAfterAFreeBindsTheLibraryLoadedAgain)
{
    const std::string path = (program / "testext.so").string();
    const Val add = Define("add", 0, {0, 0});
    const Val number = Define("number", 0, {0});
    // The second round frees a library that was itself loaded again in the first, so reloading has
    // to work more than once.
    for (int32_t round = 0; round < 2; ++round) {
        Call("external_free", {Str(path.c_str())});
        EXPECT_EQ(Number(Call("external_call", {add, Real(2), Real(3)})), 0.0);
        const Val join = Define("join", 1, {1, 0, 0, 1});
        EXPECT_EQ(Text(Call("external_call", {join, Str("a"), Real(1), Real(2), Str("b")})), "a:3:b");
        // Defining the same export again gives back its earlier id, so an id stored before the
        // free becomes usable again.
        EXPECT_EQ(Number(Define("add", 0, {0, 0})), Number(add));
        EXPECT_EQ(Number(Call("external_call", {add, Real(2), Real(3)})), 5.0) << round;
        // The library is loaded again by now, through "join" and "add", yet "number" still has no
        // binding of its own and answers 0.
        EXPECT_EQ(Number(Call("external_call", {number, Real(7)})), 0.0) << "not defined again";
    }
    EXPECT_EQ(Number(Define("number", 0, {0})), Number(number));
    EXPECT_EQ(Number(Call("external_call", {number, Real(7)})), 7.0);
}

TEST_F(ExternalBuiltinsTest, ExtensionOptionsAsBuiltins)
{
    // The package has options but no files, so nothing needs to be installed for it. Kind 0 makes
    // "on" a bool and kind 1 makes "size" a real.
    lxdata::ExtensionPackageDesc package = Package("pkg", {});
    package.options = {lxdata::ExtensionOptionDesc{"on", "True", 0}, lxdata::ExtensionOptionDesc{"size", "2.5", 1}};
    ASSERT_TRUE(Load({package}));
    EXPECT_EQ(Number(Call("extension_exists", {Str("pkg")})), 1.0);
    EXPECT_EQ(Number(Call("extension_exists", {Str("other")})), 0.0);
    // The count arrives as an int64, so it is read from v64 directly after its kind is checked. An
    // unknown package gives undefined instead of a number.
    const Val count = Call("extension_get_option_count", {Str("pkg")});
    EXPECT_EQ(count.Kind(), VALUE_INT64);
    EXPECT_EQ(count.v.v64, 2);
    EXPECT_EQ(Call("extension_get_option_count", {Str("other")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Show(Call("extension_get_option_names", {Str("pkg")})), "[ \"on\",\"size\" ]");
    EXPECT_EQ(Call("extension_get_option_names", {Str("other")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Number(Call("extension_get_option_value", {Str("pkg"), Str("size")})), 2.5);
    EXPECT_EQ(Call("extension_get_option_value", {Str("pkg"), Str("on")}).Kind(), VALUE_BOOL);
    EXPECT_EQ(Call("extension_get_option_value", {Str("pkg"), Str("none")}).Kind(), VALUE_UNDEFINED);
    const Val options = Call("extension_get_options", {Str("pkg")});
    ASSERT_EQ(options.Kind(), VALUE_OBJECT);
    EXPECT_NE(VXObjectBase_GetMemberByName(options.v.obj, "size"), nullptr);
    EXPECT_EQ(Call("extension_get_options", {Str("other")}).Kind(), VALUE_UNDEFINED);
}

TEST_F(ExternalBuiltinsTest, ExtensionBuiltinsCheckTheirArgumentCount)
{
    const struct {
        const char* name;
        const char* message;
        uint32_t kind;
    } cases[] = {
        {"extension_exists", "extension_exists() - requires one argument to be passed in", VALUE_UNDEFINED},
        {"extension_get_options", "extension_get_options() - requires one argument to be passed in", VALUE_UNDEFINED},
        {"extension_get_option_count", "extension_get_option_count() - requires one argument to be passed in",
         VALUE_INT64},
        {"extension_get_option_names", "extension_get_option_names() - requires one argument to be passed in",
         VALUE_UNDEFINED},
        {"extension_get_option_value", "extension_get_option_value() - requires two arguments to be passed in",
         VALUE_UNDEFINED},
    };
    // Each builtin is called without arguments. The option count still answers with an int64 here,
    // while the other four leave undefined, so the kind alone does not tell a refused count from a
    // good one.
    for (const auto& c : cases) {
        const Val result = Call(c.name);
        EXPECT_EQ(result.Kind(), c.kind) << c.name;
        EXPECT_EQ(m_errors.Last(), c.message);
    }
}

TEST_F(ExternalBuiltinsTest, ARestrictedGameHasNoExternalCalls)
{
    const FamilyRow unrestricted[] = {
        {"event_perform_object", 3},
        {"external_define", -1},
    };
    EXPECT_TRUE(RegisteredInOrder(unrestricted));
    // The restricted flag is taken into account while the functions are registered, so the table
    // is emptied and the family registered anew after the flag is set. Setting the flag alone
    // would leave the external_ entries in place.
    Function_FreeTable();
    g_GameHeader.restricted = true;
    InitMiscFunctions();
    int32_t id = -1;
    EXPECT_FALSE(Function_Find("external_define", &id));
    EXPECT_FALSE(Function_Find("external_free", &id));
    EXPECT_TRUE(Function_Find("extension_exists", &id));
    const FamilyRow restricted[] = {
        {"event_perform_object", 3},
        {"window_handle", 0},
    };
    EXPECT_TRUE(RegisteredInOrder(restricted));
    // The next test registers the families again.
    Function_FreeTable();
    // The flag is global and would carry over into later tests. The checks above are EXPECTs,
    // which continue after a failure; an ASSERT among them would return before this reset.
    g_GameHeader.restricted = false;
}

}  // namespace
