/*
 * Prints to the debug console where two snapshots of the game state differ, first as raw bytes and
 * then as decoded instances. RollbackDiff_Compare decodes both buffers into detached instances and
 * matches them by position in their lists, handing each match as a Pair to the Compare helpers.
 * Fields are compared only when both snapshots were read whole and hold equally many instances;
 * otherwise just the byte position, frame, size and read or count messages come out. The detached
 * instances have to be released before the collector next runs, which the end of
 * RollbackDiff_Compare sees to.
 */
#include "multiplayer/RollbackDiff.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Platform/Console.h"
#include "multiplayer/RollbackDeserialiser.h"

namespace {

// The first byte at which the two differ within the shorter; its length when none does.
int32_t FirstDifference(const uint8_t* a, int32_t sizeA, const uint8_t* b, int32_t sizeB)
{
    const int32_t common = sizeA < sizeB ? sizeA : sizeB;
    for (int32_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return i;
    }
    // Reached for equal buffers too, so the result alone doesn't prove a difference: two identical
    // 100-byte snapshots give 100, and so does a 100-byte one that is the start of a 120-byte one.
    // The separate size message tells these apart.
    return common;
}

// A snapshot's frame number and its instances, decoded from a copy.
struct Decoded {
    // Stays 0 when the snapshot is too short to hold a frame number.
    uint64_t frame = 0;
    std::vector<CInstance*> instances;
    bool whole = false;
};

Decoded Decode(const uint8_t* bytes, int32_t size)
{
    Decoded decoded;
    // Alignment 1 is what the deserialiser expects of its buffer; a negative size becomes an empty
    // buffer and leaves at the check below.
    Buffer_Standard buffer(size > 0 ? size : 0, BUFFER_FIXED, 1);
    // The frame number takes the first 8 bytes; with fewer there is nothing to read, and the
    // result goes back with whole false and no instances.
    if (size < 8)
        return decoded;
    memcpy(buffer.data, bytes, size_t(size));
    memcpy(&decoded.frame, bytes, 8);
    // Rollback_ReadInstanceList starts at the cursor and expects the section that follows the
    // frame number.
    buffer.cursor = 8;
    // On failure the list still holds the instances made so far, including the one whose record
    // broke off, so it needs releasing whatever whole says.
    decoded.whole = Rollback_ReadInstanceList(&buffer, &decoded.instances);
    return decoded;
}

// Two instances at the same place in their lists, with what a message needs to name them. The
// position is the list index, not the instance id, and the pointers are borrowed from
// RollbackDiff_Compare.
struct Pair {
    RollbackDiff* diff;
    int32_t position;
    const char* name;
    CInstance* a;
    CInstance* b;

    void Int(const char* path, int32_t x, int32_t y) const { RollbackDiff_ReportInt(position, name, path, x, y); }
    void Float(const char* path, float x, float y) const { RollbackDiff_ReportFloat(position, name, path, x, y); }
    // Compares and prints by itself with %u, so flag words and blend colours with the top bit set
    // don't come out negative.
    void Unsigned(const char* path, uint32_t x, uint32_t y) const
    {
        if (x != y)
            g_pDebugConsole->Output("Instance %d (%s) diff in %s: %u %u\n", position, name, path, x, y);
    }
};

void CompareImage(const Pair& p)
{
    // Labels and values are matched by index alone, here and in the image arrays below: an entry
    // added to one array must go at the same place in the other two, and the loop's count must
    // grow with them.
    const char* const sequence[] = {"i_sequencePos", "i_lastSequencePos", "i_sequenceDir"};
    const float sa[] = {p.a->sequencePosition, p.a->sequenceHeadSpeed, p.a->sequenceHeadDirection};
    const float sb[] = {p.b->sequencePosition, p.b->sequenceHeadSpeed, p.b->sequenceHeadDirection};
    for (int32_t i = 0; i < 3; ++i)
        p.Float(sequence[i], sa[i], sb[i]);
    const char* const image[] = {"i_imageindex",  "i_imagespeed", "i_imagescalex",
                                 "i_imagescaley", "i_imageangle", "i_imagealpha"};
    const float ia[] = {p.a->imageIndex,  p.a->imageSpeed, p.a->imageXScale,
                        p.a->imageYScale, p.a->imageAngle, p.a->imageAlpha};
    const float ib[] = {p.b->imageIndex,  p.b->imageSpeed, p.b->imageXScale,
                        p.b->imageYScale, p.b->imageAngle, p.b->imageAlpha};
    for (int32_t i = 0; i < 6; ++i)
        p.Float(image[i], ia[i], ib[i]);
    p.Unsigned("i_imageblend", p.a->imageBlend, p.b->imageBlend);
    p.Int("i_maskindex", p.a->maskIndex, p.b->maskIndex);
    p.Float("i_depth", p.a->depth, p.b->depth);
    p.Float("i_currentdepth", p.a->sortedDepth, p.b->sortedDepth);
}

void CompareMotion(const Pair& p)
{
    // The number of names drives the loop, so both value arrays must have as many entries, in the
    // same order; a name without its values would make the loop read past their end.
    const char* const names[] = {"i_x",         "i_y",          "i_xstart", "i_ystart",    "i_xprevious",
                                 "i_yprevious", "i_direction",  "i_speed",  "i_friction",  "i_gravitydir",
                                 "i_gravity",   "i_hspeed",     "i_vspeed", "i_bbox.left", "i_bbox.right",
                                 "i_bbox.top",  "i_bbox.bottom"};
    const float a[] = {p.a->x,         p.a->y,         p.a->xstart, p.a->ystart,   p.a->xprevious,
                       p.a->yprevious, p.a->direction, p.a->speed,  p.a->friction, p.a->gravityDirection,
                       p.a->gravity,   p.a->hspeed,    p.a->vspeed, p.a->bboxLeft, p.a->bboxRight,
                       p.a->bboxTop,   p.a->bboxBottom};
    const float b[] = {p.b->x,         p.b->y,         p.b->xstart, p.b->ystart,   p.b->xprevious,
                       p.b->yprevious, p.b->direction, p.b->speed,  p.b->friction, p.b->gravityDirection,
                       p.b->gravity,   p.b->hspeed,    p.b->vspeed, p.b->bboxLeft, p.b->bboxRight,
                       p.b->bboxTop,   p.b->bboxBottom};
    for (size_t i = 0; i < std::size(names); ++i)
        p.Float(names[i], a[i], b[i]);
}

void ComparePath(const Pair& p)
{
    const InstancePathState* a = p.a->pathState;
    const InstancePathState* b = p.b->pathState;
    // Two missing path states count as equal and print nothing. If just one is missing, only that
    // is reported, as there are no fields to set against each other.
    if (!a || !b) {
        if (a || b)
            g_pDebugConsole->Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", p.position,
                                    a ? 1 : 0, b ? 1 : 0);
        return;
    }
    p.Int("pPath->i_pathindex", a->pathIndex, b->pathIndex);
    p.Float("pPath->i_pathposition", a->pathPosition, b->pathPosition);
    p.Float("pPath->i_pathpositionprevious", a->pathPositionPrevious, b->pathPositionPrevious);
    p.Float("pPath->i_pathspeed", a->pathSpeed, b->pathSpeed);
    p.Float("pPath->i_pathscale", a->pathScale, b->pathScale);
    p.Float("pPath->i_pathorientation", a->pathOrientation, b->pathOrientation);
    p.Int("pPath->i_pathend", a->pathEndAction, b->pathEndAction);
    p.Float("pPath->i_pathxstart", a->pathStartX, b->pathStartX);
    p.Float("pPath->i_pathystart", a->pathStartY, b->pathStartY);
    p.Int("pPath->i_timelineindex", a->timelineIndex, b->timelineIndex);
    p.Float("pPath->i_timelineprevposition", a->timelinePositionPrevious, b->timelinePositionPrevious);
    p.Float("pPath->i_timelineposition", a->timelinePosition, b->timelinePosition);
    p.Float("pPath->i_timelinespeed", a->timelineSpeed, b->timelineSpeed);
}

void CompareInstances(const Pair& p)
{
    // The whole word is compared, but its ROLLBACK_PLACEMENT_FLAGS bits are those of the detached
    // instances, because ApplyFlags keeps them instead of taking the saved ones.
    p.Unsigned("m_Instflags", p.a->instanceFlags, p.b->instanceFlags);
    p.Int("i_objectindex", p.a->objectIndex, p.b->objectIndex);
    p.Int("i_spriteindex", p.a->spriteIndex, p.b->spriteIndex);
    CompareImage(p);
    CompareMotion(p);
    // Bit 6 of the word already compared above, shown again under its own label: flags of 64 and 0
    // give 64 and 0 there, and 1 and 0 here.
    p.Int("persistent", (p.a->instanceFlags >> 6) & 1, (p.b->instanceFlags >> 6) & 1);
    // Every alarm goes out under the same label, so a message doesn't tell which one differs.
    for (int32_t i = 0; i < INSTANCE_ALARMS; ++i)
        p.Int("timer[]", p.a->alarm[i], p.b->alarm[i]);
    ComparePath(p);
    p.Int("m_nLayerID", p.a->layerId, p.b->layerId);
    p.Int("m_nMouseOver", p.a->mouseOver, p.b->mouseOver);
    p.Float("i_lastImageNumber", p.a->lastFrameCount, p.b->lastFrameCount);
    // Variables are compared only when both instances have a map; two without one are equal, and
    // one without is reported as such.
    if (p.a->members && p.b->members)
        RollbackDiff_CompareVariables(p.diff, p.position, p.name, "varMap", p.a->members, p.b->members);
    else if (p.a->members || p.b->members)
        g_pDebugConsole->Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", p.position,
                                p.a->members ? 1u : 0u, p.b->members ? 1u : 0u);
}

}  // namespace

void RollbackDiff_Compare(const uint8_t* base, int32_t baseSize, const uint8_t* rollback, int32_t rollbackSize)
{
    tagIConsole* out = g_pDebugConsole;
    out->Output("============= Diff =============\n");
    // Printed even for equal snapshots, where the position is simply their size.
    out->Output("Diff at byte position %d\n", FirstDifference(base, baseSize, rollback, rollbackSize));
    Decoded a = Decode(base, baseSize);
    Decoded b = Decode(rollback, rollbackSize);
    if (a.frame != b.frame)
        out->Output("Diff in current frame: base: %llu rollback: %llu\n", static_cast<unsigned long long>(a.frame),
                    static_cast<unsigned long long>(b.frame));
    if (baseSize != rollbackSize)
        out->Output("Diff in state len: base: %d rollback: %d\n", baseSize, rollbackSize);
    if (!a.whole)
        out->Output("Couldn't deserialize orig instances\n");
    if (!b.whole)
        out->Output("Couldn't deserialize rollback instances\n");
    // Matching is by position, so with lists of 5 and 6 an instance missing near the front would
    // pair all later ones wrongly; only the two counts are printed then.
    if (a.whole && b.whole && a.instances.size() != b.instances.size())
        out->Output("Diff in number of instances: %d != %d\n", int32_t(a.instances.size()),
                    int32_t(b.instances.size()));
    else if (a.whole && b.whole) {
        // One object serves every pair of this call and reaches RollbackDiff_CompareVariables
        // through Pair.
        RollbackDiff diff;
        for (size_t i = 0; i < a.instances.size(); ++i) {
            CInstance* instanceA = a.instances[i];
            // The name comes from the base instance's object, even where the rollback one has
            // another object; that shows up as a difference in i_objectindex.
            const Pair pair{&diff, int32_t(i), Object_GetName(instanceA->objectIndex), instanceA, b.instances[i]};
            CompareInstances(pair);
        }
    }
    // Runs on every path, after the last use of the instances, since a failed read can leave some
    // in the list too.
    Rollback_FreeInstanceList(&a.instances);
    Rollback_FreeInstanceList(&b.instances);
    out->Output("=========== End Diff ===========\n");
}
