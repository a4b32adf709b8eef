// Binary files through the builtins.
#include <vector>

#include "Files/Function/File/File_Register.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using FileBin = FileTest;

// Runs the binary-file builtins from open to close and compares the bytes left on disk. An open
// gives a handle from 1 to 31, or -1 on failure; reads, writes and seeks then share one position
// in that file. The program folder serves as a source for reads, while changes land in the save
// folder. The disk is looked at after the close or after File_EndGame. These constants are the
// open modes, kept as doubles because script numbers are doubles.
constexpr double kRead = 0, kWrite = 1, kReadWrite = 2;

TEST_F(FileBin, BytesAreWrittenLowEightBitsAtThePosition)
{
    const Val file = Call("file_bin_open", {"bin/data.bin", kWrite});
    ASSERT_GE(Number(file), 1);
    // 300 is 0x12C and keeps 0x2C; -1 keeps 0xFF.
    for (double byte : {1.0, 300.0, -1.0})
        Call("file_bin_write_byte", {file, byte});
    EXPECT_EQ(Number(Call("file_bin_position", {file})), 3);
    // The data ends at 3, so a write at 6 leaves a gap: bytes 3, 4 and 5 become zero and the size
    // becomes 7.
    Call("file_bin_seek", {file, 6.0});
    Call("file_bin_write_byte", {file, 7.0});
    EXPECT_EQ(Number(Call("file_bin_size", {file})), 7);
    EXPECT_EQ(Number(Call("file_bin_position", {file})), 7) << "the size leaves the position";
    Call("file_bin_close", {file});
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(ReadFile(SavePath("bin/data.bin")), std::string("\x01\x2C\xFF\0\0\0\x07", 7));
}

TEST_F(FileBin, BytesAreReadUntilTheEnd)
{
    WriteFile(ProgramPath("in.bin"), std::string("\x00\xFE", 2));
    const Val file = Call("file_bin_open", {"in.bin", kRead});
    EXPECT_EQ(Number(Call("file_bin_size", {file})), 2);
    EXPECT_EQ(Number(Call("file_bin_read_byte", {file})), 0);
    EXPECT_EQ(Number(Call("file_bin_read_byte", {file})), 254);
    EXPECT_TRUE(errors.Messages().empty());
    // The 0 given at the end looks just like the real zero byte read first; the error message is
    // what tells them apart.
    EXPECT_EQ(Number(Call("file_bin_read_byte", {file})), 0);
    EXPECT_EQ(errors.Last(), "Error reading byte.");
    // A seek to before the start ends at position 0.
    Call("file_bin_seek", {file, -4.0});
    EXPECT_EQ(Number(Call("file_bin_position", {file})), 0);
    Call("file_bin_write_byte", {file, 9.0});
    Call("file_bin_close", {file});
    EXPECT_FALSE(fs::exists(SavePath("in.bin"))) << "a file opened to read is never written";
}

TEST_F(FileBin, AFileOpenedToWriteCannotBeRead)
{
    const Val file = Call("file_bin_open", {"w.bin", kWrite});
    Call("file_bin_write_byte", {file, 5.0});
    // After this seek the byte 5 lies ahead, so the failed read comes from the open mode and not
    // from the end of the data.
    Call("file_bin_seek", {file, 0.0});
    EXPECT_EQ(Number(Call("file_bin_read_byte", {file})), 0);
    EXPECT_EQ(errors.Last(), "Error reading byte.");
    Call("file_bin_close", {file});
}

TEST_F(FileBin, ReadingAndWritingKeepsWhatWasNotOverwritten)
{
    WriteFile(SavePath("rw.bin"), "abcdef");
    const Val file = Call("file_bin_open", {"rw.bin", kReadWrite});
    // The read moves the shared position to 1, so "X" replaces "b" and the other bytes stay.
    EXPECT_EQ(Number(Call("file_bin_read_byte", {file})), 'a');
    Call("file_bin_write_byte", {file, double('X')});
    Call("file_bin_close", {file});
    EXPECT_EQ(ReadFile(SavePath("rw.bin")), "aXcdef");
}

TEST_F(FileBin, AGameFileOpenedToWriteIsSavedToTheSaveArea)
{
    WriteFile(ProgramPath("level.bin"), "old");
    const Val file = Call("file_bin_open", {"level.bin", kReadWrite});
    // Position 3 is the end of "old". Finding "old!" in the save folder shows that the program
    // folder's content was loaded first.
    Call("file_bin_seek", {file, 3.0});
    Call("file_bin_write_byte", {file, double('!')});
    Call("file_bin_close", {file});
    EXPECT_EQ(ReadFile(SavePath("level.bin")), "old!");
    EXPECT_EQ(ReadFile(ProgramPath("level.bin")), "old");
}

TEST_F(FileBin, ARewriteEmptiesTheFileForWriting)
{
    WriteFile(SavePath("re.bin"), "abc");
    const Val file = Call("file_bin_open", {"re.bin", kRead});
    // The file was opened to read, yet after the rewrite it takes writes and is saved at the
    // close.
    Call("file_bin_rewrite", {file});
    EXPECT_EQ(Number(Call("file_bin_size", {file})), 0);
    Call("file_bin_write_byte", {file, double('z')});
    Call("file_bin_close", {file});
    EXPECT_EQ(ReadFile(SavePath("re.bin")), "z");
}

TEST_F(FileBin, MissingFilesAndUnopenedHandlesAreReported)
{
    EXPECT_EQ(Number(Call("file_bin_open", {"missing.bin", kRead})), -1);
    EXPECT_EQ(console.Text(), "Error opening binary file missing.bin\n");
    // 0 and 32 lie just outside the handles 1 to 31; 5 lies inside them but has no file open.
    const struct {
        const char* builtin;
        double handle;
        const char* message;
    } cases[] = {
        {"file_bin_close", 0, "Trying to close unopened file."},
        {"file_bin_rewrite", 32, "Trying to rewrite unopened file."},
        {"file_bin_position", 0, "File is not opened."},
        {"file_bin_size", 32, "File is not opened."},
        {"file_bin_read_byte", 5, "File is not opened."},
    };
    for (const auto& c : cases) {
        errors.Clear();
        Call(c.builtin, {c.handle});
        EXPECT_EQ(errors.Last(), c.message) << c.builtin;
    }
}

TEST_F(FileBin, The32ndOpenFileIsRefused)
{
    std::vector<Val> open;
    // One name may be open many times, and each open takes a handle of its own. The last being 31
    // depends on no earlier test having left a file open.
    for (int i = 0; i < 31; ++i)
        open.push_back(Call("file_bin_open", {"many.bin", kWrite}));
    EXPECT_EQ(Number(open.back()), 31);
    EXPECT_EQ(Number(Call("file_bin_open", {"many.bin", kWrite})), -1);
    EXPECT_EQ(errors.Last(), "Cannot open another file (maximum exceeded).");
    for (const Val& file : open)
        Call("file_bin_close", {file});
}

TEST_F(FileBin, TheGameEndSavesFilesLeftOpen)
{
    const Val file = Call("file_bin_open", {"left.bin", kWrite});
    Call("file_bin_write_byte", {file, 65.0});
    // This saves the file and also gives up its handle, so the close that follows finds nothing
    // open.
    File_EndGame();
    EXPECT_EQ(ReadFile(SavePath("left.bin")), "A");
    Call("file_bin_close", {file});
    EXPECT_EQ(errors.Last(), "Trying to close unopened file.");
}

}  // namespace
