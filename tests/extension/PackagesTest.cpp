// The EXTN chunk read into the package table, and the lookups and option
// values other parts make of it.
#include <cmath>

#include "Files/Extension/Extension_Options.h"
#include "tests/extension/ExtensionTestSupport.h"

namespace {

using namespace exttest;
using lxdata::ExtensionFileDesc;
using lxdata::ExtensionFunctionDesc;
using lxdata::ExtensionOptionDesc;
using lxdata::ExtensionPackageDesc;

class PackagesTest : public ExtensionTest { };

// The value is kept as text whatever its kind; the kind only decides how it is read back: 0 as a
// bool, 1 as a real, 2 as a string.
ExtensionOptionDesc Option(const std::string& name, const std::string& value, int32_t kind)
{
    return {name, value, kind};
}

TEST_F(PackagesTest, RecordsKeepEveryFieldAndEmptySlotsKeepTheirIndex)
{
    // Twenty argument types are four more than the sixteen a function record keeps, which the
    // checks of GetArgumentType below rely on.
    ExtensionFunctionDesc wide = Function("wide", 7, "wide_export", std::vector<int32_t>(20, 1), 1);
    wide.kind = 11;
    ExtensionFileDesc file = LibraryFile("lib.dll", {wide});
    file.initFunction = "start";
    file.finalFunction = "stop";
    file.kind = 4;
    // The empty slot goes in front, so "wide" must be found at index 1. A reader that dropped
    // empty slots would move it to 0.
    file.functions.insert(file.functions.begin(), std::nullopt);
    ExtensionPackageDesc package = Package("second", {file});
    package.thirdString = "third";
    package.files.push_back(std::nullopt);
    ASSERT_TRUE(Load({Package("first", {}), std::nullopt, package}));

    ASSERT_EQ(g_ExtensionPackages.count, 3);
    // An empty package slot is a null pointer, unlike an empty file or function slot, which holds
    // a record with null texts. Code that walks the packages has to test the pointer.
    EXPECT_EQ(g_ExtensionPackages.packages[1], nullptr);
    EXPECT_EQ(Extension_FindPackage("first"), 0);
    EXPECT_EQ(Extension_FindPackage("second"), 2);
    // Package names are compared with regard to case.
    EXPECT_EQ(Extension_FindPackage("Second"), -1);
    const CExtensionPackage* found = Extension_GetPackage(2);
    EXPECT_STREQ(found->label, "Extension");
    EXPECT_STREQ(found->thirdString, "third");
    ASSERT_EQ(found->files.count, 2);
    // An empty file slot still holds a record, without texts or functions.
    EXPECT_EQ(found->files.items[1]->fileName, nullptr);
    EXPECT_EQ(found->files.items[1]->functions.count, 0);
    const CExtensionFile* read = found->files.items[0];
    EXPECT_STREQ(read->fileName, "lib.dll");
    EXPECT_STREQ(read->initFunction, "start");
    EXPECT_STREQ(read->finalFunction, "stop");
    EXPECT_EQ(read->kind, 4);
    ASSERT_EQ(read->functions.count, 2);
    EXPECT_EQ(read->functions.items[0]->name, nullptr);
    // An empty function slot has an argument count of -1, so it differs from a function that takes
    // 0 arguments.
    EXPECT_EQ(read->functions.items[0]->argumentCount, -1);
    const CExtensionFunction* function = read->functions.items[1];
    EXPECT_STREQ(function->name, "wide");
    EXPECT_STREQ(function->externalName, "wide_export");
    EXPECT_EQ(function->id, 7);
    EXPECT_EQ(function->kind, 11);
    EXPECT_EQ(function->returnType, 1);
    // The count stays at 20 although types are kept only for indexes 0 to 15. Index 15 still gives
    // the stored 1, and index 16 falls back to real.
    EXPECT_EQ(function->argumentCount, 20);
    EXPECT_EQ(function->GetArgumentType(15), 1);
    EXPECT_EQ(function->GetArgumentType(16), EXTENSION_TYPE_REAL);
    // The list has two slots, so index 2 is the first one past its end and gives null instead of a
    // stray record.
    EXPECT_EQ(found->files.At(2), nullptr);
}

TEST_F(PackagesTest, NoPackagesFindNothing)
{
    // A chunk that lists no packages is valid input: the load succeeds and both lookups answer -1.
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(g_ExtensionPackages.count, 0);
    EXPECT_EQ(Extension_FindPackage("any"), -1);
    EXPECT_EQ(Extension_FindFunctionId("any"), -1);
}

TEST_F(PackagesTest, AZeroListOffsetIsAnEmptyListAndAZeroTextNone)
{
    ExtensionPackageDesc package;
    package.options.push_back(ExtensionOptionDesc{std::nullopt, std::nullopt, 2});
    std::vector<uint8_t> bytes = ExtensionFile({package});
    // The chunk body starts with the package count, and the word after it is the offset of the
    // first package record. Offset 12 in that record leads to the file list.
    const uint32_t record = ReadU32(bytes, kFirstChunkBody + 4);
    // Zero here means that there is no list; it must not be followed to the start of the file and
    // read as a count.
    WriteU32(bytes, record + 12, 0);
    ASSERT_TRUE(LoadImage(bytes));
    const CExtensionPackage* read = Extension_GetPackage(0);
    EXPECT_EQ(read->name, nullptr);
    EXPECT_EQ(read->files.count, 0);
    ASSERT_EQ(read->options.count, 1);
    EXPECT_EQ(read->options.items[0]->name, nullptr);
    // The option counts even though it has neither a name nor a value.
    EXPECT_EQ(Extension_GetOptionCount(0), 1);
}

TEST_F(PackagesTest, OffsetsOutsideTheFileFailTheLoad)
{
    // The three offsets are followed through a valid image, from package to file list to file
    // record, so each case can damage one known word. A list is a count followed by offsets, hence
    // the + 4 for the first entry.
    const std::vector<uint8_t> valid = ExtensionFile({Package("p", {LibraryFile("f.dll", {Function("a", 0, "a")})})});
    const uint32_t record = ReadU32(valid, kFirstChunkBody + 4);
    const uint32_t fileList = ReadU32(valid, record + 12);
    const uint32_t fileRecord = ReadU32(valid, fileList + 4);
    // The values aim at the limits of the range checks. A count of 0x40000000 with four bytes an
    // entry comes to 2^32, which wraps to 0 in 32 bits; 0xFFFFFFF0 wraps as soon as 16 is added;
    // and the size less 2 leaves two bytes where a count needs four.
    const struct {
        const char* what;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"extension package list outside the file", kFirstChunkBody, 0x40000000},
        {"extension package at 4294967280 outside the file", kFirstChunkBody + 4, 0xFFFFFFF0},
        {"extension package name: text at 2147483632 does not end", record + 4, 0x7FFFFFF0},
        {"extension file list", record + 12, uint32_t(valid.size()) - 2},
        {"extension function list outside the file", fileRecord + 16, 0x10000000},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy and a cleared error, so neither the damage nor the
        // message of the case before can satisfy the checks.
        std::vector<uint8_t> bytes = valid;
        WriteU32(bytes, c.at, c.value);
        error.Clear();
        EXPECT_FALSE(LoadImage(bytes)) << c.what;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(error.Text().rfind("Corrupt game data (EXTN): ", 0), 0u) << error.Text();
        EXPECT_NE(error.Text().find(c.what), std::string::npos) << error.Text();
    }
}

TEST_F(PackagesTest, AFunctionIdComesFromTheFirstPackageWithANonNegativeId)
{
    ASSERT_TRUE(Load({
        Package("one", {LibraryFile("a.dll", {Function("shared", -4, "x"), Function("negative", -2, "x")})}),
        Package("two",
                {LibraryFile("b.dll", {Function("other", 1, "x")}),
                 LibraryFile("c.dll", {Function("shared", 3, "x"), Function("shared", 5, "x")})}),
        Package("three", {LibraryFile("d.dll", {Function("shared", 6, "x"), Function("negative", -3, "x")})}),
    }));
    // The -4 of package "one" does not end the search. Package "two" has the first id that is not
    // negative, and within it 3 comes before 5; the 6 of package "three" is not reached.
    EXPECT_EQ(Extension_FindFunctionId("shared"), 3);
    // No package has a usable id for this name, so the search runs to the end and the last
    // negative id, -3, is the answer, not the -2 found first.
    EXPECT_EQ(Extension_FindFunctionId("negative"), -3);
    EXPECT_EQ(Extension_FindFunctionId("missing"), -1);
    int32_t id = -1;
    EXPECT_TRUE(Function_Find("shared", &id));
    // A lookup by name adds 500000 to the extension's own id, so 3 becomes 500003. Builtins stay
    // below 100000, which keeps the two ranges apart.
    EXPECT_EQ(id, 500003);
    EXPECT_TRUE(Function_Find("external_call", &id));
    EXPECT_LT(id, 100000);
}

TEST_F(PackagesTest, OptionsReadAsTheirKindSays)
{
    // "flag" appears twice with different values so that the lookups show which one counts.
    // "lower" differs from "True" only in its case and reads as false, "abc" reads as the real 0,
    // and the unknown kind 7 gives undefined.
    ExtensionPackageDesc package = Package("opts", {});
    package.options = {Option("flag", "True", 0),  Option("lower", "true", 0), Option("tenth", "0.1", 1),
                       Option("word", "hello", 2), Option("odd", "x", 7),      Option("bad", "abc", 1),
                       Option("flag", "False", 0)};
    ASSERT_TRUE(Load({package}));
    const struct {
        const char* name;
        uint32_t kind;
        double real;
        const char* text;
    } cases[] = {
        {"flag", VALUE_BOOL, 1.0, nullptr},           {"lower", VALUE_BOOL, 0.0, nullptr},
        {"tenth", VALUE_REAL, double(0.1f), nullptr}, {"word", VALUE_STRING, 0, "hello"},
        {"odd", VALUE_UNDEFINED, 0, nullptr},         {"bad", VALUE_REAL, 0.0, nullptr},
    };
    for (const auto& c : cases) {
        Val value;
        Extension_GetOptionValue(0, c.name, &value.v);
        ASSERT_EQ(value.Kind(), c.kind) << c.name;
        if (c.text) {
            EXPECT_EQ(Text(value), c.text);
        } else if (c.kind != VALUE_UNDEFINED) {
            // A bool keeps its 1.0 or 0.0 in the same member as a real, so one comparison serves
            // both kinds.
            EXPECT_EQ(value.v.real, c.real) << c.name;
        }
    }
    // This guards the "tenth" case: it can tell a value read through float from one read as double
    // only while the two differ.
    EXPECT_NE(double(0.1f), 0.1);
    Val missing;
    Extension_GetOptionValue(0, "none", &missing.v);
    // Package index 4 lies past the single package loaded. Like the unknown name before it, it
    // leaves the value undefined.
    Extension_GetOptionValue(4, "flag", &missing.v);
    EXPECT_EQ(missing.Kind(), VALUE_UNDEFINED);

    Val names;
    Extension_GetOptionNames(0, &names.v);
    // The names keep file order and repeat "flag", whereas the struct built below can hold that
    // name only once.
    EXPECT_EQ(Show(names), "[ \"flag\",\"lower\",\"tenth\",\"word\",\"odd\",\"bad\",\"flag\" ]");
    Val all;
    Extension_GetOptions(0, &all.v);
    ASSERT_EQ(all.Kind(), VALUE_OBJECT);
    // A name given twice keeps the first option's value.
    const RValue* flag = VXObjectBase_GetMemberByName(all.v.obj, "flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(RValue_Kind(flag), VALUE_BOOL);
    EXPECT_EQ(flag->real, 1.0);
    EXPECT_EQ(Extension_GetOptionCount(0), 7);
    // An index past the table gives -1, which the option count builtin shows to its caller as
    // undefined.
    EXPECT_EQ(Extension_GetOptionCount(1), -1);
}

}  // namespace
