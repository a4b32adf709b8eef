// Every image saver, at a name where no file can be written (a folder, a
// pipe, a link that leads out of the save area): nothing is written there or
// through it, and the failure is reported as the other savers report theirs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

// Runs seven image-saving builtins against three names that cannot be written, and checks both the
// error text and the folder afterwards. The fixture registers the builtins and captures the error
// console. The test makes one surface and one sprite for the savers to share, then puts a folder,
// a pipe and a link at the target names. After all 21 saves it checks that those three are as they
// were and that no dot-named file was left beside them.
class ImageSavers : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        if (!Function_Find("surface_create", &id))
            InitGraphicFunctions();
        if (!Function_Find("gif_save", &id))
            InitMiscFunctions();
        if (!Function_Find("sprite_create_from_surface", &id)) {
            // The flag is raised only while the resource builtins register; its old value goes
            // back at once, since it is global.
            const bool saved = g_GameVersion2;
            g_GameVersion2 = true;
            InitResourceFunctions();
            g_GameVersion2 = saved;
        }
        errorConsole.Install(g_pErrorConsole);
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        DeviceTest::TearDown();
    }

    TempGameFolder area{"ImageSaversTest"};
    TestConsole errorConsole;
};

TEST_F(ImageSavers, ASaveThatCannotBeWrittenIsReportedAndWritesNothing)
{
    namespace fs = std::filesystem;
    // Large enough for a GIF frame to be quantised.
    const double surface = Number(Call("surface_create", {Real(24), Real(24)}));
    const double sprite = Number(
        Call("sprite_create_from_surface",
             {Real(surface), Real(0), Real(0), Real(24), Real(24), Bool(false), Bool(false), Real(0), Real(0)}));
    ASSERT_GE(sprite, 0);
    const fs::path save = area.root / "data" / "ImageSaversTest";
    // Also creates the save folder itself, which the pipe and the link need.
    fs::create_directories(save / "folder.png");
    // Opening a pipe for writing blocks until a reader comes, and there is none here, so a saver
    // that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((save / "pipe.png").c_str(), 0600), 0);
    std::ofstream(area.root / "outside.png") << "kept";
    fs::create_symlink(area.root / "outside.png", save / "out.png");
    const struct {
        const char* saver;
        std::function<void(const char*)> save;
    } savers[] = {
        {"surface_save",
         [&](const char* name) {
             Call("surface_save", {Real(surface), Str(name)});
         }},
        {"surface_save_part",
         [&](const char* name) {
             Call("surface_save_part", {Real(surface), Str(name), Real(0), Real(0), Real(2), Real(2)});
         }},
        {"screen_save", [](const char* name) { Call("screen_save", {Str(name)}); }},
        {"screen_save_part",
         [](const char* name) {
             Call("screen_save_part", {Str(name), Real(0), Real(0), Real(2), Real(2)});
         }},
        {"sprite_save",
         [&](const char* name) {
             Call("sprite_save", {Real(sprite), Real(0), Str(name)});
         }},
        {"sprite_save_strip",
         [&](const char* name) {
             Call("sprite_save_strip", {Real(sprite), Str(name)});
         }},
        {"gif_save",
         [&](const char* name) {
             // A new gif is made for each name. The result of its save is checked here because the
             // loop below looks only at the console text.
             const Val gif = Call("gif_open", {Real(24), Real(24)});
             Call("gif_add_surface", {gif, Real(surface), Real(1)});
             EXPECT_EQ(Number(Call("gif_save", {gif, Str(name)})), -1);
         }},
    };
    for (const auto& saver : savers) {
        for (const char* name : {"folder.png", "pipe.png", "out.png"}) {
            SCOPED_TRACE(std::string(saver.saver) + " to " + name);
            errorConsole.Clear();
            saver.save(name);
            // The whole text is compared, so a second message or a missing one fails too.
            EXPECT_EQ(errorConsole.Text(), "ERROR!!! :: Failed to save file: " + (save / name).string() + "\n");
        }
    }
    EXPECT_TRUE(fs::is_directory(save / "folder.png"));
    EXPECT_TRUE(fs::is_empty(save / "folder.png"));
    EXPECT_TRUE(fs::is_fifo(save / "pipe.png"));
    EXPECT_TRUE(fs::is_symlink(save / "out.png"));
    // A saver that wrote through the link would have replaced these four bytes.
    EXPECT_EQ(gfxtest::ReadBytes(area.root / "outside.png"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    // A name with a leading dot would be a temporary file that a saver did not remove.
    for (const auto& entry : fs::directory_iterator(save))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

}  // namespace
