// Sequence elements drawn by the layer walk: the element and sequence
// transforms, the track tags, the graphic tracks' frames and colours, the
// instance tracks' instances and nested sequences.
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Draw.h"
#include "Files/Sequence/Sequence_Update.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "tests/support/DrawTestSupport.h"

namespace seqdraw {

using namespace drawtest;

constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kGreen = Rgba(0, 255, 0);
constexpr uint32_t kBlue = Rgba(0, 0, 255);
constexpr uint32_t kWhite = Rgba(255, 255, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

// A 4x4 frame: a one-pixel red border round a green centre.
std::vector<uint32_t> FramedImage()
{
    std::vector<uint32_t> pixels(16, kRed);
    for (int32_t i : {5, 6, 9, 10})
        pixels[size_t(i)] = kGreen;
    return pixels;
}

// Sprite 0: four 4x4 frames, red, green, blue, white; sprite 1 the same
// frames at -1 frames a second; sprite 2 an 8x8 blue square; sprite 3 the
// framed image, sliced one pixel in from each edge.
const std::vector<SolidSprite> kSprites = {
    {{kRed, kGreen, kBlue, kWhite}, 4, 0, 0, 1.0f},
    {{kRed, kGreen, kBlue, kWhite}, 4, 0, 0, -1.0f},
    {{kBlue}, 8},
    {{}, 4, 0, 0, 0.0f, {FramedImage()}, std::array<int32_t, 10>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
};

// The white frame of sprite 0 ("frame3") as the glyph of 'A', advancing 5.
lxdata::FontDesc BlockFont(const char* name)
{
    lxdata::FontDesc font;
    font.name = name;
    font.entry = "frame3";
    font.glyphs = {lxdata::FontGlyphDesc{' ', 0, 0, 0, 0, 2, 0, {}}, lxdata::FontGlyphDesc{'A', 0, 0, 4, 4, 5, 0, {}}};
    return font;
}

lxdata::SequenceKeyframeDesc GraphicKey(float frame, float length, int32_t sprite, bool stretch = false)
{
    return {frame, length, stretch, false, {{0, {sprite}, std::nullopt}}};
}

lxdata::SequenceTrackDesc GraphicTrack(std::vector<lxdata::SequenceKeyframeDesc> keys,
                                       std::vector<lxdata::SequenceTrackDesc> children = {})
{
    lxdata::SequenceTrackDesc track;
    track.keyframes = std::move(keys);
    track.children = std::move(children);
    return track;
}

lxdata::SequenceTrackDesc Tagged(lxdata::SequenceTrackDesc track, int32_t tag)
{
    track.tags = {{tag, 0}};
    return track;
}

lxdata::SequenceDesc SequenceWith(std::vector<lxdata::SequenceTrackDesc> tracks, int32_t xorigin = 0,
                                  int32_t yorigin = 0)
{
    lxdata::SequenceDesc sequence;
    sequence.length = 20.0f;
    sequence.playbackSpeed = 1.0f;
    sequence.playbackSpeedType = 1;
    sequence.xorigin = xorigin;
    sequence.yorigin = yorigin;
    sequence.tracks = std::move(tracks);
    return sequence;
}

lxdata::LayerSequenceDesc ElementAt(int32_t x, int32_t y)
{
    lxdata::LayerSequenceDesc element;
    element.x = x;
    element.y = y;
    return element;
}

class SequenceDraws : public DrawStageTest {
protected:
    // Starts a 16x16 black room playing the sequence in the element,
    // evaluates it once and draws it with the head at head.
    Pixels Draw(const lxdata::SequenceDesc& sequence, const lxdata::LayerSequenceDesc& element, float head,
                std::vector<std::optional<lxdata::ObjectDesc>> objects = {ObjectNamed("none")},
                void (*afterUpdate)(CSequenceInstance*) = nullptr)
    {
        return DrawFirst({sequence}, element, head, std::move(objects), afterUpdate);
    }
    // The same with more sequences; the element plays the first.
    Pixels DrawFirst(std::vector<std::optional<lxdata::SequenceDesc>> sequences,
                     const lxdata::LayerSequenceDesc& element, float head,
                     std::vector<std::optional<lxdata::ObjectDesc>> objects = {ObjectNamed("none")},
                     void (*afterUpdate)(CSequenceInstance*) = nullptr)
    {
        startSequences = std::move(sequences);
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = 16;
        room.height = 16;
        room.colour = 0;
        lxdata::LayerDesc assets;
        assets.name = "Assets";
        assets.id = 1;
        assets.type = 3;
        assets.sequences = {element};
        room.layers = {assets};
        StartGame(HeaderOfSize(16, 16), std::move(objects), {room}, kSprites);
        Sequence_UpdateAll(&g_SequenceManager, Room_Current);
        auto* drawn = static_cast<CLayerSequenceElement*>(
            Layer_FindElement(Room_Current, Room_Current->sequenceElementIds.ids[0], nullptr));
        CSequenceInstance* instance = SequenceManager_GetInstance(drawn->instanceId);
        if (afterUpdate)
            afterUpdate(instance);
        instance->headPosition = head;
        instance->lastHeadPosition = head;
        DrawRoom();
        return ApplicationSurface();
    }
    // The element drawn once more as the layer walk draws it, outside the draw stage.
    void DrawElementAgain()
    {
        CLayer* layer = nullptr;
        auto* element = static_cast<CLayerSequenceElement*>(
            Layer_FindElement(Room_Current, Room_Current->sequenceElementIds.ids[0], &layer));
        DrawSequenceElement(GR_Area{0.0f, 0.0f, 16.0f, 16.0f}, layer, element);
    }
};

#define OPEN_DEVICE_OR_SKIP()                                                                                          \
    if (!OpenDevice(16, 16))                                                                                           \
    GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)"

struct GraphicCase {
    const char* name;
    std::vector<lxdata::SequenceKeyframeDesc> keys;
    float head;
    uint32_t blend;
    std::vector<Expected::Box> boxes;
};

class GraphicTrackDraws : public SequenceDraws, public ::testing::WithParamInterface<GraphicCase> { };

TEST_P(GraphicTrackDraws, ShowTheFrameAndColourOfTheKeyUnderTheHead)
{
    const GraphicCase& c = GetParam();
    OPEN_DEVICE_OR_SKIP();
    lxdata::LayerSequenceDesc element = ElementAt(4, 4);
    element.colour = c.blend;
    const Pixels pixels = Draw(SequenceWith({GraphicTrack(c.keys)}), element, c.head);
    EXPECT_EQ(Differences(pixels, {kBlack, c.boxes}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GraphicTrackDraws,
    ::testing::Values(
        GraphicCase{"FrameNineOfFourWrapsToOne", {GraphicKey(0, 20, 0)}, 9.0f, 0xFFFFFFFF, {{4, 4, 7, 7, kGreen}}},
        GraphicCase{"ABackwardSpriteAtMinusOneShowsItsLastFrame",
                    {GraphicKey(0, 20, 1)},
                    1.0f,
                    0xFFFFFFFF,
                    {{4, 4, 7, 7, kWhite}}},
        GraphicCase{
            "NothingBetweenKeysThatDoNotTouch", {GraphicKey(0, 2, 0), GraphicKey(10, 2, 0)}, 5.0f, 0xFFFFFFFF, {}},
        GraphicCase{"AStretchedKeyLastsToTheNext",
                    {GraphicKey(0, 1, 0, true), GraphicKey(10, 2, 1)},
                    9.0f,
                    0xFFFFFFFF,
                    {{4, 4, 7, 7, kGreen}}},
        GraphicCase{
            "TheElementBlendTints", {GraphicKey(0, 20, 0)}, 3.0f, 0xFF00FFFF, {{4, 4, 7, 7, Rgba(255, 255, 0)}}}),
    [](const ::testing::TestParamInfo<GraphicCase>& param) { return std::string(param.param.name); });

TEST_F(SequenceDraws, TheElementTransformAndSequenceOriginPlaceTheTracks)
{
    OPEN_DEVICE_OR_SKIP();
    lxdata::LayerSequenceDesc element = ElementAt(8, 8);
    element.angle = 180.0f;
    // x -> (8, 8) - (x - (2, 2)): the sprite's 0..4 lands on 10..6.
    const Pixels pixels = Draw(SequenceWith({GraphicTrack({GraphicKey(0, 20, 0)})}, 2, 2), element, 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{6, 6, 9, 9, kRed}}}), "");
}

// The node scales x by 2, then turns a quarter: (x, y) -> (-y, 2x). The
// 4x4 sprite covers (-4..0, 0..8) about the element at (8, 4).
TEST_F(SequenceDraws, ARotatedScaledNodePlacesItsSpriteThroughItsMatrix)
{
    OPEN_DEVICE_OR_SKIP();
    auto turn = [](CSequenceInstance* instance) {
        Matrix& m = instance->evalRoot->params.matrix;
        m.m[0][0] = 0.0f;
        m.m[0][1] = 2.0f;
        m.m[1][0] = -1.0f;
        m.m[1][1] = 0.0f;
    };
    const Pixels pixels = Draw(SequenceWith({GraphicTrack({GraphicKey(0, 20, 0)})}), ElementAt(8, 4), 0.0f,
                               {ObjectNamed("none")}, +turn);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 7, 11, kRed}}}), "");
}

// A node that moves depth too draws through the world matrix, with the
// element's turn and the origin under it: the same place as without depth.
TEST_F(SequenceDraws, ANodeBeyondThePlaneDrawsWhereThePlaneWould)
{
    OPEN_DEVICE_OR_SKIP();
    lxdata::LayerSequenceDesc element = ElementAt(8, 8);
    element.angle = 180.0f;
    auto lift = [](CSequenceInstance* instance) { instance->evalRoot->params.matrix.m[3][2] = 10.0f; };
    const Pixels pixels = Draw(SequenceWith({GraphicTrack({GraphicKey(0, 20, 0)})}, 2, 2), element, 0.0f,
                               {ObjectNamed("none")}, +lift);
    EXPECT_EQ(Differences(pixels, {kBlack, {{6, 6, 9, 9, kRed}}}), "");
}

// A tagged track with a child, then a plain one (the file lists tracks last
// first): the plain one is drawn only when the walk passes the tagged
// track's node exactly when it has one.
class TaggedTrackDraws : public SequenceDraws, public ::testing::WithParamInterface<int32_t> { };

TEST_P(TaggedTrackDraws, AreNotDrawnAndKeepTheNodesInStep)
{
    OPEN_DEVICE_OR_SKIP();
    const lxdata::SequenceTrackDesc tagged = Tagged(
        GraphicTrack({GraphicKey(0, 20, 0)}, {GraphicTrack({GraphicKey(0, 20, 0)})}), GetParam());
    const lxdata::SequenceTrackDesc shown = GraphicTrack({GraphicKey(0, 20, 0)});
    const Pixels pixels = Draw(SequenceWith({shown, tagged}), ElementAt(8, 8), 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{8, 8, 11, 11, kRed}}}), "");
}

INSTANTIATE_TEST_SUITE_P(Tags, TaggedTrackDraws, ::testing::Values(1, 2),
                         [](const auto& param) { return std::string(param.param == 1 ? "Invisible" : "Disabled"); });

struct InstanceCase {
    const char* name;
    int32_t object;
    void (*change)(CInstance*);
    std::vector<Expected::Box> boxes;
};

void Hide(CInstance* instance)
{
    instance->instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
}

void Destroy(CInstance* instance)
{
    Command_DestroyInstance(instance);
}

class InstanceTrackDraws : public SequenceDraws, public ::testing::WithParamInterface<InstanceCase> { };

// The instances a sequence makes stand on its layer, which leaves them to
// the track. Nothing drives their position, so they stay at (0, 0) in room
// space whatever the element's transform.
TEST_P(InstanceTrackDraws, DrawTheLiveVisibleInstancesOfTheKeyUnderTheHead)
{
    const InstanceCase& c = GetParam();
    OPEN_DEVICE_OR_SKIP();
    lxdata::ObjectDesc drawing = ObjectNamed("drawing", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                                 FillRect(self->x, self->y, self->x + 1, self->y + 1, 0xFF0000);
                                             })});
    lxdata::ObjectDesc plain = ObjectNamed("plain");
    plain.sprite = 0;
    lxdata::SequenceTrackDesc track;
    track.typeName = "LXInstanceTrack";
    track.keyframes = {{0.0f, 20.0f, false, false, {{0, {c.object}, std::nullopt}}}};
    static void (*change)(CInstance*) = nullptr;
    change = c.change;
    auto changeAll = [](CSequenceInstance* instance) {
        for (const auto& entry : instance->instanceTracks)
            change(Instance_FindById(entry.value.instanceId));
    };
    const Pixels pixels = Draw(SequenceWith({track}), ElementAt(4, 4), 2.0f, {ObjectNamed("none"), drawing, plain},
                               c.change ? +changeAll : nullptr);
    EXPECT_EQ(Differences(pixels, {kBlack, c.boxes}), "");
}

INSTANTIATE_TEST_SUITE_P(Objects, InstanceTrackDraws,
                         ::testing::Values(InstanceCase{"ByTheirDrawEvent", 1, nullptr, {{0, 0, 1, 1, kBlue}}},
                                           InstanceCase{"ByTheirSprite", 2, nullptr, {{0, 0, 3, 3, kRed}}},
                                           InstanceCase{"NotWhenInvisible", 2, Hide, {}},
                                           InstanceCase{"NotWhenDestroyed", 1, Destroy, {}}),
                         [](const ::testing::TestParamInfo<InstanceCase>& param) {
                             return std::string(param.param.name);
                         });

lxdata::SequenceTrackDesc NestingTrack(float frame, float length, int32_t sequence)
{
    lxdata::SequenceTrackDesc track;
    track.typeName = "LXSequenceTrack";
    track.keyframes = {{frame, length, false, false, {{0, {sequence}, std::nullopt}}}};
    return track;
}

struct NestedCase {
    const char* name;
    float head;
    std::vector<Expected::Box> boxes;
};

class NestedSequenceDraws : public SequenceDraws, public ::testing::WithParamInterface<NestedCase> { };

// Sequence 1 runs twice as fast as sequence 0, which holds it over frames
// 5 to 9; its sprite shows over its own first three frames.
TEST_P(NestedSequenceDraws, PlayInTheirOwnTimeInsideTheKey)
{
    const NestedCase& c = GetParam();
    OPEN_DEVICE_OR_SKIP();
    lxdata::SequenceDesc nested = SequenceWith({GraphicTrack({GraphicKey(0, 3, 0)})});
    nested.playbackSpeed = 2.0f;
    // The update moves the head one frame to the drawn head, evaluating the nested tracks there.
    lxdata::LayerSequenceDesc element = ElementAt(4, 4);
    element.headPosition = c.head - 1.0f;
    const Pixels pixels = DrawFirst({SequenceWith({NestingTrack(5, 5, 1)}), nested}, element, c.head);
    EXPECT_EQ(Differences(pixels, {kBlack, c.boxes}), "");
}

INSTANTIATE_TEST_SUITE_P(Heads, NestedSequenceDraws,
                         ::testing::Values(NestedCase{"InsideItsKey", 6.0f, {{4, 4, 7, 7, kGreen}}},
                                           NestedCase{"PastItsSpriteAtTwiceTheRate", 7.0f, {}},
                                           NestedCase{"BeforeItsKey", 3.0f, {}}),
                         [](const ::testing::TestParamInfo<NestedCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SequenceDraws, ASequenceHoldingItselfDrawsOnce)
{
    OPEN_DEVICE_OR_SKIP();
    const Pixels pixels = Draw(SequenceWith({NestingTrack(0, 20, 0), GraphicTrack({GraphicKey(0, 20, 0)})}),
                               ElementAt(4, 4), 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 7, 7, kRed}}}), "");
}

// The node colour vectors summed (0.75, 0.5, 1), times the element's
// yellow blend, on the white frame.
TEST_F(SequenceDraws, NodeColourVectorsAndTheElementBlendTintTogether)
{
    OPEN_DEVICE_OR_SKIP();
    lxdata::LayerSequenceDesc element = ElementAt(4, 4);
    element.colour = 0xFF00FFFF;
    auto tint = [](CSequenceInstance* instance) {
        TrackEvalParams& p = instance->evalRoot->params;
        p.colourMultiply[0] = 0.5f;
        p.colourMultiply[1] = 0.5f;
        p.colourAdd[0] = 0.25f;
    };
    const Pixels pixels = Draw(SequenceWith({GraphicTrack({GraphicKey(0, 20, 0)})}), element, 3.0f,
                               {ObjectNamed("none")}, +tint);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 7, 7, Rgba(191, 127, 0)}}}), "");
}

// Scaled twice by its node, the framed sprite keeps a one-pixel border.
TEST_F(SequenceDraws, ANineSliceSpriteUnderAScaledNodeKeepsItsBorders)
{
    OPEN_DEVICE_OR_SKIP();
    auto scale = [](CSequenceInstance* instance) {
        Matrix& m = instance->evalRoot->params.matrix;
        m.m[0][0] = 2.0f;
        m.m[1][1] = 2.0f;
    };
    const Pixels pixels = Draw(SequenceWith({GraphicTrack({GraphicKey(0, 20, 3)})}), ElementAt(4, 4), 0.0f,
                               {ObjectNamed("none")}, +scale);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 11, 11, kRed}, {5, 5, 10, 10, kGreen}}}), "");
}

lxdata::SequenceTrackDesc TextTrack(const char* text, bool wrap, int32_t font = 0)
{
    lxdata::SequenceTrackDesc track;
    track.typeName = "LXTextTrack";
    track.keyframes = {
        {0.0f, 20.0f, false, false, {{0, {lxdata::SequenceWord::Text(text), wrap ? 1 : 0, 0, font}, std::nullopt}}}};
    return track;
}

// A 6x4 frame on the first node, as a frame-size track sets it.
void FrameSixByFour(CSequenceInstance* instance)
{
    TrackEvalParams& p = instance->evalRoot->params;
    p.typed.floats[0] = 6.0f;
    p.typed.floats[1] = 4.0f;
    p.drivenMask |= 1u << 20;
}

// Each 'A' is a 4x4 white block five pixels apart; its quad reaches 1.5
// pixels beyond it, and the line's top is 4 pixels down: "AA" at (4, 4)
// covers (2..13, 6..12).
class TextTrackDraws : public SequenceDraws {
protected:
    void SetUp() override
    {
        SequenceDraws::SetUp();
        startFonts = {BlockFont("block"), BlockFont("other")};
    }
};

TEST_F(TextTrackDraws, DrawTheTextInTheNodeColour)
{
    OPEN_DEVICE_OR_SKIP();
    lxdata::LayerSequenceDesc element = ElementAt(4, 4);
    element.colour = 0xFF00FF00;
    const Pixels pixels = Draw(SequenceWith({TextTrack("AA", false)}), element, 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{2, 6, 13, 12, kGreen}}}), "");
}

// "AA AA" wraps into two lines, the second 4 pixels down; the 6x4 frame
// (4..10, 4..8, corners included) keeps what lies inside it.
TEST_F(TextTrackDraws, ClipWrappedTextToItsFrame)
{
    OPEN_DEVICE_OR_SKIP();
    const Pixels pixels = Draw(SequenceWith({TextTrack("AA AA", true)}), ElementAt(4, 4), 0.0f, {ObjectNamed("none")},
                               FrameSixByFour);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 6, 10, 8, kWhite}}}), "");
}

TEST_F(TextTrackDraws, DrawUnwrappedTextBeyondItsFrame)
{
    OPEN_DEVICE_OR_SKIP();
    const Pixels pixels = Draw(SequenceWith({TextTrack("AA AA", false)}), ElementAt(2, 4), 0.0f, {ObjectNamed("none")},
                               FrameSixByFour);
    EXPECT_EQ(Differences(pixels, {kBlack, {{0, 6, 15, 12, kWhite}}}), "");
}

TEST_F(TextTrackDraws, PutTheFontColourAlphaAndStencilStatesBack)
{
    OPEN_DEVICE_OR_SKIP();
    Draw(SequenceWith({TextTrack("AA AA", true)}), ElementAt(4, 4), 0.0f, {ObjectNamed("none")}, FrameSixByFour);
    GR_Text_SetFont(1);
    GR_Draw_SetColour(0x123456);
    GR_Draw_SetAlpha(0.25f);
    // An unset stencil reference is left as the clip set it.
    g_RenderStateManager.SetRenderState(RS_STENCILREF, MASK_STATE_SKIP);
    const MaskStateSet before = Graphics_ReadMaskStates();
    const uint32_t colour = GR_Draw_GetColour();
    const float alpha = GR_Draw_GetAlpha();
    DrawElementAgain();
    EXPECT_EQ(GR_Text_GetFont(), 1);
    EXPECT_EQ(GR_Draw_GetColour(), colour);
    EXPECT_EQ(GR_Draw_GetAlpha(), alpha);
    const MaskStateSet after = Graphics_ReadMaskStates();
    EXPECT_EQ(after.values[MASK_STENCIL_REF], 1u);
    for (int32_t i = MASK_STENCIL_ENABLE; i <= MASK_ALPHA_FUNC; ++i)
        EXPECT_EQ(after.values[i], before.values[i]) << "field " << i;
}

lxdata::SequenceTrackDesc ClipMask(lxdata::SequenceTrackDesc mask, lxdata::SequenceTrackDesc subject)
{
    lxdata::SequenceTrackDesc maskTrack;
    maskTrack.typeName = "LXClipMask_Mask";
    maskTrack.children = {std::move(mask)};
    lxdata::SequenceTrackDesc subjectTrack;
    subjectTrack.typeName = "LXClipMask_Subject";
    subjectTrack.children = {std::move(subject)};
    lxdata::SequenceTrackDesc clip;
    clip.typeName = "LXClipMaskTrack";
    clip.children = {maskTrack, subjectTrack};
    return clip;
}

// The 8x8 blue square at the element, (4..11, 4..11).
lxdata::SequenceTrackDesc BlueSquare()
{
    return GraphicTrack({GraphicKey(0, 20, 2)});
}

// The 4x4 red square at the element, (4..7, 4..7).
lxdata::SequenceTrackDesc RedSquare()
{
    return GraphicTrack({GraphicKey(0, 20, 0)});
}

TEST_F(SequenceDraws, AClipMaskShowsTheSubjectOnlyInsideTheMask)
{
    OPEN_DEVICE_OR_SKIP();
    const Pixels pixels = Draw(SequenceWith({ClipMask(RedSquare(), BlueSquare())}), ElementAt(4, 4), 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 7, 7, kBlue}}}), "");
}

// A clip mask in the subject of another shows where both masks are; the
// render state is pushed once, and every state comes back.
TEST_F(SequenceDraws, NestedClipMasksShowTheSubjectWhereBothMasksAre)
{
    OPEN_DEVICE_OR_SKIP();
    const lxdata::SequenceTrackDesc inner = ClipMask(RedSquare(), BlueSquare());
    const Pixels pixels = Draw(SequenceWith({ClipMask(BlueSquare(), inner)}), ElementAt(4, 4), 0.0f);
    EXPECT_EQ(Differences(pixels, {kBlack, {{4, 4, 7, 7, kBlue}}}), "");

    RenderStateManager& states = g_RenderStateManager;
    const RenderStateSet current = states.current;
    const int32_t depth = states.depth;
    // A second push would write the slot above the first.
    RenderStateSet& above = states.stack[depth + 1];
    above.render[RS_STENCILREF] = 0x5EED;
    DrawElementAgain();
    EXPECT_EQ(above.render[RS_STENCILREF], 0x5EEDu);
    EXPECT_EQ(states.depth, depth);
    for (int32_t i = 0; i < RS_RENDER_STATE_COUNT; ++i)
        EXPECT_EQ(states.current.render[i], current.render[i]) << "render state " << i;
}

#undef OPEN_DEVICE_OR_SKIP

}  // namespace seqdraw
