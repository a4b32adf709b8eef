// Builtins that take a buffer, a ds structure, a file or the open INI read
// their other arguments first: a struct argument whose conversion frees
// what the handle names leaves the builtin without it, reported as any
// missing handle is, and nothing is written anywhere.
#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

// Checks what builtins do when reading one argument destroys the object that another argument
// names. Each test makes a buffer, structure, INI or file, then passes a ConvertingStruct whose
// valueOf or toString callback frees it in the middle of the call. The checks afterwards look at
// two things: that the object is gone, which shows that the conversion ran, and that the builtin
// acted as if the handle had been missing from the start. Reports collect in the fixture's error
// list, so loops clear it before each case.
class HandleArgumentsTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        int32_t id;
        // Registration is skipped when a name is already found, so running several tests in one
        // process registers each group once.
        if (!Function_Find("ds_exists", &id))
            DS_Init();
        if (!Function_Find("buffer_create", &id))
            Buffer_Init();
    }

    void TearDown() override
    {
        // Whatever a failed test left open is released here, before the base fixture ends, so no
        // handle or open INI reaches the next test.
        Call("ini_close");
        Buffer_FreeAll();
        DS_FreeAll();
        FileTest::TearDown();
    }

    bool Reported(const std::string& message) const
    {
        // Looks through all the messages gathered since the last Clear and matches part of a text,
        // so the wording around it does not matter.
        for (const std::string& seen : errors.Messages()) {
            if (seen.find(message) != std::string::npos)
                return true;
        }
        return false;
    }
};

// The arguments of a call: the handle, and the struct whose conversion frees it.
using Arguments = std::function<std::vector<Val>(double handle, const Val& freeing)>;

struct HandleRow {
    const char* builtin;
    const char* method;  // of the struct: "valueOf" or "toString"
    // Each value would be acceptable to its builtin, such as offset 0 or size 32, so that the
    // freed handle is what makes the call fail.
    Val converted;  // what the method returns
    // A function rather than a list, because the handle is known only once the loop has created
    // the object.
    Arguments arguments;
};

TEST_F(HandleArgumentsTest, ABufferFreedByAConversionIsMissingAndNothingIsWritten)
{
    // The file has to exist, or buffer_load_ext could fail for want of it and not for want of the
    // buffer.
    WriteFile(save / "in.bin", "abcd");
    const HandleRow rows[] = {
        {"buffer_save", "toString", "out.bin",
         [](double b, const Val& s) {
             return std::vector<Val>{b, s};
         }},
        {"buffer_save_ext", "valueOf", 0.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, "out.bin", s, 4.0};
         }},
        {"buffer_load_ext", "toString", "in.bin",
         [](double b, const Val& s) {
             return std::vector<Val>{b, s, 0.0};
         }},
        {"buffer_write", "valueOf", 1.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, double(BUFFER_U8), s};
         }},
        {"buffer_write", "toString", "text",
         [](double b, const Val& s) {
             return std::vector<Val>{b, double(BUFFER_STRING), s};
         }},
        {"buffer_poke", "valueOf", 1.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, 0.0, double(BUFFER_U8), s};
         }},
        {"buffer_fill", "valueOf", 1.0,
         [](double b, const Val& s) {
             // Sixteen bytes is the whole buffer created below, so a fill through a stale pointer
             // would touch all of the freed block.
             return std::vector<Val>{b, 0.0, double(BUFFER_U32), s, 16.0};
         }},
        {"buffer_seek", "valueOf", 2.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, 0.0, s};
         }},
        {"buffer_md5", "valueOf", 4.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, 0.0, s};
         }},
        {"buffer_copy", "valueOf", 0.0,
         [](double b, const Val& s) {
             // The same handle is both source and destination here, and the struct comes last,
             // after both have been passed.
             return std::vector<Val>{b, 0.0, 4.0, b, s};
         }},
        {"buffer_resize", "valueOf", 32.0,
         [](double b, const Val& s) {
             return std::vector<Val>{b, s};
         }},
    };
    for (const HandleRow& row : rows) {
        SCOPED_TRACE(row.builtin);
        // Without this, the report of an earlier row could satisfy the check of a later one.
        errors.Clear();
        const double buffer = Number(Call("buffer_create", {16.0, double(BUFFER_GROW), 1.0}));
        // The callback holds buffer and row by reference, which is sound because it runs inside
        // the Call below, while both are still in scope.
        const ConvertingStruct freeing(row.method, [&] {
            Call("buffer_delete", {buffer});
            return row.converted;
        });
        const std::vector<Val> args = row.arguments(buffer, freeing);
        Call(row.builtin, args);
        // Also proves that the builtin converted the struct: had it not, the delete would not have
        // run and the buffer would still be there.
        EXPECT_FALSE(Buffer_Get(int32_t(buffer)));
        EXPECT_TRUE(Reported("Illegal Buffer Index") || Reported("Illegal Source Buffer Index"));
        // Matters for the two save rows, which name out.bin; for the others it holds trivially.
        EXPECT_FALSE(fs::exists(save / "out.bin"));
    }
}

TEST_F(HandleArgumentsTest, AStructureDestroyedByAConversionIsMissing)
{
    const struct {
        // Passed to ds_exists, which asks about an index of one given kind.
        int32_t kind;
        const char* create;
        const char* destroy;
        HandleRow row;
    } rows[] = {
        {DS_KIND_LIST,
         "ds_list_create",
         "ds_list_destroy",
         {"ds_list_insert", "valueOf", 0.0,
          [](double l, const Val& s) {
              return std::vector<Val>{l, s, "v"};
          }}},
        {DS_KIND_LIST,
         "ds_list_create",
         "ds_list_destroy",
         {"ds_list_set", "valueOf", 0.0,
          [](double l, const Val& s) {
              return std::vector<Val>{l, s, "v"};
          }}},
        {DS_KIND_LIST,
         "ds_list_create",
         "ds_list_destroy",
         {"ds_list_copy", "valueOf", 0.0,
          [](double l, const Val& s) {
              return std::vector<Val>{l, s};
          }}},
        {DS_KIND_MAP,
         "ds_map_create",
         "ds_map_destroy",
         {"ds_map_replace_map", "valueOf", 0.0,
          [](double m, const Val& s) {
              // The struct stands for the nested map, so reading that index destroys the outer map
              // that is to receive it.
              return std::vector<Val>{m, "k", s};
          }}},
        {DS_KIND_QUEUE,
         "ds_queue_create",
         "ds_queue_destroy",
         {"ds_queue_read", "valueOf", 1.0,
          [](double q, const Val& s) {
              return std::vector<Val>{q, "", s};
          }}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row.builtin);
        errors.Clear();
        const double structure = Number(Call(r.create));
        const ConvertingStruct freeing(r.row.method, [&] {
            Call(r.destroy, {structure});
            return r.row.converted;
        });
        Call(r.row.builtin, r.row.arguments(structure, freeing));
        // Zero means that the destroy callback ran during the call, so the report checked next
        // concerns a structure that was there when the call began.
        EXPECT_EQ(Number(Call("ds_exists", {structure, double(r.kind)})), 0.0);
        EXPECT_TRUE(Reported("Data structure with index does not exist."));
    }
}

// Cells are stored as they are given; a multiply reads its value as a number.
TEST_F(HandleArgumentsTest, AGridDestroyedByAConversionIsMissing)
{
    const struct {
        const char* builtin;
        int converted;  // the last argument that is read as a number
    } rows[] = {{"ds_grid_set", 2}, {"ds_grid_add", 2}, {"ds_grid_get", 2}, {"ds_grid_multiply", 3}};
    for (const auto& row : rows) {
        // Tries the struct in each converted position in turn. ds_grid_set runs for positions 1
        // and 2, its coordinates, and ds_grid_multiply also for 3, its value.
        for (int position = 1; position <= row.converted; ++position) {
            SCOPED_TRACE(std::string(row.builtin) + " " + std::to_string(position));
            errors.Clear();
            const double grid = Number(Call("ds_grid_create", {4.0, 4.0}));
            const ConvertingStruct freeing("valueOf", [&] {
                Call("ds_grid_destroy", {grid});
                // Cell 2 lies inside the 4 by 4 grid, so an out-of-range report cannot stand in
                // for the missing grid.
                return Val(2.0);
            });
            std::vector<Val> args = {grid, 1.0, 1.0, 3.0};
            // Slot 0 keeps the grid's handle; the struct replaces one of the numbers after it.
            args[size_t(position)] = freeing;
            Call(row.builtin, args);
            EXPECT_EQ(Number(Call("ds_exists", {grid, double(DS_KIND_GRID)})), 0.0);
            EXPECT_TRUE(Reported("Data structure with index does not exist."));
        }
    }
}

TEST_F(HandleArgumentsTest, AnIniClosedByAConversionIsNotWrittenOrRead)
{
    Call("ini_open_from_string", {"[s]\nk=old\n"});
    Val closed;
    const ConvertingStruct closing("toString", [&] {
        // Keeps the text that the close returns, which shows what the INI held at the moment the
        // conversion ran.
        closed = Call("ini_close");
        return Val("new");
    });
    Call("ini_write_string", {"s", "k", closing});
    // The old value, not "new", proves that the close came before the write took effect. The
    // quotes and the CRLF come from writing the text out again.
    EXPECT_EQ(Text(closed), "[s]\r\nk=\"old\"\r\n") << "closed as it was";
    EXPECT_TRUE(Reported("Trying to write to undefined INI file"));

    // The first INI was closed by the conversion, so the read needs a fresh one to lose.
    Call("ini_open_from_string", {"[s]\nk=old\n"});
    errors.Clear();
    const Val read = Call("ini_read_string", {closing, "k", "fallback"});
    // With the INI gone the result is undefined, not the "fallback" that a missing key would give.
    EXPECT_TRUE(read.IsUndefined());
    EXPECT_TRUE(Reported("Trying to read from undefined INI file"));
}

TEST_F(HandleArgumentsTest, AFileClosedByAConversionIsNotWritten)
{
    const double file = Number(Call("file_text_open_write", {"out.txt"}));
    const ConvertingStruct closing("toString", [&] {
        Call("file_text_close", {file});
        return Val("late");
    });
    Call("file_text_write_string", {file, closing});
    // Opening for writing made the file, and the conversion closed it before "late" could be
    // written, so it exists and is empty.
    EXPECT_EQ(ReadFile(save / "out.txt"), "");
}

}  // namespace
