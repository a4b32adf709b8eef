// Links planted in the save area: the file builtins never reach through one
// to a place outside the save area, while links that stay inside still work.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include "host/system/UserFolder.h"
#include "tests/support/FilesTestSupport.h"

namespace {

// Every path below a folder with the text of its files ("<folder>" for
// folders, "-> target" for links), to see that nothing there changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    // The iterator does not descend into links to folders, so folder.lnk in the save area does not
    // bring the outside files into its snapshot.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are asked about first because is_directory and ReadFile would follow them:
        // folder.lnk would otherwise be noted as "<folder>", and its exchange for a real folder
        // would not show.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<folder>";
        else
            entries[name] = ReadFile(entry.path());
    }
    return entries;
}

std::string ReadText(const char* name)
{
    // A negative handle means the open failed. "<refused>" is text that no sample file holds, so a
    // refusal cannot be mistaken for an empty or a readable file.
    const Val file = Call("file_text_open_read", {name});
    if (Number(file) < 0)
        return "<refused>";
    const std::string text = Text(Call("file_text_read_string", {file}));
    Call("file_text_close", {file});
    return text;
}

void WriteText(const char* open, const char* name)
{
    // The caller picks the opening builtin, to write or to append. A refused open is passed over
    // in silence, as the tests judge by the files left on the disk.
    const Val file = Call(open, {name});
    if (Number(file) < 0)
        return;
    Call("file_text_write_string", {file, "written"});
    Call("file_text_close", {file});
}

std::string ReadBinary(const char* name)
{
    const Val file = Call("file_bin_open", {name, 0.0});
    if (Number(file) < 0)
        return "<refused>";
    std::string bytes;
    const double size = Number(Call("file_bin_size", {file}));
    for (double i = 0; i < size; ++i)
        bytes += char(Number(Call("file_bin_read_byte", {file})));
    Call("file_bin_close", {file});
    return bytes;
}

void WriteBinary(const char* name, double mode)
{
    // Mode 1 or 2 opens for writing, where ReadBinary passes 0. The byte 65 is "A", which none of
    // the planted files begins with, so a write that got through changes a snapshot.
    const Val file = Call("file_bin_open", {name, mode});
    if (Number(file) < 0)
        return;
    Call("file_bin_write_byte", {file, 65.0});
    Call("file_bin_close", {file});
}

// The save area holds links that lead out: to a file outside, to a folder
// outside, and a relative one that climbs out; and one file of its own.
class SandboxLinks : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        WriteFile(outside / "secret.txt", "secret");
        WriteFile(outside / "folder/inner.txt", "inner");
        WriteFile(SavePath("mine.txt"), "mine");
        fs::create_symlink(outside / "secret.txt", save / "file.lnk");
        fs::create_symlink(outside, save / "folder.lnk");
        // A relative target is taken from the folder that holds the link, so this one goes two
        // steps up from the save area and then down into outside.
        fs::create_symlink("../../outside/secret.txt", save / "climb.lnk");
        m_outsideBefore = Snapshot(outside);
        m_saveBefore = Snapshot(save);
    }

    // Nothing outside changed and every planted link is still a link.
    void ExpectUntouched()
    {
        EXPECT_EQ(Snapshot(outside), m_outsideBefore);
        // is_symlink does not follow the link, so a save that had replaced it with a regular file
        // shows here.
        for (const char* link : {"file.lnk", "folder.lnk", "climb.lnk"})
            EXPECT_TRUE(fs::is_symlink(save / link)) << link;
    }

    std::map<std::string, std::string> m_outsideBefore;
    std::map<std::string, std::string> m_saveBefore;
};

// Names that reach outside through a planted link.
const char* const kOutsideNames[] = {"file.lnk", "climb.lnk", "folder.lnk/secret.txt", "folder.lnk/folder/inner.txt"};

TEST_F(SandboxLinks, ReadsThroughALinkOutAreRefused)
{
    for (const char* name : kOutsideNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Number(Call("file_exists", {name})), 0);
        EXPECT_EQ(ReadText(name), "<refused>");
        EXPECT_EQ(ReadBinary(name), "<refused>");
    }
    EXPECT_EQ(Number(Call("file_copy", {"file.lnk", "copy.txt"})), -1);
    EXPECT_FALSE(fs::exists(SavePath("copy.txt")));
    ExpectUntouched();
}

TEST_F(SandboxLinks, FoldersThroughALinkOutAreNeitherListedNorFound)
{
    for (const char* mask : {"folder.lnk/*", "folder.lnk/folder/*"}) {
        EXPECT_EQ(Text(Call("file_find_first", {mask, 0.0})), "") << mask;
        Call("file_find_close");
    }
    for (const char* name : {"folder.lnk", "folder.lnk/folder"})
        EXPECT_EQ(Number(Call("directory_exists", {name})), 0) << name;
}

TEST_F(SandboxLinks, WritesThroughALinkOutAreRefused)
{
    // Two of these name nothing that exists, and the last one lacks its folder as well: a file or
    // folder made on the far side shows in the snapshot of outside.
    const char* const names[] = {"file.lnk", "climb.lnk", "folder.lnk/secret.txt", "folder.lnk/new.txt",
                                 "folder.lnk/new/deeper.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        WriteText("file_text_open_write", name);
        WriteText("file_text_open_append", name);
        WriteBinary(name, 1);
        WriteBinary(name, 2);
        EXPECT_EQ(Number(Call("file_copy", {"mine.txt", name})), -1);
        // mine.txt is the source each time round, so a rename that went through would also take it
        // away, which the check after the loop finds.
        EXPECT_EQ(Number(Call("file_rename", {"mine.txt", name})), 0);
    }
    EXPECT_EQ(Number(Call("directory_create", {"folder.lnk/made"})), 0);
    EXPECT_EQ(ReadFile(SavePath("mine.txt")), "mine");
    ExpectUntouched();
}

TEST_F(SandboxLinks, DeletesThroughALinkOutAreRefused)
{
    for (const char* name : kOutsideNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Number(Call("file_delete", {name})), 0);
        // The result is not compared; a rename that worked would leave taken.txt behind or change
        // one of the snapshots.
        Call("file_rename", {name, "taken.txt"});
    }
    Call("directory_destroy", {"folder.lnk/folder"});
    EXPECT_FALSE(fs::exists(SavePath("taken.txt")));
    ExpectUntouched();
    EXPECT_EQ(Snapshot(save), m_saveBefore);
}

TEST_F(SandboxLinks, LinksThatStayInsideTheSaveAreaStillWork)
{
    WriteFile(SavePath("real.txt"), "real");
    WriteFile(SavePath("sub/x.txt"), "x");
    fs::create_symlink("real.txt", save / "relative.lnk");
    fs::create_symlink(save / "real.txt", save / "absolute.lnk");
    // The target holds a ".." of its own but ends inside the save area: sub, back up, sub again.
    fs::create_symlink("sub/../sub", save / "inner.lnk");
    fs::create_symlink("relative.lnk", save / "chain.lnk");
    for (const char* name : {"relative.lnk", "absolute.lnk", "chain.lnk"}) {
        EXPECT_EQ(ReadText(name), "real") << name;
        EXPECT_EQ(ReadBinary(name), "real") << name;
    }
    EXPECT_EQ(ReadText("inner.lnk/x.txt"), "x");
    EXPECT_EQ(Number(Call("file_exists", {"inner.lnk/x.txt"})), 1);
    EXPECT_EQ(Number(Call("directory_exists", {"inner.lnk"})), 1);
    EXPECT_EQ(Text(Call("file_find_first", {"inner.lnk/*", 0.0})), "x.txt");
    Call("file_find_close");
    // Neither made nor new.txt exists yet, so the save has to create the folder behind the link,
    // in sub.
    WriteText("file_text_open_write", "inner.lnk/made/new.txt");
    EXPECT_EQ(ReadFile(SavePath("sub/made/new.txt")), "written");
    EXPECT_EQ(Number(Call("file_delete", {"inner.lnk/x.txt"})), 1);
    EXPECT_FALSE(fs::exists(SavePath("sub/x.txt")));
    EXPECT_EQ(Number(Call("file_delete", {"chain.lnk"})), 1) << "the link goes, not its file";
    EXPECT_FALSE(fs::is_symlink(save / "chain.lnk"));
    EXPECT_EQ(ReadFile(SavePath("real.txt")), "real");
    ExpectUntouched();
}

TEST_F(SandboxLinks, ASaveAreaReachedThroughALinkIsStillTheSaveArea)
{
    fs::create_symlink(root / "data", root / "linked");
    // The data folder is now reached by way of root/linked, while SavePath still spells the real
    // path, so finding through.txt there shows that both are one place. The reset has to come
    // after the redirect, for the save folder to be worked out anew.
    host::UserFolder_Redirect((root / "linked").string(), (root / "config").string());
    GetSavePrePend_Reset();
    WriteText("file_text_open_write", "through.txt");
    EXPECT_EQ(ReadFile(SavePath("through.txt")), "written");
    EXPECT_EQ(ReadText("mine.txt"), "mine");
    EXPECT_EQ(Number(Call("file_delete", {"through.txt"})), 1);
    EXPECT_EQ(ReadText("file.lnk"), "<refused>");
}

TEST_F(SandboxLinks, WithTheSandboxOffLinksAreFollowed)
{
    SandboxOff();
    EXPECT_EQ(ReadText("file.lnk"), "secret");
    EXPECT_EQ(ReadText("folder.lnk/folder/inner.txt"), "inner");
}

std::vector<std::string> FoundNames(const char* mask, double attributes)
{
    std::vector<std::string> names;
    // An empty name ends the search, so no match at all gives an empty vector.
    for (std::string name = Text(Call("file_find_first", {mask, attributes})); !name.empty();
         name = Text(Call("file_find_next")))
        names.push_back(name);
    Call("file_find_close");
    return names;
}

// A link to the root would otherwise let game code ask about every path of
// the machine, a bit at a time.
TEST_F(SandboxLinks, AttributesThroughALinkOutAreThoseOfAMissingFile)
{
    fs::create_symlink("/", save / "root.lnk");
    const char* const names[] = {"file.lnk",   "folder.lnk",      "folder.lnk/folder", "folder.lnk/secret.txt",
                                 "climb.lnk",  "folder.lnk/none", "root.lnk/etc",      "root.lnk/etc/passwd",
                                 "root.lnk/no"};
    for (const char* name : names)
        EXPECT_EQ(Number(Call("file_attributes", {name, 0x37})), 0) << name;
    // The same mask gives 0x20 for a file of the save area, so the zeros above come from the links
    // and not from the mask.
    EXPECT_EQ(Number(Call("file_attributes", {"mine.txt", 0x37})), 0x20);
    // The save area holds mine.txt and four links here, and the links are left out of the listing.
    EXPECT_EQ(FoundNames("*", 0x37), std::vector<std::string>{"mine.txt"}) << "no link out is listed";
    EXPECT_EQ(FoundNames("*.lnk", 0x10), std::vector<std::string>{});
    EXPECT_EQ(FoundNames("root.lnk/*", 0x10), std::vector<std::string>{});
    fs::remove(save / "root.lnk");
    ExpectUntouched();
}

// A link out to a file that is there and one to a file that is not are the
// same to the game: a missing file.
TEST_F(SandboxLinks, OpensOfALinkOutAnswerAlikeWhateverItsTarget)
{
    fs::create_symlink(outside / "secret.txt", save / "yes.lnk");
    fs::create_symlink(outside / "none.txt", save / "no.lnk");
    struct Outcome {
        double append, binary, iniRead;
        std::string console;
    };
    auto attempt = [&](const std::string& name) {
        console.Clear();
        Outcome seen;
        const Val text = Call("file_text_open_append", {name.c_str()});
        seen.append = Number(text);
        if (seen.append >= 0)
            Call("file_text_close", {text});
        const Val binary = Call("file_bin_open", {name.c_str(), 2.0});
        seen.binary = Number(binary);
        if (seen.binary >= 0)
            Call("file_bin_close", {binary});
        Call("ini_open", {name.c_str()});
        seen.iniRead = Number(Call("ini_section_exists", {"any"}));
        Call("ini_write_string", {"s", "k", "v"});
        Call("ini_close");
        seen.console = console.Text();
        // The two names differ, so each is replaced before the consoles are compared: yes.lnk and
        // no.lnk both become NAME. The search starts from the front each time and ends because
        // NAME does not contain the name.
        for (size_t at = seen.console.find(name); at != std::string::npos; at = seen.console.find(name))
            seen.console.replace(at, name.size(), "NAME");
        return seen;
    };
    const Outcome yes = attempt("yes.lnk");
    const Outcome no = attempt("no.lnk");
    EXPECT_EQ(yes.append, no.append);
    EXPECT_EQ(yes.binary, no.binary);
    EXPECT_EQ(yes.iniRead, no.iniRead);
    EXPECT_EQ(yes.console, no.console);
    // Appending through a link to a missing file could create its target; it must still be absent.
    EXPECT_FALSE(fs::exists(outside / "none.txt"));
    ExpectUntouched();
}

// Another process exchanges a name of the save area with a link out while
// the game asks about it. Every case is built so that whatever is inside
// gives a "no": any "yes" was read through the link.
TEST_F(SandboxLinks, ALinkSwappedInWhileAskingIsNeverFollowed)
{
    for (const char* folder : {"folder", "empty", "empty2"})
        fs::create_directories(save / folder);
    WriteFile(save / "plain", "inside");
    fs::create_symlink(outside / "secret.txt", save / "to-file.lnk");
    for (const char* link : {"to-folder.lnk", "to-folder2.lnk", "to-folder3.lnk"})
        fs::create_symlink(outside, save / link);
    // Take the first row: folder is renamed to x, and file_exists says 0 for a folder, but
    // secret.txt behind to-file.lnk would give 1. In the third, d is an empty folder, so
    // d/secret.txt exists only by way of the link. Each row has names of its own, since the
    // exchanges may end with the two swapped.
    const struct {
        const char* builtin;
        const char* name;  // what the game asks about
        const char* inside;  // what is at the name's first part inside: renamed there
        const char* part;
        const char* link;  // exchanged with it again and again
    } cases[] = {
        {"file_exists", "x", "folder", "x", "to-file.lnk"},
        {"directory_exists", "y", "plain", "y", "to-folder.lnk"},
        {"file_exists", "d/secret.txt", "empty", "d", "to-folder2.lnk"},
        {"file_attributes", "e/secret.txt", "empty2", "e", "to-folder3.lnk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(save / c.inside, save / c.part);
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        const std::string part = SavePath(c.part);
        const std::string link = SavePath(c.link);
        // RENAME_EXCHANGE swaps the two names in one step, so there is no moment at which the name
        // is missing. Until the join below there is no check that could return early, as
        // destroying a thread that is still joinable ends the process.
        std::thread swapper([&] {
            while (!stop.load())
                swaps += renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
        });
        int leaks = 0;
        for (int i = 0; i < 5000; ++i)
            leaks += Number(Call(c.builtin, {c.name, 0x37})) != 0;
        stop = true;
        swapper.join();
        EXPECT_EQ(leaks, 0);
        // Shows that the race took place: on a file system that cannot exchange names the count
        // stays at 0 and the loop has proved nothing.
        EXPECT_GT(swaps.load(), 100);
    }
}

}  // namespace
