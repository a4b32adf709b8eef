// Parsing, writing and looking up hardware mappings.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Input/GamepadMapping.h"
#include "GamepadTestSupport.h"

namespace {

// The keys stand in alphabetical order with the platform at the end. Neither is the order in which
// a mapping is written, so writing it back shows that the text is rebuilt from the bindings and
// not copied.
constexpr const char* kF710 =
    "6d0419c2000000000000504944564944,Logitech F710 Gamepad,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,"
    "rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,";

// A mapping parsed outside the database belongs to the caller and goes back through
// GamepadMapping_Free, not through delete. Mappings in the database must not be held this way, as
// the list still links to them.
struct MappingDeleter {
    void operator()(GamepadMapping* mapping) const { GamepadMapping_Free(mapping); }
};
using Mapping = std::unique_ptr<GamepadMapping, MappingDeleter>;

// The result is empty when the line is refused, so tests check it before use.
Mapping Parse(const char* text)
{
    return Mapping(GamepadMapping_Parse(text));
}

// ToString() hands over a text that the caller must return to the memory manager, so it is copied
// into a string first.
std::string Written(const GamepadMapping* mapping)
{
    char* text = mapping->ToString();
    std::string out = text;
    MemoryManager_Free(text);
    return out;
}

// The GUID bytes of a 32-digit text.
std::vector<uint8_t> GuidBytes(const char* text)
{
    std::vector<uint8_t> bytes(16);
    // Each byte is two hexadecimal digits, in text order: "0300..." gives 3, then 0. The text must
    // have all 32 digits, as std::stoi throws where it finds none.
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(std::stoi(std::string(text + 2 * i, 2), nullptr, 16));
    return bytes;
}

// Returns how many mappings were added. They go into the one database of the process and no test
// here takes them out again, so each test uses GUIDs of its own.
int32_t Add(const std::string& text)
{
    return GamepadMapping_ParseText(text.data(), int32_t(text.size()));
}

// The position in the result is the binding's index, the same one that g_GamepadMappingKeys uses:
// 0 is a, 12 is dpup, 16 is leftx.
std::vector<GamepadBinding> BindingsOf(const GamepadMapping& mapping)
{
    std::vector<GamepadBinding> bindings;
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i)
        bindings.push_back(mapping.Binding(i));
    return bindings;
}

// Counting all bindings lets a test see a value that ended up under the wrong key, not just a
// missing one.
int32_t BoundCount(const GamepadMapping& mapping)
{
    int32_t count = 0;
    for (const GamepadBinding& binding : BindingsOf(mapping))
        count += binding.kind != GAMEPAD_BINDING_NONE ? 1 : 0;
    return count;
}

}  // namespace

TEST(GamepadMappings, TheF710LineWritesBackInBindingOrderAfterItsPlatform)
{
    const Mapping mapping = Parse(kF710);
    ASSERT_TRUE(mapping);
    EXPECT_FALSE(mapping->inDatabase);
    // The platform moves to the front and the bindings follow their own order, in which back comes
    // after all the axes.
    EXPECT_EQ(Written(mapping.get()),
              "6d0419c2000000000000504944564944,Logitech F710 Gamepad,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
              "leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,"
              "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,"
              "righty:a3,back:b8,");
}

TEST(GamepadMappings, SignsAndTheTildeBecomeModifiers)
{
    const Mapping mapping = Parse("g,n,leftx:-a2,lefty:+a3~,rightx:a1~,righty:a12~,a:b3,dpup:h1.8,");
    ASSERT_TRUE(mapping);
    const std::vector<GamepadBinding> b = BindingsOf(*mapping);
    // 16 to 19 are leftx, lefty, rightx and righty, the four axis fields of the line above.
    EXPECT_EQ(b[16].kind, GAMEPAD_BINDING_AXIS);
    EXPECT_EQ(b[16].index, 2);
    EXPECT_EQ(b[16].modifiers, GAMEPAD_MODIFIER_MINUS);
    EXPECT_EQ(b[17].modifiers, GAMEPAD_MODIFIER_PLUS | GAMEPAD_MODIFIER_INVERT);
    EXPECT_EQ(b[18].modifiers, GAMEPAD_MODIFIER_INVERT);
    EXPECT_EQ(b[19].index, 12);
    EXPECT_EQ(b[19].modifiers, 0) << "the tilde is looked for only after one digit";
    EXPECT_EQ(b[0].kind, GAMEPAD_BINDING_BUTTON);
    // A binding that is not a hat carries -1 as its mask, which sets it apart from a hat whose
    // mask is 0.
    EXPECT_EQ(b[0].hatMask, -1);
    EXPECT_EQ(b[12].kind, GAMEPAD_BINDING_HAT);
    // "h1.8" is split at the dot: hat 1, direction mask 8.
    EXPECT_EQ(b[12].index, 1);
    EXPECT_EQ(b[12].hatMask, 8);
    // Modifiers are not written back: "-a2" comes out as a2 and "+a3~" as a3, so parsing the
    // written text again would not give the same mapping.
    EXPECT_EQ(Written(mapping.get()), "g,n,platform:linux,a:b3,dpup:h1.8,leftx:a2,lefty:a3,rightx:a1,righty:a12,");
}

TEST(GamepadMappings, CommasNameAndFieldEnds)
{
    ConsoleCapture consoles;
    // A line needs two commas, one to end the GUID and one to end the name. With fewer there is no
    // mapping at all.
    EXPECT_FALSE(Parse("onlyone,comma"));
    EXPECT_FALSE(Parse("none"));
    // Two commas are enough: a mapping without bindings is valid and gets the platform the program
    // runs on.
    const Mapping bare = Parse("guid,name,");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->platform, GAMEPAD_PLATFORM_HERE);
    EXPECT_EQ(Written(bare.get()), "guid,name,platform:linux,");
    // What stands before the broken field is kept, so a stays bound here while b after it is lost.
    const Mapping cut = Parse("guid,name,a:b1,stop,b:b2,");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Binding(1).kind, GAMEPAD_BINDING_NONE) << "a field without a colon ends the line";
    const Mapping last = Parse("guid,name,x:b4,b:b7");
    EXPECT_EQ(last->Binding(1).index, 7) << "the last field runs to the end";
    EXPECT_EQ(last->Binding(2).index, 4);
    // A name long enough to take the record past the memory manager's cell sizes.
    const std::string longName(2000, 'n');
    const Mapping named = Parse(("guid," + longName + ",a:b1,").c_str());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, longName);
    EXPECT_STREQ(named->guid, "guid");
    EXPECT_EQ(named->Binding(0).index, 1);
    // The refused lines above printed nothing either: the parser of a single line only returns
    // null, and reporting is left to its callers.
    EXPECT_EQ(consoles.output.Text(), "");
}

TEST(GamepadMappings, PlatformNamesInAnyCaseUnknownIsWindows)
{
    // An unknown name gives 0, the same as Windows, so "Amiga" here shows the fallback while
    // "windows" alone could not be told from it.
    const struct {
        const char* value;
        int32_t platform;
    } cases[] = {{"LINUX", 6}, {"Mac OS X", 1}, {"mac os x", 1}, {"Android", 4}, {"windows", 0}, {"Amiga", 0}};
    for (const auto& c : cases) {
        const Mapping mapping = Parse((std::string("g,n,platform:") + c.value + ",").c_str());
        EXPECT_EQ(mapping->platform, c.platform) << c.value;
    }
}

TEST(GamepadMappings, BadOrShortValuesAreReportedAndLeftUnbound)
{
    ConsoleCapture consoles;
    // Each field takes its own path: a is bound and then unbound by q1, b has a kind without a
    // number, x has a hat without a mask. y has the dot and so counts as a hat with mask 0. The
    // empty start and the unknown key are passed over without a message.
    const Mapping mapping = Parse("g,n,a:b1,a:q1,b:a,x:h0,y:h0.,start:,unknown:b3,");
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->Binding(0).kind, GAMEPAD_BINDING_NONE) << "a later bad value unbinds";
    EXPECT_EQ(mapping->Binding(1).kind, GAMEPAD_BINDING_NONE);
    EXPECT_EQ(mapping->Binding(2).kind, GAMEPAD_BINDING_NONE);
    EXPECT_EQ(mapping->Binding(3).kind, GAMEPAD_BINDING_HAT);
    EXPECT_EQ(mapping->Binding(3).hatMask, 0);
    EXPECT_EQ(mapping->Binding(9).kind, GAMEPAD_BINDING_NONE);
    // The messages carry no line break, so three of them run together, one each for a, b and x.
    EXPECT_EQ(consoles.output.Text(),
              "Unable to parse gamepad mapping value - q1"
              "Unable to parse gamepad mapping value - a"
              "Unable to parse gamepad mapping value - h0");
}

TEST(GamepadMappings, KeysMatchInAnyCaseAndNearMissesBindNothing)
{
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i) {
        std::string key = g_GamepadMappingKeys[i];
        // Every second letter is raised, turning leftx into LeFtX, so a match has to ignore case
        // letter by letter and not just accept all upper or all lower case.
        for (size_t c = 0; c < key.size(); c += 2)
            key[c] = char(toupper(key[c]));
        const Mapping mapping = Parse(("g,n," + key + ":b5,").c_str());
        EXPECT_EQ(mapping->Binding(i).index, 5) << key;
        EXPECT_EQ(BoundCount(*mapping), 1) << key;
    }
    // Near misses of several sorts: one letter short as in "bak", one too many as in "dpupx", one
    // wrong as in "dpdowm". The last entry gives a field whose key is empty.
    const char* const misses[] = {
        "c",       "bak",      "dpupx",     "guidf",       "leftz",        "dpdowm",        "dqleft",    "rightz",
        "dpleft_", "leftstic", "rightstik", "lefttrigges", "leftshoulded", "rightshouldes", "platforms", ":"};
    for (const char* miss : misses) {
        const Mapping mapping = Parse((std::string("g,n,") + miss + ":b5,").c_str());
        EXPECT_EQ(BoundCount(*mapping), 0) << miss;
    }
}

TEST(GamepadMappings, NumbersReadAsTheCLibraryReadsThem)
{
    // Covers leading white space, one sign and the stop at the first character that is no digit,
    // so "12abc" is 12 while "--4" and "0x10" are 0. The rest lie at and past the limits of 32 and
    // 64 bits.
    const char* const numbers[] = {"7",
                                   "0012",
                                   " 7",
                                   "\t\v-3",
                                   "\n+5",
                                   "12abc",
                                   "1.5",
                                   "-",
                                   "+",
                                   "",
                                   " + 3",
                                   "--4",
                                   "0x10",
                                   "2147483647",
                                   "2147483648",
                                   "-2147483649",
                                   "99999999999",
                                   "9223372036854775807",
                                   "9223372036854775808",
                                   "-9223372036854775808",
                                   "-9223372036854775809",
                                   "123456789012345678901234567890",
                                   "-123456789012345678901234567890"};
    for (const char* number : numbers) {
        // The number is used twice because a button index and a hat mask are read from different
        // places in a field.
        const std::string text = std::string("g,n,a:b") + number + ",dpup:h0." + number + ",";
        const Mapping mapping = Parse(text.c_str());
        ASSERT_TRUE(mapping);
        // The expected value comes from atoi itself and not from a table, so numbers out of range
        // are held to what the C library at hand makes of them.
        EXPECT_EQ(mapping->Binding(0).index, atoi(number)) << '"' << number << '"';
        EXPECT_EQ(mapping->Binding(12).hatMask, atoi(number)) << '"' << number << '"';
    }
}

TEST(GamepadMappings, EveryBindingKeepsItsNumbersBesideWideOnesAndTheText)
{
    // Numbers at and past the edges of what a binding keeps in a byte, mixed
    // with small ones, on every key at once: buttons by number, hats (one
    // digit, as the mask is read from its fixed place) by mask.
    const int32_t numbers[] = {-1, 0, 189, 190, 191, -2, 255, 256, -129, 70000, INT32_MIN, INT32_MAX, 7};
    constexpr size_t kCount = sizeof numbers / sizeof numbers[0];
    std::string text = "0300000012345678abcdef0000000000,Wide Pad,";
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i) {
        const std::string number = std::to_string(numbers[size_t(i) % kCount]);
        // Even bindings become buttons and odd ones hats. Binding 13, for example, wraps round to
        // the first number and is written ":h3.-1", binding 14 is ":b0". As the list has 13
        // numbers, an odd count, each number changes between button and hat when the list starts
        // over.
        text += std::string(g_GamepadMappingKeys[i]) + (i % 2 ? ":h" + std::to_string(i % 10) + "." : ":b") + number +
            ",";
    }
    const Mapping mapping = Parse(text.c_str());
    ASSERT_TRUE(mapping);
    // Read back only after the whole line is parsed, so that a wide number which spoiled an
    // earlier binding would be noticed.
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i) {
        const GamepadBinding binding = mapping->Binding(i);
        const int32_t number = numbers[size_t(i) % kCount];
        EXPECT_EQ(binding.kind, i % 2 ? GAMEPAD_BINDING_HAT : GAMEPAD_BINDING_BUTTON) << g_GamepadMappingKeys[i];
        EXPECT_EQ(binding.index, i % 2 ? i % 10 : number) << g_GamepadMappingKeys[i];
        EXPECT_EQ(binding.hatMask, i % 2 ? number : -1) << g_GamepadMappingKeys[i];
    }
    EXPECT_STREQ(mapping->guid, "0300000012345678abcdef0000000000");
    EXPECT_STREQ(mapping->name, "Wide Pad");
}

TEST(GamepadMappings, TextLinesCommentsAndLaterLinesWin)
{
    ConsoleCapture consoles;
    const char* guid = "03000000aa550000bb66000000000000";
    // Mixes the line ends CRLF, LF and a lone CR with blank lines, a comment and a line with no
    // comma. Only the three lines with the GUID count.
    const std::string text = std::string("# a comment\r\n") + guid + ",First,a:b1,\n\n\r" + "broken line\n" + guid +
        ",Second,a:b2,\r" + guid + ",Windows one,a:b3,platform:Windows";
    EXPECT_EQ(Add(text), 3);
    EXPECT_EQ(consoles.debug.Text(), "Unable to parse mapping string - broken line\n");
    EXPECT_STREQ(GamepadMapping_Head()->name, "Windows one") << "a text without a final line break";
    EXPECT_TRUE(GamepadMapping_Head()->inDatabase);
    const std::vector<uint8_t> bytes = GuidBytes(guid);
    // The head of the list is the Windows line, which is passed over for its platform. Of the two
    // left, Second was added later and is met before First.
    GamepadMapping* found = GamepadMapping_Find(bytes.data());
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "Second") << "a Windows line is never found here";
    // A null text gives 0 whatever length is passed with it.
    EXPECT_EQ(GamepadMapping_ParseText(nullptr, 10), 0);
}

TEST(GamepadMappings, LookupIgnoresCaseAndMissesUnknownGuids)
{
    EXPECT_EQ(Add("03000000CC550000DD66000000000000,Upper,a:b0,\n"), 1);
    // The line was added with CC and DD in capitals, but bytes carry no case, so the lookup has to
    // match either spelling.
    const std::vector<uint8_t> bytes = GuidBytes("03000000cc550000dd66000000000000");
    ASSERT_NE(GamepadMapping_Find(bytes.data()), nullptr);
    EXPECT_STREQ(GamepadMapping_Find(bytes.data())->name, "Upper");
    // Differs in the last digit only, so the whole GUID has to match and not just its first part.
    const std::vector<uint8_t> other = GuidBytes("03000000cc550000dd66000000000001");
    EXPECT_EQ(GamepadMapping_Find(other.data()), nullptr);
}

TEST_F(PadTableFixture, PadsOwnTestMappingsAndShareDatabaseOnes)
{
    EXPECT_EQ(Add("05000000ee770000ff88000000000000,Pad,a:b5,\n"), 1);
    GamepadDevice pad(128, 40);
    const std::vector<uint8_t> bytes = GuidBytes("05000000ee770000ff88000000000000");
    // Setting the GUID stores it as lower-case text and looks up the mapping at once.
    pad.SetGUID(bytes.data());
    EXPECT_EQ(pad.guid, "05000000ee770000ff88000000000000");
    // The pad points at the very record in the database, not at a copy, so it must not free it.
    ASSERT_EQ(pad.mapping, GamepadMapping_Head());
    pad.TestMapping("x,Tested,b:b1,");
    ASSERT_NE(pad.mapping, nullptr);
    EXPECT_FALSE(pad.mapping->inDatabase);
    char* text = pad.GetMappingString();
    EXPECT_STREQ(text, "x,Tested,platform:linux,b:b1,");
    MemoryManager_Free(text);
    // A line that cannot be parsed still drops the earlier test mapping. The pad is left with none
    // and does not fall back to the database.
    pad.TestMapping("no commas");
    EXPECT_EQ(pad.mapping, nullptr);
    // Setting the same GUID again brings the shared mapping back, which gives RemoveMapping() a
    // database record to let go of.
    pad.SetGUID(bytes.data());
    pad.RemoveMapping();
    EXPECT_EQ(pad.GetMappingString(), nullptr);
    EXPECT_STREQ(GamepadMapping_Find(bytes.data())->name, "Pad") << "removing leaves the database alone";
}
