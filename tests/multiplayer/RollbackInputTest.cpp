// The rollback inputs: definitions and their reports, packing the local
// devices into a block, and reading blocks back as the input struct.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/IO_State.h"
#include "multiplayer/Rollback_Input.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"
#include "tests/support/TestConsole.h"
#include "tests/support/TestValues.h"

namespace {

using rollbacktest::CollectError;
using rollbacktest::g_Errors;

// A struct of members in the order given; the member table decides the
// order of the bits.
Val StructOf(std::initializer_list<std::pair<const char*, Val>> members)
{
    Val s = NewStruct();
    for (const auto& [name, value] : members)
        s.v.obj->AddRValue(name, &value.v, 0);
    return s;
}

// The inputs, the device frame and the error list are globals shared by the whole test binary, so
// the fixture clears them before each test and undoes its hooks and pads afterwards. Tests then go
// in a fixed order: define the inputs, set up the buffers for the player count, change g_IOFrame
// or a pad, and read the result through Frame().
class RollbackInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rollback_ResetInputs();
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
        g_Errors.clear();
        Error_SetReportFunction(CollectError);
        console.Install(g_pDebugConsole);
        errorConsole.Install(g_pErrorConsole);
    }

    void TearDown() override
    {
        Error_SetReportFunction(nullptr);
        // The loop takes each slot by reference so that the global pointer itself becomes null; a
        // plain copy would leave the slot pointing at a deleted pad for the next test.
        for (GamepadDevice*& pad : g_Gamepads) {
            delete pad;
            pad = nullptr;
        }
        Gamepad_SetCount(0);
        Rollback_ResetInputs();
    }

    // Player 0's input this frame: the local block synchronised as it is.
    Val Frame(bool applyMocks = false)
    {
        // Packing reads the devices as they are at this moment, so a test must change g_IOFrame or
        // the pad before it calls Frame().
        const InputBuffer& local = Rollback_PackLocalInput();
        InputBuffer& synced = Rollback_GetSyncedInputs();
        // The copy starts at the front of the synced buffer, which is player 0's place; the tests
        // that call Frame() set up the buffers for one player.
        memcpy(synced.Data(), local.Data(), local.Size());
        // Each call counts as one frame: the block copied here is what the next Frame() call
        // compares against for its pressed and released members.
        Rollback_CopySyncedInputs();
        Val result;
        Rollback_GetInputStruct(&result.v, 0, applyMocks);
        return result;
    }

    // The value a code stored at the bit position of the packed block.
    static uint32_t Stored(int32_t position, int32_t keyCode)
    {
        // The position is passed on by address, but it is this function's own copy, so a caller
        // can give a literal such as 0.
        return Rollback_ReadInputBits(Rollback_PackLocalInput().Data(), &position, keyCode);
    }

    // The slot in g_Gamepads owns the pad and TearDown deletes it; the returned pointer is only
    // for setting axes and buttons. Call it once per test, as a second call would overwrite the
    // slot and lose the first pad.
    static GamepadDevice* AddPad()
    {
        Gamepad_SetCount(1);
        g_Gamepads[0] = new GamepadDevice(16, 4);
        return g_Gamepads[0];
    }

    TestConsole console;
    TestConsole errorConsole;
};

RValue* Member(const Val& s, const char* name)
{
    return VXObjectBase_FindMemberByName(s.v.obj, name);
}

// Only a real passes, so comparing with 0.0 also checks the kind. A member that is absent or of
// another kind fails here with its name, and -12345.0 then makes the caller's comparison fail as
// well instead of reading through a null pointer.
double RealMember(const Val& s, const char* name)
{
    const RValue* member = Member(s, name);
    EXPECT_TRUE(member && RValue_Kind(member) == VALUE_REAL) << name;
    return member && RValue_Kind(member) == VALUE_REAL ? member->real : -12345.0;
}

// Slots whose value is unset are skipped, so a member that exists only as an empty slot does not
// count.
int32_t MemberCount(const Val& s)
{
    int32_t count = 0;
    for (auto& entry : *s.v.obj->members)
        count += RValue_Kind(entry.value) != VALUE_UNSET;
    return count;
}

// Twelve labels with one bit each need 12 bits, which round up to 2 bytes. Each label gives three
// members (held, pressed and released), hence 36.
TEST_F(RollbackInput, DefaultsGiveThirtySixZeroMembersInTwoBytes)
{
    Rollback_DefineDefaultInputs();
    EXPECT_EQ(Rollback_GetInputSize(), 2);
    Rollback_SetUpInputBuffers(1);
    const Val input = Frame();
    EXPECT_EQ(MemberCount(input), 36);
    for (const char* label : {"w", "a", "s", "d", "z", "x", "c", "space", "up", "left", "down", "right"}) {
        EXPECT_EQ(RealMember(input, label), 0.0) << label;
        EXPECT_EQ(RealMember(input, (std::string(label) + "_pressed").c_str()), 0.0) << label;
        EXPECT_EQ(RealMember(input, (std::string(label) + "_released").c_str()), 0.0) << label;
    }
    // With every key held all 12 bits are set: eight fill the first byte and the other four the
    // low half of the second.
    memset(g_IOFrame.keyHeld, 1, sizeof(g_IOFrame.keyHeld));
    const InputBuffer& block = Rollback_PackLocalInput();
    EXPECT_EQ(block.Data()[0], 0xFF);
    EXPECT_EQ(block.Data()[1], 0x0F) << "bits 12 to 15 stay 0";
    EXPECT_TRUE(console.Text().empty()) << "the defaults print nothing";
}

// An axis is stored as (axis + 1) * 250, so -1, 0 and 1 become 0, 250 and 500, and the read turns
// them back exactly. A button is stored as its value times 250.
TEST_F(RollbackInput, AnalogueButtonsAndAxesAreScaled)
{
    GamepadDevice* pad = AddPad();
    Rollback_DefineInput(StructOf({{"stick", Real(32785)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    const struct {
        float axis;
        uint32_t stored;
    } axes[] = {{-1.0f, 0}, {0.0f, 250}, {1.0f, 500}};
    for (const auto& c : axes) {
        pad->axes[0] = c.axis;
        EXPECT_EQ(Stored(0, 32785), c.stored) << c.axis;
        EXPECT_EQ(RealMember(Frame(), "stick"), c.axis);
    }
    // The new definition replaces the stick, so the trigger starts at bit 0, and the buffers are
    // set up again for the new layout.
    Rollback_DefineInput(StructOf({{"trigger", Real(32775)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    // The button constant is not an index into the pad's buttons; it has to be mapped for pad 0
    // first. Half pressed gives 0.5 * 250 = 125.
    pad->buttons[size_t(Gamepad_MapButtonConstant(0, 32775))] = 0.5f;
    EXPECT_EQ(Stored(0, 32775), 125u);
    EXPECT_EQ(RealMember(Frame(), "trigger"), 0.5);
}

TEST_F(RollbackInput, MousePositionsKeepTheirBits)
{
    Rollback_DefineInput(StructOf({{"wx", Real(40962)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    // 20000 is 16384 + 3616. This position code does not carry the 16384 bit, so only 3616 comes
    // back.
    g_IOFrame.deviceX[0] = 20000;
    EXPECT_EQ(RealMember(Frame(), "wx"), 3616.0);
    Rollback_DefineInput(StructOf({{"rx", Real(40960)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    // The other position code keeps the sign: a negative position must not come back as a large
    // positive number.
    g_IOFrame.deviceX[0] = -5;
    EXPECT_EQ(RealMember(Frame(), "rx"), -5.0);
}

// The rows are consecutive frames, so their order matters: each is judged against the one before.
// The first press has an empty block behind it and counts as pressed, holding on gives neither
// edge, letting go gives released once, and the last row is quiet again.
TEST_F(RollbackInput, PressedAndReleasedFollowTheSynchronisedBlocks)
{
    Rollback_DefineInput(StructOf({{"jump", Real(32)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    const struct {
        uint8_t held;
        double down, pressed, released;
    } frames[] = {{1, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (const auto& f : frames) {
        g_IOFrame.keyHeld[32] = f.held;
        const Val input = Frame();
        EXPECT_EQ(RealMember(input, "jump"), f.down);
        EXPECT_EQ(RealMember(input, "jump_pressed"), f.pressed);
        EXPECT_EQ(RealMember(input, "jump_released"), f.released);
    }
}

TEST_F(RollbackInput, AnArrayLabelIsHeldWhenEitherKeyIs)
{
    Rollback_DefineInput(StructOf({{"jump", ArrayOf({Real(32), Real(38)})}}).v.obj);
    // Each key of the array takes a bit of its own, and the printed size is the running total
    // after that key, so it grows from 1 to 2.
    EXPECT_EQ(console.Text(),
              "Pushing 'jump' with keycode '32' to input definition, size 1 bits.\n"
              "Pushing 'jump' with keycode '38' to input definition, size 2 bits.\n");
    Rollback_SetUpInputBuffers(1);
    for (int32_t key : {32, 38}) {
        memset(g_IOFrame.keyHeld, 0, sizeof(g_IOFrame.keyHeld));
        // This frame with nothing held empties the previous block. Without it, key 32 from the
        // first round would still count as held there, and key 38 would not read as pressed.
        Frame();
        g_IOFrame.keyHeld[key] = 1;
        const Val input = Frame();
        EXPECT_EQ(RealMember(input, "jump"), 1.0) << key;
        EXPECT_EQ(RealMember(input, "jump_pressed"), 1.0) << key;
    }
}

// The same key is read twice: from the synchronised block it is a real, and with mocks applied the
// mock's bool takes the place of that member and of its pressed partner.
TEST_F(RollbackInput, AMockReadsTheDevicesAsBools)
{
    Rollback_DefineDefaultInputs();
    Rollback_DefineMockInput(0, StructOf({{"w", Real(87)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    g_IOFrame.keyHeld[87] = 1;
    const Val synced = Frame(false);
    EXPECT_EQ(RValue_Kind(Member(synced, "w")), uint32_t(VALUE_REAL));
    const Val mocked = Frame(true);
    const RValue* w = Member(mocked, "w");
    ASSERT_EQ(RValue_Kind(w), uint32_t(VALUE_BOOL));
    EXPECT_EQ(w->real, 1.0);
    EXPECT_EQ(RValue_Kind(Member(mocked, "w_pressed")), uint32_t(VALUE_BOOL));
    EXPECT_NE(console.Text().find("Pushing 'w' with keycode '87' to mock input definition for player_id 0.\n"),
              std::string::npos);
}

// A defined input still has its place in the block without a pad and reads 0, while a mock reads
// the device directly and has nothing to write. The last check accepts both an absent member and
// an unset one.
TEST_F(RollbackInput, WithoutAPadItsEntriesReadZeroAndMocksStayUnwritten)
{
    Rollback_DefineInput(StructOf({{"a", Real(32769)}, {"t", Real(32775)}}).v.obj);
    Rollback_DefineMockInput(0, StructOf({{"pad", Real(32770)}}).v.obj);
    Rollback_SetUpInputBuffers(1);
    const Val input = Frame(true);
    EXPECT_EQ(RealMember(input, "a"), 0.0);
    EXPECT_EQ(RealMember(input, "t"), 0.0);
    const RValue* pad = Member(input, "pad");
    EXPECT_TRUE(!pad || RValue_Kind(pad) == VALUE_UNSET);
}

struct ReportCase {
    const char* what;
    std::function<Val()> definition;
    std::vector<std::string> reports;
    int32_t inputSize;  // 1: the earlier list stays
};

// 240 bits and one more: the four position codes, the four axes, both
// analogue buttons and as many keys as make up the rest.
Val WideDefinition(int32_t keys)
{
    // The ten codes take 144 bits together and each key one more, so 96 keys give exactly 240 and
    // 97 give 241.
    std::vector<Val> codes;
    for (int32_t code : {40960, 40961, 40962, 40963, 32785, 32786, 32787, 32788, 32775, 32776})
        codes.push_back(Real(code));
    // Keys count up from 100, so none repeats another or one of the codes above; a repeated
    // constant would be refused for that reason and not for the size.
    for (int32_t key = 0; key < keys; ++key)
        codes.push_back(Real(100 + key));
    Val list = ArrayOf({});
    for (size_t i = 0; i < codes.size(); ++i)
        Array_SetElement(&list.v, &codes[i].v, nullptr, int32_t(i));
    return StructOf({{"all", list}});
}

TEST_F(RollbackInput, DefinitionReports)
{
    // A bad value directly under a label ends the definition with one report, even though a good
    // label follows. A bad value inside an array is reported and then leaves 0 bits, which gives
    // the second report. The accepted 240 bits make 30 bytes.
    const ReportCase cases[] = {
        {"empty", [] { return NewStruct(); }, {"Empty input definition."}, 1},
        {"a string",
         [] {
             return StructOf({{"b", Str("x")}, {"c", Real(67)}});
         },
         {"Input definition with label b is not a real value or array of reals."},
         1},
        {"an array of a string",
         [] {
             return StructOf({{"b", ArrayOf({Str("x")})}});
         },
         {"Input definition with label b is not a real value or array of reals.",
          "Input definition has 0 bits; it must have 1 to 240."},
         1},
        {"a constant twice",
         [] {
             return StructOf({{"b", Real(65)}, {"c", Real(65)}});
         },
         {"Input definition contains constant 65 twice which is not allowed."},
         1},
        {"240 bits", [] { return WideDefinition(96); }, {}, 30},
        {"241 bits", [] { return WideDefinition(97); }, {"Input definition has 241 bits; it must have 1 to 240."}, 1},
    };
    for (const ReportCase& c : cases) {
        // Each case starts again from a list with one key, which takes 1 byte; a size of 1
        // afterwards therefore means that the case's definition was refused whole.
        Rollback_ResetInputs();
        Rollback_DefineInput(StructOf({{"a", Real(65)}}).v.obj);
        g_Errors.clear();
        // The temporary from definition() lives until the end of this statement, so the struct is
        // still there while the call reads it.
        Rollback_DefineInput(c.definition().v.obj);
        EXPECT_EQ(g_Errors, c.reports) << c.what;
        EXPECT_EQ(Rollback_GetInputSize(), c.inputSize) << c.what;
    }
}

TEST_F(RollbackInput, TheRefusedListLeavesTheEarlierOneInPlace)
{
    Rollback_DefineInput(StructOf({{"a", Real(65)}}).v.obj);
    Rollback_DefineInput(WideDefinition(97).v.obj);
    Rollback_SetUpInputBuffers(1);
    g_IOFrame.keyHeld[65] = 1;
    const Val input = Frame();
    // The three members are a, a_pressed and a_released; nothing of the refused list got in.
    EXPECT_EQ(MemberCount(input), 3);
    EXPECT_EQ(RealMember(input, "a"), 1.0);
}

TEST_F(RollbackInput, MockAndPlayerReports)
{
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(2);
    Rollback_DefineMockInput(1, NewStruct().v.obj);
    // The string is reported, yet its text is still converted and pushed as keycode 87, as the
    // console check at the end shows.
    Rollback_DefineMockInput(1, StructOf({{"w", Str("87")}}).v.obj);
    // An id out of range is reported; where the report returns, the read
    // gives the empty struct.
    Val input;
    // With two players the valid ids are 0 and 1, so 2 is the first one past the end and -1 the
    // first one before the start.
    Rollback_GetInputStruct(&input.v, 2, false);
    EXPECT_EQ(MemberCount(input), 0);
    Rollback_GetInputStruct(&input.v, -1, false);
    EXPECT_EQ(MemberCount(input), 0);
    EXPECT_EQ(g_Errors,
              (std::vector<std::string>{"Empty mock input definition for player_id 1.",
                                        "Mock definition contains non-real value.",
                                        "Input player_id 2 is out of range.", "Input player_id -1 is out of range."}));
    EXPECT_EQ(errorConsole.Text(), "");
    EXPECT_NE(console.Text().find("Pushing 'w' with keycode '87' to mock input definition for player_id 1.\n"),
              std::string::npos);
}

// The previous frame's blocks of an ended game do not reach the next one.
TEST_F(RollbackInput, AResetForgetsThePreviousBlocks)
{
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(1);
    // The key stays held across the reset, since the reset does not touch g_IOFrame. In the second
    // game it must count as newly pressed; with the old block still there it would read as merely
    // held, and w_pressed would be 0.
    g_IOFrame.keyHeld[87] = 1;
    Frame();
    Rollback_ResetInputs();
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(1);
    EXPECT_EQ(RealMember(Frame(), "w_pressed"), 1.0);
}

}  // namespace
