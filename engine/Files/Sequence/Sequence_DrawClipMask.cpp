// Clip-mask tracks: the mask's sub-tracks raise the stencil by one level
// without showing, the subject's sub-tracks show only on that level, and the
// mask's sub-tracks drawn again take the level away. Clip masks nest: the
// outermost keeps the render state on the stack, an inner one puts the
// states it changed back as they were.
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Draw.h"
#include "Files/Sequence/Sequence_DrawTracks.h"
#include "Files/Sequence/TrackEvalNode.h"

namespace {

// Nested clip masks being drawn.
int32_t g_ClipDepth = 0;

// What the subject shows with: the states before the outermost mask.
constexpr int32_t kShownStates[5] = {RS_COLORWRITEENABLE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHAREF,
                                     RS_ALPHAFUNC};

// Only the stencil is written, and only where the mask is not transparent.
void SetStencilOnly()
{
    RenderStateManager& states = g_RenderStateManager;
    states.SetRenderState(RS_COLORWRITEENABLE, 0);
    states.SetRenderState(RS_ZWRITEENABLE, 0);
    states.SetRenderState(RS_ALPHATESTENABLE, 1);
    states.SetRenderState(RS_ALPHAREF, 0);
    states.SetRenderState(RS_ALPHAFUNC, RS_CMP_GREATER);
}

struct ClipPart {
    CSequenceBaseTrack* track = nullptr;
    TrackEvalNode* node = nullptr;
};

// The first mask and the first subject among the sub-tracks, with their nodes.
void FindParts(CSequenceBaseTrack* track, TrackEvalNode* node, ClipPart* mask, ClipPart* subject)
{
    TrackEvalNode* child = node->firstChild;
    for (CSequenceBaseTrack* sub = track->firstChild; sub && child; sub = sub->nextSibling) {
        if (!SequenceDraw_HasNode(sub))
            continue;
        ClipPart* part = sub->type == SEQUENCE_TRACK_CLIP_MASK_MASK ? mask
            : sub->type == SEQUENCE_TRACK_CLIP_MASK_SUBJECT         ? subject
                                                                    : nullptr;
        if (part && !part->track)
            *part = {sub, child};
        child = child->nextSibling;
    }
}

}  // namespace

void DrawClipMaskTrack(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                       CSequenceBaseTrack* track, float head, float lastHead, float direction, CSequence* sequence)
{
    ClipPart mask;
    ClipPart subject;
    FindParts(track, node, &mask, &subject);
    if (!mask.track || !subject.track)
        return;
    auto drawPart = [&](const ClipPart& part) {
        SequenceStackScope pushed(part.track);
        DrawSequenceTracks(rect, layer, element, part.node->firstChild, head, lastHead, direction,
                           part.track->firstChild, sequence);
    };
    RenderStateManager& states = g_RenderStateManager;
    const int32_t depth = g_ClipDepth;
    const MaskStateSet enclosing = Graphics_ReadMaskStates();
    if (depth == 0)
        states.PushState();

    SetStencilOnly();
    states.SetRenderState(RS_STENCILENABLE, 1);
    states.SetRenderState(RS_STENCILFUNC, RS_CMP_EQUAL);
    states.SetRenderState(RS_STENCILREF, uint32_t(depth));
    states.SetRenderState(RS_STENCILPASS, RS_STENCILOP_INCR);
    g_ClipDepth = depth + 1;
    drawPart(mask);

    for (int32_t state : kShownStates)
        states.SetRenderState(state, states.PeekPrevState(state));
    states.SetRenderState(RS_STENCILREF, uint32_t(depth + 1));
    states.SetRenderState(RS_STENCILPASS, RS_STENCILOP_KEEP);
    drawPart(subject);

    states.SetRenderState(RS_STENCILREF, uint32_t(depth + 1));
    states.SetRenderState(RS_STENCILPASS, RS_STENCILOP_DECR);
    SetStencilOnly();
    drawPart(mask);
    g_ClipDepth = depth;
    if (depth == 0)
        states.PopState();
    else
        Graphics_ApplyMaskStates(enclosing);
}
