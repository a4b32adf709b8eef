// "gamecontrollerdb.txt" and other mapping files: the save area first, then the bundle.
#include "Files/Input/GamepadMapping.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using GamepadMappingFile = filestest::FileTest;

TEST_F(GamepadMappingFile, TheSaveAreaComesBeforeTheBundleAndAMissingFileAddsNothing)
{
    // Two mappings come from one CRLF line and one without a line end. Each is put at the head of
    // the list, so the last one read is found there.
    WriteFile(ProgramPath("gamecontrollerdb.txt"), "b1,Bundle one,a:b1,\r\nb2,Bundle two,a:b2,");
    EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 2);
    EXPECT_STREQ(GamepadMapping_Head()->name, "Bundle two");
    // The saved file replaces the bundled one of the same name and is not merged with it: the next
    // load adds 1 mapping, not 3.
    WriteFile(SavePath("gamecontrollerdb.txt"), "s1,Saved,a:b3,\n");
    EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 1);
    EXPECT_STREQ(GamepadMapping_Head()->name, "Saved");
    EXPECT_EQ(GamepadMapping_LoadFile("no-such-mappings.txt"), 0);
    EXPECT_STREQ(GamepadMapping_Head()->name, "Saved");
}

}  // namespace
