// Text files through the builtins, as compiled code calls them.
#include <utility>
#include <vector>

#include "Files/IO/Files/FileSandbox.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using FileText = FileTest;

// Runs the text-file builtins through open, read or write, and close, and checks both the texts
// returned and the files left behind. Written text is held until the close, so failures to save
// show up there and not at the open. Reads look in the save folder first and then in the program
// folder, and a string can stand in for a file. Handles are shared by the whole process, so a test
// closes what it opens; otherwise the tests that count to 31 would fail. Refusals are looked for
// in the console text or among the script errors.
TEST_F(FileText, LinesAreWrittenWithCrLfAndOnlyOnClose)
{
    const Val file = Call("file_text_open_write", {"out/lines.txt"});
    ASSERT_GE(Number(file), 1);
    // A lone "\n" is written as "\r\n", while the "\r\n" further down stays as it is and gains no
    // second "\r".
    Call("file_text_write_string", {file, "a\nb"});
    Call("file_text_writeln", {file});
    Call("file_text_write_string", {file, "kept\r\n"});
    // A number is followed by a blank, so two in a row can be read back apart: "2.5 1e+20 ".
    Call("file_text_write_real", {file, 2.5});
    Call("file_text_write_real", {file, 1e20});
    EXPECT_FALSE(fs::exists(SavePath("out/lines.txt"))) << "nothing reaches the disk before the close";
    Call("file_text_close", {file});
    EXPECT_EQ(ReadFile(SavePath("out/lines.txt")), "a\r\nb\r\nkept\r\n2.5 1e+20 ");
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(FileText, ASaveThatFailsAtTheCloseIsReported)
{
    // A plain file stands where the folder would have to be, so the folder cannot be made,
    // whatever rights the user has. The open still gives a handle, since the disk is first needed
    // at the close.
    WriteFile(SavePath("blocker"), "a file where a folder should be");
    const Val text = Call("file_text_open_write", {"blocker/out.txt"});
    ASSERT_GE(Number(text), 1);
    Call("file_text_write_string", {text, "lost"});
    Call("file_text_close", {text});
    EXPECT_EQ(console.Text(), "ERROR!!! :: Failed to save file: " + SavePath("blocker/out.txt") + "\n");

    // The comparison below takes the whole text, so the first message has to go.
    console.Clear();
    const Val binary = Call("file_bin_open", {"blocker/out.bin", 1.0});
    ASSERT_GE(Number(binary), 1);
    Call("file_bin_write_byte", {binary, 7.0});
    Call("file_bin_close", {binary});
    EXPECT_EQ(console.Text(), "ERROR!!! :: Failed to save file: " + SavePath("blocker/out.bin") + "\n");
}

TEST_F(FileText, NumbersAreReadAcrossBlanksAndLines)
{
    // The numbers are parted by a blank, "\r\n" and "\n" in turn. -1.5e2 reads as -150 and 0x10 as
    // 16.
    WriteFile(ProgramPath("numbers.txt"), "12 34\r\n5\n-1.5e2 0x10 nan");
    const Val file = Call("file_text_open_read", {"numbers.txt"});
    for (double expected : {12.0, 34.0, 5.0, -150.0, 16.0})
        EXPECT_EQ(Number(Call("file_text_read_real", {file})), expected);
    // NaN equals nothing, itself included, so it cannot go through the EXPECT_EQ in the loop.
    EXPECT_TRUE(std::isnan(Number(Call("file_text_read_real", {file}))));
    EXPECT_EQ(Number(Call("file_text_eof", {file})), 1);
    Call("file_text_close", {file});
}

TEST_F(FileText, AWordIsNoNumberAndStaysToBeRead)
{
    const Val file = Call("file_text_open_from_string", {"  word 7"});
    // The failed read takes the two leading blanks but not the word, so the next read starts at
    // "word 7".
    EXPECT_EQ(Number(Call("file_text_read_real", {file})), 0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "word 7");
    Call("file_text_close", {file});
}

TEST_F(FileText, ReadStringStopsBeforeTheLineEndAndReadlnTakesIt)
{
    // The literal is in two parts because a hex escape takes as many hex digits as follow: "\xBF"
    // joined to "abc" would be read as one escape.
    WriteFile(ProgramPath("lines.txt"),
              "\xEF\xBB\xBF"
              "abc\r\ndef");
    const Val file = Call("file_text_open_read", {"lines.txt"});
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "abc") << "without the byte-order mark";
    EXPECT_EQ(Number(Call("file_text_eoln", {file})), 1);
    // The string read stopped before the line end, so nothing but "\r\n" is left of this line.
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "\r\n");
    EXPECT_EQ(Number(Call("file_text_eoln", {file})), 0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "def");
    EXPECT_EQ(Number(Call("file_text_eof", {file})), 1);
    // At the end of the file both kinds of read give an empty text.
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "");
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "");
    Call("file_text_close", {file});
}

TEST_F(FileText, ReadsPreferTheSaveAreaAndFallBackToTheProgramFolder)
{
    WriteFile(ProgramPath("both.txt"), "program");
    WriteFile(SavePath("both.txt"), "save");
    WriteFile(ProgramPath("own.txt"), "own");
    // The name found in both folders must give the save folder's text; the one found just in the
    // program folder shows the fallback.
    for (const auto& [name, text] : {std::pair{"both.txt", "save"}, std::pair{"own.txt", "own"}}) {
        const Val file = Call("file_text_open_read", {name});
        EXPECT_EQ(Text(Call("file_text_read_string", {file})), text) << name;
        Call("file_text_close", {file});
    }
    EXPECT_EQ(Number(Call("file_text_open_read", {"missing.txt"})), -1);
    EXPECT_EQ(console.Text(), "ERROR!!! :: Failed to open file: missing.txt\n");
}

TEST_F(FileText, AppendingToAGameFileAppendsToACopyInTheSaveArea)
{
    WriteFile(ProgramPath("log.txt"), "first\r\n");
    const Val file = Call("file_text_open_append", {"log.txt"});
    Call("file_text_write_string", {file, "second"});
    Call("file_text_close", {file});
    EXPECT_EQ(ReadFile(SavePath("log.txt")), "first\r\nsecond");
    EXPECT_EQ(ReadFile(ProgramPath("log.txt")), "first\r\n");
    // The second append must start from the save folder's copy. Starting from the program's file
    // again would lose "second".
    const Val again = Call("file_text_open_append", {"log.txt"});
    Call("file_text_writeln", {again});
    Call("file_text_close", {again});
    EXPECT_EQ(ReadFile(SavePath("log.txt")), "first\r\nsecond\r\n");
}

TEST_F(FileText, AStringOpensAsAFileButOnlyAString)
{
    const Val file = Call("file_text_open_from_string", {"x\ny"});
    // A line read keeps the ending it had in the string, here a bare "\n".
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "x\n");
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "y");
    Call("file_text_close", {file});
    EXPECT_EQ(Number(Call("file_text_open_from_string", {3.0})), -1);
    EXPECT_EQ(console.Text(), "ERROR!!! :: wrong type for filename\n");
}

TEST_F(FileText, HandlesAreCheckedForWhatTheyAreOpenFor)
{
    const Val reading = Call("file_text_open_from_string", {"text"});
    const Val writing = Call("file_text_open_write", {"w.txt"});
    // The cases use a handle open in the wrong direction, and the numbers 0 and 32 just outside
    // the range 1 to 31. The message depends on the builtin, not on which of these is wrong.
    const struct {
        const char* builtin;
        Val handle;
        const char* message;
    } cases[] = {
        {"file_text_read_string", writing, "File is not opened for reading."},
        {"file_text_eof", 0.0, "File is not opened for reading."},
        {"file_text_readln", 32.0, "File is not opened for reading."},
        {"file_text_writeln", reading, "File not opened for writing."},
        {"file_text_writeln", 0.0, "File not opened for writing."},
        {"file_text_close", 0.0, "Trying to close text file that has not been opened."},
        {"file_text_close", 32.0, "Trying to close text file that has not been opened."},
    };
    // The two open handles outlive the loop, since the close cases use just 0 and 32.
    for (const auto& c : cases) {
        errors.Clear();
        Call(c.builtin, {c.handle});
        EXPECT_EQ(errors.Last(), c.message) << c.builtin << " " << Number(c.handle);
    }
    Call("file_text_close", {reading});
    Call("file_text_close", {writing});
}

TEST_F(FileText, The32ndOpenFileIsRefused)
{
    WriteFile(ProgramPath("a.txt"), "a");
    std::vector<Val> open;
    for (int i = 0; i < 31; ++i)
        open.push_back(Call("file_text_open_read", {"a.txt"}));
    // Handles start at 1, because 0 never names an open file.
    EXPECT_EQ(Number(open.front()), 1);
    EXPECT_EQ(Number(open.back()), 31);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(Number(Call("file_text_open_read", {"a.txt"})), -1);
    EXPECT_EQ(errors.Last(), "Cannot open another file (maximum exceeded).");
    for (const Val& file : open)
        Call("file_text_close", {file});
    EXPECT_EQ(Number(Call("file_text_open_from_string", {""})), 1) << "closed handles are free again";
    // The result of the open was not kept, so the handle is closed by its number, just checked to
    // be 1.
    Call("file_text_close", {1.0});
}

TEST_F(FileText, AWriteTheSandboxRefusesOpensButSavesNothing)
{
    const std::string file = (outside / "x.txt").string();
    const Val handle = Call("file_text_open_write", {file});
    EXPECT_GE(Number(handle), 1);
    Call("file_text_write_string", {handle, "x"});
    Call("file_text_close", {handle});
    EXPECT_FALSE(fs::exists(file));
    // The whole text is compared, so the refusal must be reported once for the open, write and
    // close together.
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + file + "'.\n");
}

TEST_F(FileText, AFileChosenInADialogIsWrittenWhereChosen)
{
    const std::string file = (outside / "CollisionMask.txt").string();
    // Adds this one path to the write list before the open. The test above does the same kind of
    // write without it and is refused.
    FileSandbox_AddPath(&g_FileSandboxWrite, file.c_str(), false);
    const Val handle = Call("file_text_open_write", {file});
    Call("file_text_write_string", {handle, "[0,1,2]"});
    Call("file_text_close", {handle});
    EXPECT_EQ(ReadFile(file), "[0,1,2]");
}

}  // namespace
