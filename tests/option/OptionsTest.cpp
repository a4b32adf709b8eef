// OPTN in both layouts with its defaults, and "options.ini" beside the game.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Load.h"
#include "Files/Option/Options_Ini.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Support/Ini/IniFile.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Lumbrix/Options.h"
#include "Platform/Support_Various.h"
#include "Window/MessagePump.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

using namespace lxdata;

class Options : public ::testing::Test {
protected:
    void SetUp() override { ResetLoaderState(); }
    // The base state is reset both before and after each test, because the settings are globals.
    // The sleep margin and the command line are put back here by name, since tests in this file
    // write to them; 10 is the margin that a game without its own setting is expected to have.
    void TearDown() override
    {
        ResetLoaderState();
        g_SleepMargin = 10;
        g_CommandLine = CommandLineSettings{};
    }

    // Builds a game with the given options and loads it. A failed ASSERT in here leaves this
    // helper but not the calling test, which would go on with its own checks. The format version
    // is stored in one byte, so it must lie between 0 and 255.
    void Load(const OptionsDesc& options, int formatVersion = 17)
    {
        GameHeaderDesc header;
        header.formatVersion = uint8_t(formatVersion);
        GameDataFile file = GameWith(header);
        file.Add("OPTN", BuildOptions(options));
        // The image is kept in the fixture, so it lives on after Load until the next Load or the
        // end of the test.
        m_image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*m_image));
    }

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> m_image;
};

TEST_F(Options, NewLayoutSetsTheSettingsAndConstants)
{
    OptionsDesc options;
    // Bit 7 is set as well and must not show up in the loaded flags.
    options.flags = OPTION_FREEZE_INACTIVE | OPTION_ALL_ERRORS_FATAL | OPTION_SANDBOX_OFF | (1u << 7);
    options.windowColour = 0x123456;
    options.storedString = "kept";
    options.constants = {{"@@DrawColour", "0x0000FF"}, {"Colour", "blue"}, {"VersionMinor", "7"}};
    Load(options);
    // OPTION_ARRAY_SWITCH is masked out, so the check holds whether or not the load sets it.
    EXPECT_EQ(g_Options.flags & ~OPTION_ARRAY_SWITCH,
              OPTION_FREEZE_INACTIVE | OPTION_ALL_ERRORS_FATAL | OPTION_SANDBOX_OFF);
    EXPECT_EQ(g_Options.windowColour, 0x123456u);
    EXPECT_STREQ(g_Options.storedString, "kept");
    EXPECT_EQ(g_Options.resetDrawColour, 0xFFu);
    // Of the three constants, @@DrawColour is taken as a setting and left out of the list, so
    // Colour moves up to index 0. VersionMinor is both applied and kept, which makes two.
    ASSERT_EQ(g_Options.constantCount, 2);
    EXPECT_STREQ(g_Options.constantNames[0], "Colour");
    EXPECT_STREQ(g_Options.constantValues[0], "blue");
    EXPECT_EQ(g_Options.versionMinor, 7);
}

TEST_F(Options, AGameWithoutTheDrawColourResetsTheFrameToWhite)
{
    OptionsDesc coloured;
    coloured.constants = {{"@@DrawColour", "0x0000FF"}};
    // The first game sets a colour other than white, so the second load has something to reset.
    Load(coloured);
    Load(OptionsDesc{});
    EXPECT_EQ(g_Options.resetDrawColour, 0xFFFFFFu) << "the last game's colour does not stay";
    const bool version2 = g_GameVersion2;
    const double fps = g_GameSpeed.fps.load();
    g_GameVersion2 = true;
    // Black is set first, so white afterwards can only come from the reset. The comparison takes
    // the low 24 bits and ignores the top byte.
    Draw_SetColour(0);
    Run_ResetFrameState();
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFFu, 0xFFFFFFu);
    g_GameVersion2 = version2;
    GameSpeed_SetFPS(fps);
}

TEST_F(Options, NewLayoutOfAnotherVersionIsIgnoredAndTheDefaultsStay)
{
    OptionsDesc options;
    options.layoutVersion = 3;
    options.flags = OPTION_FREEZE_INACTIVE;
    options.constants = {{"@@SleepMargin", "1"}};
    // Set to false beforehand, so the check at the end shows that the load turns it on even though
    // the chunk's own settings are ignored.
    g_ShowErrors = false;
    Load(options);
    EXPECT_TRUE(Option_Is(OPTION_SHOW_CURSOR));
    EXPECT_TRUE(Option_Is(OPTION_ALT_ENTER_FULLSCREEN));
    EXPECT_FALSE(Option_Is(OPTION_FREEZE_INACTIVE));
    EXPECT_EQ(g_Options.firstValue, 100);
    EXPECT_EQ(g_SleepMargin, 10);
    EXPECT_TRUE(g_ShowErrors);
}

TEST_F(Options, OldLayoutReadsOneWordPerSettingAndClearsBits24And25)
{
    // Bits 24 and 25 are set before the load, so a load that merely added its own flags would
    // leave them standing.
    g_Options.flags |= 3u << 24;
    OptionsDesc options;
    options.newLayout = false;
    options.flags = OPTION_FULLSCREEN | OPTION_FREEZE_INACTIVE | (1u << 23);
    options.thirdValue = 9;
    options.constants = {{"@@SleepMargin", "3"}};
    // Format version 4 is one below what bit 23 needs, so that flag is dropped while the other two
    // are kept.
    Load(options, 4);
    EXPECT_TRUE(Option_Is(OPTION_FULLSCREEN));
    EXPECT_TRUE(Option_Is(OPTION_FREEZE_INACTIVE));
    EXPECT_FALSE(Option_Is(OPTION_SHOW_CURSOR));
    EXPECT_FALSE(Option_Is(1u << 23)) << "bit 23 needs format version 5";
    EXPECT_FALSE(Option_Is(1u << 24));
    EXPECT_EQ(g_Options.thirdValue, 9);
    EXPECT_EQ(g_SleepMargin, 3);
}

TEST_F(Options, InAWindowKeepsFullscreenOff)
{
    // The command line is set before the load and wins over the fullscreen flag in the game's
    // options.
    g_CommandLine.inAWindow = true;
    OptionsDesc options;
    options.flags = OPTION_FULLSCREEN;
    Load(options);
    EXPECT_FALSE(Option_Is(OPTION_FULLSCREEN));
}

// The parser's rules, each in a small text.
struct IniCase {
    const char* text;
    const char* section;
    const char* key;
    const char* value;  // null: not found
};

class IniParse : public ::testing::TestWithParam<IniCase> { };

TEST_P(IniParse, FindsTheValue)
{
    const IniCase& c = GetParam();
    IniFile ini;
    ini.SetText(c.text);
    const IniKey* key = ini.FindKey(c.section, c.key);
    // A null value expects FindKey to return null, which is not the same as a key that is found
    // with an empty string.
    if (!c.value) {
        EXPECT_EQ(key, nullptr);
        return;
    }
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->value, c.value);
}

// An unquoted value ends before the semicolon, and a quoted one ends at its closing quote.
// "empty=" with a line after it counts as not found, while "last=" at the very end of the text
// gives an empty string. A key before the first section is not found. When a section comes twice,
// the later one counts: j is found and k is not. A byte order mark is skipped, and section names
// are case sensitive.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniParse,
    ::testing::Values(
        IniCase{"[a]\nx = 5 ; note\ny = \"hello world\" ; z\n", "a", "x", "5"},
        IniCase{"[a]\nx = 5 ; note\ny = \"hello world\" ; z\n", "a", "y", "hello world"},
        IniCase{"[a]\nempty=\nnext=1\n", "a", "empty", nullptr}, IniCase{"[a]\nempty=\nnext=1\n", "a", "next", "1"},
        IniCase{"[a]\nlast=", "a", "last", ""}, IniCase{"early=1\n[a]\nx=2\n", "a", "early", nullptr},
        IniCase{"# comment\r\n[s]\r\nk=v\r\n", "s", "k", "v"},
        IniCase{"; comment\n[s]\nk='single' rest\n", "s", "k", "single"},
        IniCase{"[s]\nk=1\n[s]\nj=2\n", "s", "k", nullptr}, IniCase{"[s]\nk=1\n[s]\nj=2\n", "s", "j", "2"},
        IniCase{"\xEF\xBB\xBF[bom]\nk=1\n", "bom", "k", "1"}, IniCase{"[Case]\nk=1\n", "case", "k", nullptr}));

TEST(IniFile, SerialisesInListOrderWithCrLf)
{
    IniFile ini;
    ini.SetText("[s]\na=1\nb=2\n");
    ini.WriteString("s", "c", "3");
    char* text = ini.Serialise();
    // The newest key stands first, so a, b and then c come out as c, b, a. Values are written in
    // quotes even if they were read without them. The caller owns the returned text and frees it.
    EXPECT_STREQ(text, "[s]\r\nc=\"3\"\r\nb=\"2\"\r\na=\"1\"\r\n");
    MemoryManager_Free(text);
}

// A file beside a game, removed at the end.
class OptionsIni : public Options {
protected:
    void SetUp() override
    {
        Options::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directory.
        m_dir = std::filesystem::temp_directory_path() / ("lx_optionsini_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        Options_FreeIni();
        std::filesystem::remove_all(m_dir);
        Options::TearDown();
    }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before anything loads it.
    void Write(const char* text) { std::ofstream(m_dir / "options.ini") << text; }
    // No data.win is created; the path serves to say in which directory options.ini is looked for.
    std::string Game() const { return (m_dir / "data.win").string(); }

    std::filesystem::path m_dir;
};

TEST_F(OptionsIni, KeysApplyUnlessTheCommandLineGaveThem)
{
    // Method 2 turns vertex buffers off altogether, and Debug=1 shows up as overlay flags of 2.
    // True counts as true and "maybe" as false.
    Write("[Windows]\nSleepMargin=0\nVertexBufferMethod=2\nAlternateSyncMethod=1\n"
          "[DEFAULT]\nOrientPortrait=True\nOrientLandscape=maybe\nDebug=1\nTrace=1\n"
          "[Ext]\nPreGraphicsInitFile=libpre.so\nPreGraphicsInitArg=go\n");
    Options_LoadIniBeside(Game().c_str());
    EXPECT_EQ(g_SleepMargin, 0);
    EXPECT_FALSE(g_CommandLine.multipleVertexBuffers);
    EXPECT_TRUE(g_CommandLine.noVertexBuffers);
    EXPECT_TRUE(g_IniOptions.alternateSync);
    EXPECT_TRUE(g_IniOptions.orientPortrait);
    EXPECT_FALSE(g_IniOptions.orientLandscape);
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 2);
    EXPECT_TRUE(g_CommandLine.trace);
    // The game has no such library.
    EXPECT_NE(consoles.debug.Text().find("Failed to initialized extension, tried files: libpre.so.\n"),
              std::string::npos);
    EXPECT_NE(consoles.debug.Text().find("INIFile " + (m_dir / "options.ini").string() + " Exists, loading....\n"),
              std::string::npos);

    // The file still says 0. With the margin marked as given on the command line, the second load
    // must leave the 12 alone.
    g_SleepMargin = 12;
    g_CommandLine.sleepMarginGiven = true;
    Options_LoadIniBeside(Game().c_str());
    EXPECT_EQ(g_SleepMargin, 12);
}

TEST_F(OptionsIni, AFileOutsideTheSandboxIsReadAndWrittenBackWhole)
{
    Write("[s]\na=1\n");
    const std::string path = (m_dir / "options.ini").string();
    IniFile ini(path.c_str(), true);
    ini.WriteString("s", "b", "two");
    char* text = ini.Serialise();
    // Read in binary so that the CRLF line ends reach the comparison unchanged. ini is still alive
    // here, so WriteString itself must have written the file, and the key a that was there before
    // must be in it too.
    std::ifstream file(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "[s]\r\nb=\"two\"\r\na=\"1\"\r\n");
    EXPECT_EQ(written, text);
    MemoryManager_Free(text);
}

TEST_F(OptionsIni, PathsWithBackslashesEndInAForwardSlashAndBareNamesAreSkipped)
{
    Options_LoadIniBeside("C:\\games\\data.win");
    EXPECT_NE(consoles.debug.Text().find("Checking if INIFile exists at C:\\games/options.ini\n"), std::string::npos);
    // Cleared because the first call has already printed "Checking". A bare name has no directory
    // to look in, so the second call must print no such line.
    consoles.debug.Clear();
    Options_LoadIniBeside("data.win");
    EXPECT_EQ(consoles.debug.Text().find("Checking"), std::string::npos);
}

}  // namespace
