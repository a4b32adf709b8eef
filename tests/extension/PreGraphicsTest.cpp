// "options.ini" sections that name a library to run before the graphics:
// the first file of each list that the game has, the later section first.
#include <fstream>

#include "Files/Extension/Extension_PreGraphics.h"
#include "Files/Option/Options_Ini.h"
#include "tests/extension/ExtensionTestSupport.h"

namespace {

using namespace exttest;

class PreGraphicsTest : public ExtensionTest {
protected:
    void TearDown() override
    {
        // The ini data and the handles are global or owned by the fixture, so both are released
        // here before the base class clears up. Each successful open in Log adds a handle that
        // needs its own close.
        Options_FreeIni();
        for (void* library : m_opened)
            host::Library_Close(library);
        ExtensionTest::TearDown();
    }

    // Reads "options.ini" as the game's loading step does.
    void ReadIni(const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the next one reads it.
        std::ofstream(program / "options.ini") << text;
        Options_LoadIniBeside(g_GameFilePath);
    }

    // What the installed library's entry was called with so far.
    std::string Log(const char* name)
    {
        host::LibraryError ignored;
        // Opening a library that is already loaded gives the same instance, so its log still holds
        // what the earlier calls wrote.
        void* library = host::Library_Open((program / name).c_str(), &ignored);
        if (!library)
            return "<not loaded>";
        m_opened.push_back(library);
        return static_cast<const char*>(host::Library_Symbol(library, "g_TestPreGraphicsLog"));
    }

    std::vector<void*> m_opened;
};

TEST_F(PreGraphicsTest, TheFirstFileTheGameHasIsCalledWithTheArgument)
{
    Install(program / "second.so");
    Install(save / "first.so");
    // "first.so" lies only in the save folder, which does not count, so the second name is taken.
    // The library ends each argument with a semicolon, hence "go;".
    ReadIni("[Ext]\nPreGraphicsInitFile=first.so|second.so\nPreGraphicsInitArg=go\n");
    EXPECT_EQ(Log("second.so"), "go;");
    EXPECT_EQ(debug.Text().find("Failed to initialized extension"), std::string::npos);
}

TEST_F(PreGraphicsTest, EmptyNamesBetweenSeparatorsAreSkipped)
{
    Install(program / "only.so");
    ReadIni("[Ext]\nPreGraphicsInitFile=||only.so||\n");
    // Without an argument line the entry is still called, with an empty text, which leaves just
    // the semicolon.
    EXPECT_EQ(Log("only.so"), ";");
}

TEST_F(PreGraphicsTest, AListWithoutAnExistingFileIsReported)
{
    ReadIni("[Ext]\nPreGraphicsInitFile=a.so||b.so\nPreGraphicsInitArg=x\n");
    EXPECT_NE(debug.Text().find("Failed to initialized extension, tried files: a.so||b.so.\n"), std::string::npos);
}

TEST_F(PreGraphicsTest, TheLaterSectionRunsFirst)
{
    Install(program / "both.so");
    ReadIni("[One]\nPreGraphicsInitFile=both.so\nPreGraphicsInitArg=one\n[Other]\nKey=1\n"
            "[Two]\nPreGraphicsInitFile=both.so\nPreGraphicsInitArg=two\n");
    // Both sections name one library, so its single log shows the order of the calls. The section
    // between them has no library and adds nothing.
    EXPECT_EQ(Log("both.so"), "two;one;");
}

TEST_F(PreGraphicsTest, LoadAndCallNeedsTheLibraryAndTheEntry)
{
    Install(program / "lib.so");
    EXPECT_EQ(DLL_LoadAndCall("lib.so", "PreGraphicsInitialisation", "direct"), 0);
    EXPECT_EQ(Log("lib.so"), "direct;");
    // A library that loads but lacks the entry gives the same -1 as one that cannot be loaded.
    EXPECT_EQ(DLL_LoadAndCall("lib.so", "missing_entry", "x"), -1);
    EXPECT_EQ(DLL_LoadAndCall("absent.so", "PreGraphicsInitialisation", "x"), -1);
    EXPECT_NE(output.Text().find("LoadLibraryW absent.so failed with error code 2\n"), std::string::npos);
}

}  // namespace
