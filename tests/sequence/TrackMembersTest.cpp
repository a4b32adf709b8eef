// Tracks as script structs: scalar members and their refusals, the tag rule,
// interpolation, the child list (array order, one list per track, no
// cycles), the keyframes of the own or linked store, and clip-mask parts.
#include <functional>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackIdMap.h"
#include "Files/Sequence/TrackTag.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using TrackMembers = SequenceTest;

// The list is read through the script member, so tests see the order a script would get and not
// the sibling links. Tests that care about the links check parent, nextSibling and lastChild
// themselves.
std::vector<VXObjectBase*> ChildrenOf(CSequenceBaseTrack* track)
{
    return ObjectsOf(ReadMember(track, "tracks"));
}

// One track goes through the rows in order, so a row may rest on an earlier one. The name written
// first gives subType 14, which the refused write of 3 must leave alone, and traits keep the 5 of
// their first write when the indexed write of 7 is refused.
TEST_F(TrackMembers, ScalarMembersReadWriteAndRefuse)
{
    auto* track = new CSequenceRealTrack();
    // Refused interpolation values are reported on the debug console and not as script errors, so
    // their rows expect no messages. The count taken here lets the comparison after the loop skip
    // whatever was written earlier.
    const size_t debugBefore = consoles.debug.Writes().size();
    struct Case {
        const char* member;
        Val written;
        int32_t index;
        Val expected;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"name", Str("Position"), ARRAY_INDEX_NO_INDEX, Str("Position"), {}},
        {"subType", ::Real(3), ARRAY_INDEX_NO_INDEX, ::Real(14), {"Unable to set property"}},
        {"type", ::Real(1), ARRAY_INDEX_NO_INDEX, ::Real(3), {"Unable to set property"}},
        {"traits", ::Real(5), ARRAY_INDEX_NO_INDEX, Int32(5), {}},
        {"traits", ::Real(7), 0, Int32(5), {"trying to index a property which is not an array"}},
        {"interpolation", ::Real(1), ARRAY_INDEX_NO_INDEX, ::Real(1), {}},
        {"interpolation", ::Real(2), ARRAY_INDEX_NO_INDEX, ::Real(1), {}},
        {"interpolation", ::Real(-1), ARRAY_INDEX_NO_INDEX, ::Real(1), {}},
        {"linked", ::Real(1), ARRAY_INDEX_NO_INDEX, ::Real(0), {"Unable to set property"}},
        {"linkedTrack", ::Real(1), ARRAY_INDEX_NO_INDEX, ::Real(-1), {"Unable to set property"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Cleared for each row, because the whole list of messages is compared and not just the
        // last one.
        errors->Clear();
        WriteMember(track, c.member, c.written, c.index);
        EXPECT_EQ(errors->Messages(), c.messages);
        const Val read = ReadMember(track, c.member);
        // The kinds must agree before the payloads are compared, since the same 64 bits mean
        // different things in different kinds. This also pins down that traits written as a real
        // come back as an int32.
        ASSERT_EQ(read.Kind(), c.expected.Kind());
        if (read.Kind() == VALUE_STRING)
            EXPECT_EQ(Text(read), Text(c.expected));
        else
            EXPECT_EQ(int64_t{read.v.v64}, int64_t{c.expected.v.v64});
    }
    EXPECT_EQ(track->subType, 14) << "a rename selects the channel again";
    const std::vector<std::string> debug = consoles.debug.Writes();
    EXPECT_EQ(
        std::vector<std::string>(debug.begin() + ptrdiff_t(debugBefore), debug.end()),
        (std::vector<std::string>{"Trying to set interpolation property of track to out-of-bounds value 2.000000\n",
                                  "Trying to set interpolation property of track to out-of-bounds value -1.000000\n"}));

    // Reading a scalar by index fails with the same message as writing it by index, and the result
    // is undefined.
    errors->Clear();
    const Val indexed = ReadMember(track, "name", 0);
    EXPECT_TRUE(indexed.IsUndefined());
    EXPECT_EQ(errors->Messages(), std::vector<std::string>{"trying to index a property which is not an array"});
}

// Each member reads as true while its tag is absent, so writing false adds the tag and writing
// true removes it. Both members go through the same steps on one track, whose tag list must be
// empty again after both.
TEST_F(TrackMembers, VisibleAndEnabledAddAndRemoveOneTag)
{
    auto* track = new CSequenceGraphicTrack();
    for (const auto& [member, tagType] : {std::pair{"enabled", TRACK_TAG_DISABLE}, {"visible", TRACK_TAG_INVISIBLE}}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(Number(ReadMember(track, member)), 1);
        WriteMember(track, member, Bool(false));
        // The pointer is kept so that a repeated write which swapped the tag for a new one would
        // be noticed, not only one which removed it.
        TrackTag* added = track->FindTag(tagType);
        ASSERT_NE(added, nullptr);
        // A real 0 counts as false here, just as Bool(false) does.
        WriteMember(track, member, ::Real(0));
        EXPECT_EQ(track->FindTag(tagType), added) << "the same state adds nothing";
        EXPECT_EQ(Number(ReadMember(track, member)), 0);
        WriteMember(track, member, Bool(true));
        EXPECT_EQ(track->FindTag(tagType), nullptr);
        EXPECT_EQ(Number(ReadMember(track, member)), 1);
    }
    EXPECT_EQ(track->tags->count, 0);
    EXPECT_TRUE(track->IsEnabled());
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(TrackMembers, ChildTracksRunInArrayOrderAndLeaveTheirOldLists)
{
    auto* parent = new CSequenceGroupTrack();
    auto* a = new CSequenceGraphicTrack();
    auto* b = new CSequenceGroupTrack();
    auto* c = new CSequenceRealTrack();
    WriteMember(parent, "tracks", ArrayOf({Object(a), Object(b), Object(c)}));
    EXPECT_EQ(ChildrenOf(parent), (std::vector<VXObjectBase*>{a, b, c}));
    EXPECT_EQ(ReadMember(parent, "tracks", 1).v.obj, b);
    EXPECT_EQ(c->parent, parent);
    EXPECT_EQ(parent->lastChild, c);
    EXPECT_TRUE(errors->Messages().empty());
    // Three children give the indices 0 to 2, so 3 is the first index refused. The read yields
    // undefined as well as the error.
    EXPECT_TRUE(ReadMember(parent, "tracks", 3).IsUndefined());
    EXPECT_EQ(errors->Last(), "trying to access index 3 from an array with 3 elements");

    // Moved under another track, a child leaves the list it stood in.
    auto* other = new CSequenceGroupTrack();
    // Taking b out of the middle has to close the gap in the old list, so a then points straight
    // to c.
    WriteMember(other, "tracks", ArrayOf({Object(b)}));
    EXPECT_EQ(ChildrenOf(parent), (std::vector<VXObjectBase*>{a, c}));
    EXPECT_EQ(a->nextSibling, c);
    EXPECT_EQ(b->parent, other);

    // And from a sequence's list.
    CSequence* sequence = SequenceManager_CreateSequence();
    sequence->AddTrackAtFront(b);
    // This one write empties three lists: the sequence's, other's, and the parent's old list of a
    // and c. A track has one nextSibling, so if b stayed in two lists, a walk over one would run
    // on into the other.
    WriteMember(parent, "tracks", ArrayOf({Object(b)}));
    EXPECT_EQ(sequence->firstTrack, nullptr);
    EXPECT_TRUE(ChildrenOf(other).empty());
    EXPECT_EQ(ChildrenOf(parent), (std::vector<VXObjectBase*>{b}));
    EXPECT_EQ(a->parent, nullptr) << "old children leave the list whole";
    EXPECT_EQ(a->nextSibling, nullptr);
}

// The tree is root, then parent, then child and kept side by side. The cases share it and run in
// turn, so all three lists are checked after each write, before a change could upset the next
// case.
TEST_F(TrackMembers, BadChildListsChangeNothing)
{
    auto* root = new CSequenceGroupTrack();
    auto* parent = new CSequenceGroupTrack();
    auto* child = new CSequenceGroupTrack();
    auto* kept = new CSequenceGraphicTrack();
    WriteMember(root, "tracks", ArrayOf({Object(parent)}));
    WriteMember(parent, "tracks", ArrayOf({Object(child), Object(kept)}));
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] {
             // Two good entries in swapped order stand before the bad one. The list must still
             // read child, kept afterwards, so a bad entry at the end has to keep the earlier ones
             // from taking effect.
             WriteMember(parent, "tracks", ArrayOf({Object(kept), Object(child), ::Real(4)}));
         },
         "Entry 2 in array passed to tracks property is not a track"},
        {[&] { WriteMember(parent, "tracks", ArrayOf({Object(parent)})); },
         "Entry 0 in array passed to tracks property is not a track"},
        {[&] {
             // root stands two levels above child, so accepting it would close a loop; looking at
             // the direct parent alone would not find this. The new group at entry 0 is
             // acceptable, which is why the message names entry 1.
             WriteMember(child, "tracks", ArrayOf({Object(new CSequenceGroupTrack()), Object(root)}));
         },
         "Entry 1 in array passed to tracks property is not a track"},
        {[&] { WriteMember(parent, "tracks", ArrayOf({Object(kept)}), 0); },
         "Can't currently set an individual element of the tracks property"},
        {[&] { WriteMember(parent, "tracks", ::Real(1)); }, nullptr},
    };
    // A null message marks the write that is ignored without any error: a plain number in place of
    // an array.
    for (const auto& [write, message] : cases) {
        SCOPED_TRACE(message ? message : "not an array");
        errors->Clear();
        write();
        EXPECT_EQ(errors->Messages(), message ? std::vector<std::string>{message} : std::vector<std::string>{});
        EXPECT_EQ(ChildrenOf(parent), (std::vector<VXObjectBase*>{child, kept}));
        EXPECT_EQ(ChildrenOf(root), (std::vector<VXObjectBase*>{parent}));
        EXPECT_TRUE(ChildrenOf(child).empty());
    }
}

// The link is made by track id. Through it, the linked track's keyframes member reads and writes
// the source's store, and its own store stays empty.
TEST_F(TrackMembers, KeyframesComeFromTheOwnOrTheLinkedStore)
{
    auto* own = new CSequenceGraphicTrack();
    Keyframe<CGraphicTrackKey>* first = AddKeyframeWithKey(own->GetOwnStore(), {0, 1});
    auto* source = new CSequenceGraphicTrack();
    Keyframe<CGraphicTrackKey>* linkedKeyframe = AddKeyframeWithKey(source->GetOwnStore(), {4, 1});
    auto* linked = new CSequenceGraphicTrack();
    linked->AddTag(new TagLink(source->trackId));
    EXPECT_EQ(ObjectsOf(ReadMember(own, "keyframes")), (std::vector<VXObjectBase*>{first}));
    EXPECT_EQ(ReadMember(linked, "keyframes", 0).v.obj, linkedKeyframe);
    EXPECT_EQ(Number(ReadMember(linked, "linked")), 1);
    EXPECT_EQ(ReadMember(linked, "linkedTrack").v.obj, source);

    // Both keyframes land in the source's store, which held only frame 4 and now holds frames 0
    // and 4.
    WriteMember(linked, "keyframes", ArrayOf({Object(first), Object(linkedKeyframe)}));
    EXPECT_EQ(FramesOf(source->GetOwnStore()), (std::vector<float>{0, 4}));
    EXPECT_EQ(linked->GetOwnStore()->count, 0);
    EXPECT_TRUE(errors->Messages().empty());

    // A group track has no keyframes to offer. Reading gives -1 without an error, while writing is
    // an error even when the array is empty.
    auto* group = new CSequenceGroupTrack();
    EXPECT_EQ(Number(ReadMember(group, "keyframes")), -1);
    WriteMember(group, "keyframes", ArrayOf({}));
    EXPECT_EQ(errors->Messages(), std::vector<std::string>{"Track data is corrupted"});
}

// A part that was never set reads as -1. A refused value leaves the part set earlier in place,
// whether it is a track of the wrong type or not an object at all.
TEST_F(TrackMembers, ClipMaskPartsTakeOnlyTheirTrackType)
{
    auto* clip = new CSequenceClipMaskTrack();
    auto* mask = new CSequenceClipMask_MaskTrack();
    auto* subject = new CSequenceClipMask_SubjectTrack();
    EXPECT_EQ(Number(ReadMember(clip, "mask")), -1);
    WriteMember(clip, "mask", Object(mask));
    WriteMember(clip, "subject", Object(subject));
    EXPECT_TRUE(errors->Messages().empty());
    WriteMember(clip, "mask", Object(subject));
    WriteMember(clip, "subject", ::Real(3));
    EXPECT_EQ(errors->Messages(),
              (std::vector<std::string>{"Attempting to set mask track to an invalid value",
                                        "Attempting to set subject track to an invalid value"}));
    EXPECT_EQ(ReadMember(clip, "mask").v.obj, mask);
    EXPECT_EQ(ReadMember(clip, "subject").v.obj, subject);
    EXPECT_STREQ(clip->prototype->className, "SequenceClipMaskTrackPrototype");
}

}  // namespace
