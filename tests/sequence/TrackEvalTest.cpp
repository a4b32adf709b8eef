// Evaluating track trees into nodes: the channels parameter tracks drive by
// name and kind, held tracks, disabled and top-level parameter tracks,
// colours and masks combined with the parent's, local and world matrices,
// and nodes that keep their values while nothing changes.
#include <cmath>

#include "Files/Sequence/TrackTag.h"
#include "tests/sequence/TrackEvalTestSupport.h"

namespace {

using namespace trackeval;

// Builds small track trees, evaluates them at a given head and checks the nodes that come out.
// Tracks hands the tree to the fixture's instance and Evaluate returns the first top-level node,
// with the others reached through firstChild and nextSibling. Parameter tracks get no node of
// their own; they write into the params of the track they sit under, and some of those values then
// combine with the parent node's. Nodes live on from one Evaluate to the next, and several tests
// depend on that by writing into them or by comparing results across heads.
TEST_F(TrackEval, ParameterTracksDriveTheChannelTheirNameSelectsWhenTheirKindFits)
{
    Tracks(
        {Graphic({Real("POSITION", {3, 4}), Colour("gain", 0xFF000000u), Real("Rotation", {30}), Real("scale", {2, 3}),
                  Real("image_angle", {45}), Real("unknown", {9}), Named<CSequenceBoolTrack>("origin")})});
    const TrackEvalParams& p = Evaluate(10)->params;
    EXPECT_EQ(p.posx, 3);
    EXPECT_EQ(p.posy, 4);
    EXPECT_EQ(p.scalex, 2);
    EXPECT_EQ(p.scaley, 3);
    EXPECT_EQ(p.rotation, 45) << "image_angle is the rotation channel too, and comes later";
    EXPECT_EQ(p.gain, 1) << "a colour track drives no gain";
    EXPECT_EQ(p.xorigin, 0) << "a bool track drives nothing";
    // Gain and origin are missing: a track whose kind does not fit leaves the default value and
    // sets no bit.
    EXPECT_EQ(p.drivenMask, TRACK_CHANNEL_BIT_POSITION | TRACK_CHANNEL_BIT_SCALE | TRACK_CHANNEL_BIT_ROTATION);
    EXPECT_EQ(p.lastHead, 10);
}

TEST_F(TrackEval, OfTwoUnheldTracksTheLaterWinsAndDisabledOnesAreIgnored)
{
    CSequenceRealTrack* disabled = Real("position", {7, 7});
    // Placed last, where it would win if the tag were not honoured.
    disabled->AddTag(new TagDisable());
    Tracks({Graphic({Real("position", {1, 1}), Real("position", {2, 5}), disabled})});
    EXPECT_FLOAT_EQ(Evaluate(0)->params.posx, 2);
    EXPECT_FLOAT_EQ(Evaluate(1)->params.posy, 5);
}

TEST_F(TrackEval, AHeldTrackKeepsItsFirstValueUntilTheParentDrivesItsChannelUnheld)
{
    // Runs from 0 at frame 0 to 60 at frame 60, so the x value equals the head at which it was
    // read.
    CSequenceRealTrack* held = Real("position", {0, 0}, {60, 0});
    held->hold = true;
    CSequenceGraphicTrack* parent = Graphic({Graphic({held})});
    Tracks({parent});
    EXPECT_EQ(Evaluate(10)->firstChild->params.posx, 10);
    EXPECT_EQ(Evaluate(20)->firstChild->params.posx, 10) << "held while the head moves";
    EXPECT_EQ(instance->evalRoot->firstChild->params.heldMask, TRACK_CHANNEL_BIT_POSITION);

    // This track is not held, so it drives position on the parent at every evaluation, and that
    // releases the child's held value.
    parent->AddChildAtFront(Real("position", {100, 100}));
    TrackEvalNode* root = Evaluate(30);
    EXPECT_EQ(root->params.posx, 100);
    EXPECT_EQ(root->firstChild->params.posx, 30) << "evaluated again under an unheld parent";
}

TEST_F(TrackEval, OnlyEnabledNonParameterTracksGetNodes)
{
    CSequenceGraphicTrack* disabled = Graphic({Real("position", {1, 1})});
    disabled->AddTag(new TagDisable());
    CSequenceGraphicTrack* shown = Graphic({Real("position", {2, 2})});
    // Three top-level tracks but one node: the position track has nothing to drive at the top, and
    // the disabled track is passed over.
    Tracks({Real("position", {9, 9}), disabled, shown});
    TrackEvalNode* root = Evaluate(0);
    EXPECT_EQ(root->track, shown);
    EXPECT_EQ(root->params.posx, 2);
    EXPECT_EQ(root->nextSibling, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->objectKind, OBJECT_KIND_TRACK_EVAL_NODE);
}

TEST_F(TrackEval, ChildrenCombineColoursWithTheParentsOrCopyThem)
{
    // (0.5, 0.5, 0.5, 1) over the child's own red.
    Tracks({Graphic({Colour("blend_multiply", 0xFF808080u), Graphic({Colour("image_blend", 0xFF0000FFu)}),
                     Graphic({Real("gain", {0.5f})})})});
    TrackEvalNode* root = Evaluate(0);
    const TrackEvalParams& own = root->firstChild->params;
    // This child has only a gain track, so its colour is the parent's unchanged.
    const TrackEvalParams& copied = root->firstChild->nextSibling->params;
    const float half = 128.0f / 255.0f;
    // The child's red is 1, green and blue are 0, each times the parent's 128/255; alpha is 1 x 1.
    const float expectedOwn[4] = {half, 0, 0, 1};
    const float expectedCopied[4] = {half, half, half, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(own.colourMultiply[i], expectedOwn[i], 1.0f / 255) << i;
        EXPECT_NEAR(copied.colourMultiply[i], expectedCopied[i], 1.0f / 255) << i;
    }
    EXPECT_EQ(copied.gain, 0.5f);
    // The colour bit is set although the child has no colour track: a value taken from a driven
    // parent counts as driven.
    EXPECT_EQ(copied.drivenMask, TRACK_CHANNEL_BIT_GAIN | TRACK_CHANNEL_BIT_BLEND_MULTIPLY);
    EXPECT_EQ(root->firstChild->parent, root);
}

// A held track drives its channel only at its first evaluation; the parent's
// value still multiplies or adds to the child's own on every later frame.
TEST_F(TrackEval, AParentsHeldValueKeepsCombiningWithTheChildsOwnOnLaterFrames)
{
    CSequenceRealTrack* heldGain = Real("gain", {0.5f});
    heldGain->hold = true;
    CSequenceColorTrack* heldAdd = Colour("blend_add", 0x00000040u);
    heldAdd->hold = true;
    Tracks({Graphic({heldGain, Graphic({Real("gain", {1.0f})})}),
            Graphic({heldAdd, Graphic({Colour("blend_add", 0x00000020u)})})});
    // Only head 0 evaluates the held tracks; heads 1 and 2 show that combining does not depend on
    // the parent's driven bit.
    for (float head : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(head);
        TrackEvalNode* root = Evaluate(head);
        EXPECT_EQ(root->params.gain, 0.5f) << "the parent keeps its held gain";
        EXPECT_EQ(root->firstChild->params.gain, 0.5f) << "the child's full gain times the parent's half";
        // Red is the low byte: 0x40 + 0x20 = 64 + 32 = 96.
        EXPECT_NEAR(root->nextSibling->firstChild->params.colourAdd[0], 96.0f / 255, 1e-6f);
    }
    EXPECT_EQ(instance->evalRoot->params.drivenMask, 0u) << "held, so no longer driven";
}

// The transform p x M of the point (x, y).
std::pair<float, float> Place(const Matrix& m, float x, float y)
{
    const Vector3 p = Matrix_TransformPoint(m, {x, y, 0});
    return {p.x, p.y};
}

void ExpectPlaced(const Matrix& m, float x, float y, std::pair<float, float> expected)
{
    const auto [px, py] = Place(m, x, y);
    EXPECT_NEAR(px, expected.first, 1e-4f);
    EXPECT_NEAR(py, expected.second, 1e-4f);
}

TEST_F(TrackEval, LocalAndWorldTransformsPlaceChildrenAtTheParentsPivot)
{
    // The parent at (10, 20), turned 90 degrees about its pivot (2, 0); the
    // child 5 along its parent's x.
    CSequenceGraphicTrack* parent = Graphic({Real("position", {10, 20}), Real("rotation", {90}), Real("origin", {2, 0}),
                                             Graphic({Real("position", {5, 0})})});
    Tracks({parent});
    TrackEvalNode* root = Evaluate(0);
    const Matrix& local = root->params.matrix;
    // The pivot itself, not the track's (0, 0), lands on the position.
    ExpectPlaced(local, 2, 0, {10, 20});
    const Matrix rotated = local;
    Matrix expected;
    Matrix_BuildRotationZ(&expected, 90);
    // Where a unit step along x ends up after the turn. Taking it from the matrix builder keeps
    // the expected values free of an assumed turning direction.
    const auto [ex, ey] = Place(expected, 1, 0);
    // (3, 0) is one unit from the pivot at (2, 0), so it lands one turned unit away from (10, 20).
    ExpectPlaced(rotated, 3, 0, {10 + ex, 20 + ey});

    Matrix world;
    // Child first, then parent, because points are multiplied from the left as p x M.
    Matrix_Multiply(&world, root->firstChild->params.matrix, local);
    // Relative to the parent's pivot.
    ExpectPlaced(root->firstChild->params.matrix, 0, 0, {7, 0});
    // The child is 5 units from the pivot, so it lies five turned units from (10, 20).
    ExpectPlaced(world, 0, 0, {10 + 5 * ex, 20 + 5 * ey});

    parent->traits = 1;
    // The head stays at 0, and a node whose head has not moved keeps its values; a different
    // lastHead makes the child's matrix be worked out again.
    root->firstChild->params.lastHead = -1;
    Evaluate(0);
    // Relative to the parent's (0, 0).
    ExpectPlaced(root->firstChild->params.matrix, 0, 0, {5, 0});
}

TEST_F(TrackEval, NodesKeepWrittenValuesUntilTheirNextEvaluationAndSurplusNodesStay)
{
    CSequenceGraphicTrack* second = Graphic({Real("gain", {0.25f})});
    Tracks({Graphic({Real("position", {0, 0}, {60, 0}), Graphic({Real("position", {1, 1})})}), second});
    TrackEvalNode* root = Evaluate(10);
    // Values no track would give, so an evaluation that overwrites them shows.
    root->params.posx = 99;
    root->firstChild->params.posx = 98;
    Evaluate(10);
    EXPECT_EQ(root->params.posx, 99) << "the head did not move";
    EXPECT_EQ(root->firstChild->params.posx, 98) << "nor did its parent change";
    Evaluate(11);
    // The same node pointers now hold fresh values, 11 from the ramp and 1 from the child's
    // constant, so nodes are reused rather than replaced.
    EXPECT_EQ(root->params.posx, 11);
    EXPECT_EQ(root->firstChild->params.posx, 1);

    TrackEvalNode* surplus = root->nextSibling;
    ASSERT_NE(surplus, nullptr);
    // Leaves one track for two nodes.
    second->TakeOutOfList();
    Evaluate(12);
    EXPECT_EQ(root->nextSibling, surplus);
    EXPECT_EQ(surplus->track, second);
    EXPECT_EQ(surplus->params.gain, 0.25f);
    // Still 11 after evaluating at 12: the spare node stays linked but is no longer updated.
    EXPECT_EQ(surplus->params.lastHead, 11);
}

TEST_F(TrackEval, NamesSelectChannelsWithoutRegardToCase)
{
    // 0 means that no channel was selected; "positions" shows that the whole name has to match,
    // not just its start.
    const std::pair<const char*, int32_t> names[] = {
        {"Position", 14}, {"IMAGE_BLEND", 10}, {"frame_size", 20}, {"paragraphSpacing", 23},
        {"mask", 12},     {"origin", 16},      {"positions", 0},   {"", 0},
    };
    for (const auto& [name, channel] : names)
        EXPECT_EQ(Named<CSequenceRealTrack>(name)->subType, channel) << name;
    auto* nameless = new CSequenceRealTrack();
    // Preset to a real channel, so the 0 below shows that a track without a name is cleared and
    // does not keep its old channel.
    nameless->subType = 14;
    nameless->SetSubTypeFromName();
    EXPECT_EQ(nameless->subType, 0);
}

}  // namespace
