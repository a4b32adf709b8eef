// Evaluation nodes as script structs: placement writes rebuild the matrix,
// override flags and driven bits, the matrix and colour arrays, members of
// another track type's node, and read-only members.
#include <cstring>

#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

// Reads and writes evaluation node members by name, as scripts do, and compares the answers with
// the params behind them. The track given to a node by NodeOf decides which typed members it
// answers for. Writes show up in the params as the matrix, the override flags and the driven bits,
// which are separate records: a write may touch one and not the others. Messages gather in errors,
// so the tests check that it is empty before they provoke any.
class EvalNodeMembers : public SequenceTest {
protected:
    template <typename Track>
    TrackEvalNode* NodeOf()
    {
        auto* node = new TrackEvalNode();
        node->track = new Track();
        return node;
    }
};

std::vector<double> MatrixOf(const TrackEvalNode* node)
{
    // Reads the 4 by 4 matrix as one run of 16 floats, row by row: entry 3 is m[0][3] and entry 15
    // is m[3][3].
    const float* m = &node->params.matrix.m[0][0];
    return std::vector<double>(m, m + 16);
}

TEST_F(EvalNodeMembers, PlacementWritesRebuildTheMatrixAndSetTheirFlags)
{
    TrackEvalNode* node = NodeOf<CSequenceGraphicTrack>();
    WriteMember(node, "posx", ::Real(10));
    WriteMember(node, "rotation", ::Real(90));
    WriteMember(node, "xorigin", ::Real(2));
    Matrix expected;
    Matrix_Identity(&expected);
    // Members not written keep their defaults: y and the y origin 0, both scales 1.
    TrackEvalNode_BuildMatrix(&expected, 10, 0, 1, 1, 90, 2, 0);
    // A comparison of bytes, without tolerance, so the setters have to arrive at exactly the
    // floats the builder gives for the same placement.
    EXPECT_EQ(memcmp(&node->params.matrix, &expected, sizeof(Matrix)), 0);
    // Of the three writes only the origin raises an override flag; position and rotation show in
    // the matrix alone.
    EXPECT_EQ(node->params.overrideFlags, TRACK_OVERRIDE_XORIGIN);
    WriteMember(node, "imagespeed", ::Real(0.5));
    WriteMember(node, "imageindex", ::Real(3));
    WriteMember(node, "gain", ::Real(0.25));
    // The gain write adds no flag either, though its value is kept and read back below.
    EXPECT_EQ(node->params.overrideFlags,
              TRACK_OVERRIDE_XORIGIN | TRACK_OVERRIDE_IMAGE_SPEED | TRACK_OVERRIDE_IMAGE_INDEX);
    for (const auto& [member, value] :
         {std::pair{"posx", 10.0}, {"xorigin", 2.0}, {"imagespeed", 0.5}, {"gain", 0.25}, {"scaley", 1.0}})
        EXPECT_EQ(Number(ReadMember(node, member)), value) << member;
    // Placement writes leave the driven bits alone, unlike the write of a whole matrix in the next
    // test.
    EXPECT_EQ(node->params.drivenMask, 0u);
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(EvalNodeMembers, MatrixAndColoursAreArraysWithTheirOwnMessages)
{
    TrackEvalNode* node = NodeOf<CSequenceGraphicTrack>();
    std::vector<double> expected(16);
    for (int32_t i = 0; i < 16; ++i)
        expected[size_t(i)] = i;
    WriteMember(node, "matrix", NumberArray(expected));
    // With an index, only that entry changes; the other 15 keep what the array write gave them.
    WriteMember(node, "matrix", ::Real(-1), 15);
    expected[15] = -1;
    EXPECT_EQ(MatrixOf(node), expected);
    EXPECT_EQ(NumbersOf(ReadMember(node, "matrix")), expected);
    EXPECT_EQ(Number(ReadMember(node, "matrix", 3)), 3);
    EXPECT_EQ(node->params.drivenMask,
              TRACK_CHANNEL_BIT_POSITION | TRACK_CHANNEL_BIT_SCALE | TRACK_CHANNEL_BIT_ROTATION);

    // Both spellings reach the same four components: this writes one and the next line reads the
    // other.
    WriteMember(node, "colormultiply", ::Real(0.5), 0);
    EXPECT_EQ(NumbersOf(ReadMember(node, "colourmultiply")), (std::vector<double>{1, 0.5, 1, 1}));
    EXPECT_EQ(Number(ReadMember(node, "colormultiply", 0)), 0.5);
    EXPECT_FALSE(node->params.drivenMask & TRACK_CHANNEL_BIT_BLEND_MULTIPLY) << "an element write sets no bit";
    WriteMember(node, "coloradd", ArrayOf({::Real(1), ::Real(0.25), ::Real(0), ::Real(0.5)}));
    EXPECT_EQ(NumbersOf(ReadMember(node, "colouradd")), (std::vector<double>{1, 0.25, 0, 0.5}));
    // A single number is unpacked by bytes, FF giving 1 and 00 giving 0, so the outer two bytes
    // become the two leading ones. It goes in as a double because it exceeds the signed 32-bit
    // range.
    WriteMember(node, "colourmultiply", ::Real(double(0xFF0000FFu)));
    EXPECT_EQ(NumbersOf(ReadMember(node, "colormultiply")), (std::vector<double>{1, 1, 0, 0}));
    EXPECT_TRUE(node->params.drivenMask & TRACK_CHANNEL_BIT_BLEND_MULTIPLY);
    EXPECT_TRUE(node->params.drivenMask & TRACK_CHANNEL_BIT_BLEND_ADD);
    EXPECT_TRUE(errors->Messages().empty());

    // Kept to show that the refused writes below change no entry.
    const Matrix before = node->params.matrix;
    WriteMember(node, "matrix", NumberArray(std::vector<double>(15, 0.0)));
    WriteMember(node, "matrix", ::Real(0), 16);
    ReadMember(node, "matrix", -1);
    WriteMember(node, "colormultiply", ArrayOf({::Real(1)}));
    // The index is refused before the string is looked at, so only the index message appears.
    WriteMember(node, "coloradd", Str("red"), 4);
    ReadMember(node, "colouradd", 4);
    // One message per call, in call order. Writes begin with a capital and reads do not, so the
    // texts must match to the letter.
    EXPECT_EQ(errors->Messages(),
              (std::vector<std::string>{"Invalid array passed to matrix property",
                                        "Trying to access index 16 from an array with 16 elements",
                                        "trying to access index -1 from an array with 16 elements",
                                        "Invalid array passed to colorMultiply property",
                                        "Trying to access index 4 from an array with 4 elements",
                                        "trying to access index 4 from an array with 4 elements"}));
    EXPECT_EQ(memcmp(&node->params.matrix, &before, sizeof(Matrix)), 0);
}

TEST_F(EvalNodeMembers, TypedMembersAnswerOnlyForTheirTrackType)
{
    TrackEvalNode* graphic = NodeOf<CSequenceGraphicTrack>();
    // Set directly in the params, since scripts cannot write spriteIndex.
    graphic->params.typed.ints[0] = 7;
    TrackEvalNode* text = NodeOf<CSequenceTextTrack>();
    struct Case {
        TrackEvalNode* node;
        const char* member;
        double expected;
    };
    // A member of another track type reads as -1, or -4 for instanceID. The text node's
    // lineSpacing is its own and reads its initial 0.
    const Case cases[] = {
        {graphic, "spriteIndex", 7}, {graphic, "instanceID", -4}, {graphic, "emitterIndex", -1},
        {graphic, "sequenceID", -1}, {graphic, "sequence", -1},   {graphic, "lineSpacing", -1},
        {text, "spriteIndex", -1},   {text, "lineSpacing", 0},    {text, "instanceID", -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(ReadMember(c.node, c.member)), c.expected) << c.member;

    // Writing another type's member is dropped without a message, and no driven bit is set.
    WriteMember(graphic, "lineSpacing", ::Real(3));
    EXPECT_EQ(Number(ReadMember(graphic, "lineSpacing")), -1);
    EXPECT_EQ(graphic->params.drivenMask, 0u);
    WriteMember(text, "lineSpacing", ::Real(3));
    WriteMember(text, "frameSizeY", ::Real(40));
    EXPECT_EQ(Number(ReadMember(text, "lineSpacing")), 3);
    EXPECT_EQ(text->params.typed.floats[1], 40);
    // Each of the two writes marks its own bit, and nothing else is marked.
    EXPECT_EQ(text->params.drivenMask, (1u << 22) | (1u << 20));
    EXPECT_TRUE(errors->Messages().empty());

    // Even index 0 is refused on a plain number, so the 7 stored above is not returned. This comes
    // last because it leaves a message behind.
    EXPECT_EQ(Number(ReadMember(graphic, "spriteIndex", 0)), -1) << "an index gives the stand-in";
    EXPECT_EQ(errors->Last(), "trying to index a property which is not an array");
}

TEST_F(EvalNodeMembers, LinksAreReadOnly)
{
    TrackEvalNode* parent = NodeOf<CSequenceGroupTrack>();
    TrackEvalNode* child = NodeOf<CSequenceGraphicTrack>();
    // The link is made by hand in both directions, because parent and activeTracks are read from
    // different fields.
    parent->firstChild = child;
    child->parent = parent;
    EXPECT_EQ(ReadMember(child, "parent").v.obj, parent);
    EXPECT_EQ(Number(ReadMember(parent, "parent")), -1);
    EXPECT_EQ(ReadMember(child, "track").v.obj, child->track);
    EXPECT_EQ(ObjectsOf(ReadMember(parent, "activeTracks")), (std::vector<VXObjectBase*>{child}));
    EXPECT_TRUE(errors->Messages().empty());
    // Read-only members complain whatever the track type: spriteIndex is refused here on a group's
    // node, whereas a writable member of another type is ignored silently.
    for (const char* member : {"track", "parent", "activeTracks", "spriteIndex", "instanceID", "sequence"}) {
        SCOPED_TRACE(member);
        // Cleared each round so that exactly one message is expected per member.
        errors->Clear();
        WriteMember(parent, member, ::Real(1));
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{"Unable to set property"});
    }
    EXPECT_EQ(parent->firstChild, child);
}

}  // namespace
