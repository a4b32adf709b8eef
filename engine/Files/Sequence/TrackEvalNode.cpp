/*
 * Walks a sequence's track tree and keeps a parallel tree of nodes with each evaluated track's
 * values at the head. For each track the walk evaluates parameters if the head moved, builds the
 * local transform, merges in the parent node's values, and then hands the world transform to the
 * track's type and its children. One matrix is shared by the whole walk: it is multiplied on the
 * way down and restored before the next sibling. The collector reaches the nodes through their
 * links, so new links are reported to it.
 */
#include "Files/Sequence/TrackEvalNode.h"

#include "Files/Code/GC/GC.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Lumbrix/FrameState.h"

namespace {

TrackEvalNode* AsNode(VXObjectBase* object)
{
    // A top-level list is owned by an object that is not a node, such as the sequence instance; it
    // yields null here, which marks the list as having no parent node.
    return object && object->objectKind == OBJECT_KIND_TRACK_EVAL_NODE ? static_cast<TrackEvalNode*>(object) : nullptr;
}

// The node at the slot, made when the slot is empty.
TrackEvalNode* NodeAt(TrackEvalNode** slot, VXObjectBase* parentObject)
{
    if (!*slot) {
        auto* node = new TrackEvalNode();
        node->parent = AsNode(parentObject);
        *slot = node;
        GC_WriteBarrier(parentObject, node);
    }
    return *slot;
}

// The groups a child takes from its parent: copied where only the parent
// drives them, multiplied or added wherever the child does. A parent that
// holds a value, or had one written by a script, no longer drives it after
// the first frame, yet its value still applies to the child.
void CombineWithParent(TrackEvalParams& node, const TrackEvalParams& parent)
{
    // The child's own mask is taken before the union is stored: the tests below need it alone,
    // while the node's children must inherit the union in turn.
    const uint32_t own = node.drivenMask;
    const uint32_t inherited = parent.drivenMask;
    node.drivenMask = own | inherited;
    auto combine = [&](uint32_t bit, float& value, float parentValue, bool add) {
        if (!((own | inherited) & bit))
            return;
        // With a parent gain of 0.8, a child that drives no gain gets 0.8, and one that drives 0.5
        // gets 0.4.
        if (!(own & bit))
            value = parentValue;
        else
            value = add ? value + parentValue : value * parentValue;
    };
    for (int i = 0; i < 4; ++i) {
        combine(TRACK_CHANNEL_BIT_BLEND_MULTIPLY, node.colourMultiply[i], parent.colourMultiply[i], false);
        combine(TRACK_CHANNEL_BIT_BLEND_ADD, node.colourAdd[i], parent.colourAdd[i], true);
    }
    combine(TRACK_CHANNEL_BIT_GAIN, node.gain, parent.gain, false);
    combine(TRACK_CHANNEL_BIT_PITCH, node.pitch, parent.pitch, false);
    combine(TRACK_CHANNEL_BIT_FALLOFF, node.falloff, parent.falloff, false);
    combine(TRACK_CHANNEL_BIT_IMAGE_SPEED, node.imagespeed, parent.imagespeed, false);
    combine(TRACK_CHANNEL_BIT_IMAGE_INDEX, node.imageindex, parent.imageindex, true);
}

// The node's local transform from its parameters, placed at the parent's
// pivot unless the parent track places its children at its own (0, 0).
void RebuildLocal(TrackEvalNode* node, const TrackEvalNode* parent, const CSequenceBaseTrack* parentTrack)
{
    TrackEvalParams& p = node->params;
    TrackEvalNode_LocalMatrix(&p.matrix, p.posx, p.posy, p.scalex, p.scaley, p.rotation, p.xorigin, p.yorigin);
    if (!parent)
        return;
    // matrix x T(pivot), written out.
    if (!parentTrack || !(parentTrack->traits & 1)) {
        // row[3] is 1 in the last row and 0 in the others, so only the translation moves: a child
        // at posx 10 under a parent with xorigin 16 lands at 26, when its own origin is 0.
        for (auto& row : p.matrix.m) {
            row[0] += row[3] * parent->params.xorigin;
            row[1] += row[3] * parent->params.yorigin;
        }
    }
    CombineWithParent(p, parent->params);
}

}  // namespace

TrackEvalNode::TrackEvalNode()
{
    // AsNode casts on this kind alone, so it must be set before the node can serve as a parent.
    objectKind = OBJECT_KIND_TRACK_EVAL_NODE;
    TrackEvalNode_SetupPrototype(this);
}

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // The typed values share one union, whose bytes are a sequence pointer only for a sequence
    // track; for other types they must not reach the collector.
    VXObjectBase* nested = track && track->type == SEQUENCE_TRACK_SEQUENCE ? params.typed.nested.sequence : nullptr;
    for (VXObjectBase* linked : {static_cast<VXObjectBase*>(track), nested, static_cast<VXObjectBase*>(nextSibling),
                                 static_cast<VXObjectBase*>(parent), static_cast<VXObjectBase*>(firstChild)}) {
        if (linked)
            GC_MarkGray(linked, false);
    }
    return true;
}

void TrackEvalNode_Evaluate(SequenceManager* manager, CLayerSequenceElement* element, CSequence* sequence,
                            CSequenceInstance* instance, TrackEvalNode** slot, VXObjectBase* parentObject,
                            Matrix* matrix, CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* first, float head,
                            float lastHead, float headDirection, bool force)
{
    const TrackEvalContext context{manager, element, sequence, instance, head, lastHead, headDirection};
    TrackEvalNode* parent = AsNode(parentObject);
    // A bit is clear only for a channel the parent drives without holding it; without a parent
    // node all bits are set. The parent's mask already includes what it took from its own parent.
    const uint32_t inherited = parent ? ~parent->params.drivenMask | parent->params.heldMask : ~0u;
    const float length = sequence ? sequence->length : 0.0f;
    TrackEvalNode** current = slot;
    for (CSequenceBaseTrack* track = first; track; track = track->nextSibling) {
        // A skipped track takes its children with it and uses up no node, so nodes match evaluated
        // tracks by place: when an earlier track is disabled, the later ones move up a node, and
        // the track link below is set anew.
        if (SequenceTrack_IsParameter(track) || !track->IsEnabled())
            continue;
        SequenceStackScope pushed(track);
        TrackEvalNode* node = NodeAt(current, parentObject);
        if (node->track != track) {
            node->track = track;
            GC_WriteBarrier(node, track);
        }
        // The negated comparison also counts a NaN head as changed. A node's lastHead starts at
        // -1, so a first evaluation at head 0 is not skipped.
        const bool changed = force || !(head == node->params.lastHead);
        if (changed) {
            track->EvaluateParameters(head, length, &node->params, inherited);
            node->params.lastHead = head;
        }
        if (track->type == SEQUENCE_TRACK_GRAPHIC)
            GraphicTrack_Evaluate(context, track, node, float(g_Frame.fps), changed);
        else if (track->type == SEQUENCE_TRACK_SEQUENCE)
            SequenceTrack_Evaluate(context, track, node, *matrix, 0, changed);
        // CombineWithParent multiplies in place, so this must not run again on values that were
        // not evaluated afresh: the parent's gain would be applied twice. It follows the calls
        // above so that an origin they write enters the matrix.
        if (changed)
            RebuildLocal(node, parent, parentTrack);
        // The world transform is not kept in the node, so it is made again even when the head
        // stands still, as the element may have moved. The local matrix comes first because
        // vectors are rows.
        const Matrix saved = *matrix;
        Matrix_Multiply(matrix, node->params.matrix, saved);
        if (track->type == SEQUENCE_TRACK_AUDIO)
            AudioTrack_Evaluate(context, track, node, *matrix);
        else if (track->type == SEQUENCE_TRACK_SEQUENCE)
            SequenceTrack_Evaluate(context, track, node, *matrix, 1, changed);
        else if (track->type == SEQUENCE_TRACK_INSTANCE)
            InstanceTrack_Evaluate(context, track, node, *matrix);
        // Passing changed as force makes the children evaluate again whenever this node did, since
        // their values are combined with its own.
        if (track->firstChild)
            TrackEvalNode_Evaluate(manager, element, sequence, instance, &node->firstChild, node, matrix, track,
                                   track->firstChild, head, lastHead, headDirection, changed);
        *matrix = saved;
        current = &node->nextSibling;
    }
}

void TrackEvalNode_LocalMatrix(Matrix* local, float posx, float posy, float scalex, float scaley, float rotation,
                               float xorigin, float yorigin)
{
    // The product written out: (p - origin) scaled, turned, then moved.
    float c = 1.0f;
    float s = 0.0f;
    // Without rotation, c and s stay exactly 1 and 0 and no turn matrix is built.
    if (rotation != 0.0f) {
        Matrix turn;
        Matrix_BuildRotationZ(&turn, rotation);
        c = turn.m[0][0];
        s = turn.m[1][0];
    }
    Matrix_Identity(local);
    local->m[0][0] = scalex * c;
    local->m[0][1] = -scalex * s;
    local->m[1][0] = scaley * s;
    local->m[1][1] = scaley * c;
    // The translation makes the origin land on the position: with posx 100, xorigin 16, scalex 2
    // and no rotation it is 100 - 32 = 68, and x = 16 maps to 32 + 68 = 100.
    local->m[3][0] = posx - xorigin * local->m[0][0] - yorigin * local->m[1][0];
    local->m[3][1] = posy - xorigin * local->m[0][1] - yorigin * local->m[1][1];
}

void TrackEvalNode_BuildMatrix(Matrix* matrix, float posx, float posy, float scalex, float scaley, float rotation,
                               float xorigin, float yorigin)
{
    Matrix local;
    TrackEvalNode_LocalMatrix(&local, posx, posy, scalex, scaley, rotation, xorigin, yorigin);
    // The incoming matrix applies first and the local one after it, the reverse of the order in
    // the track walk.
    Matrix_Multiply(matrix, *matrix, local);
}
