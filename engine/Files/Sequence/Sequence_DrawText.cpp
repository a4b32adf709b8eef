// Text tracks: the key's text laid out in the node's frame and drawn in the
// node's colour; text that wraps beyond its frame is clipped to it through
// the stencil buffer.
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Layer/Layer.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_DrawTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackKey.h"

namespace {

constexpr uint32_t kTextMarkerColour = 0xFFFF00;
// Driven bits of a text node's metrics.
constexpr uint32_t kFrameSizeBit = 1u << 20;
constexpr uint32_t kCharacterSpacingBit = 1u << 21;
constexpr uint32_t kLineSpacingBit = 1u << 22;
constexpr uint32_t kParagraphSpacingBit = 1u << 23;
// A text is clipped only when it overruns its frame by more than this.
constexpr float kFrameSlack = 2.0f;

// The frames that clip texts being drawn, and the states in force before
// the first of them.
struct TextStencilStack {
    // Doubles as the stencil level of the innermost frame; saved holds meaningful states only
    // while this is above 0.
    int32_t count = 0;
    MaskStateSet saved{};
};
TextStencilStack g_TextStencil;

struct TextLayout {
    TStringList lines;
    // A size of -1 means that the node drives no frame size.
    float frameWidth = -1.0f;
    float frameHeight = -1.0f;
    float characterSpacing = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

void DrawFrame(const TextLayout& layout)
{
    GR_Draw_Rectangle(0.0f, 0.0f, layout.frameWidth, layout.frameHeight, false);
}

// The frame raises the stencil to a new level, the text draws only on it,
// and the frame takes the level away again.
void DrawClipped(TextLayout& layout)
{
    TextStencilStack& stack = g_TextStencil;
    if (stack.count == 0) {
        // Read before any state is changed here, so that the last frame to finish puts back the
        // caller's states and not those of the clip.
        stack.saved = Graphics_ReadMaskStates();
        g_RenderStateManager.SetRenderState(RS_STENCILENABLE, 1);
    }
    // Levels start at 1, which leaves stencil value 0 for pixels outside every frame.
    const uint32_t level = uint32_t(++stack.count);
    const bool only = level == 1;
    MaskStateSet frame = Graphics_UnchangedMaskStates();
    frame.values[MASK_STENCIL_REF] = level;
    // The reference must exceed the stored value: at level 1, a pixel holding 0 passes and becomes
    // 1. Colour and depth writes are off, so the frame itself stays invisible.
    frame.values[MASK_STENCIL_FUNC] = RS_CMP_GREATER;
    frame.values[MASK_STENCIL_PASS] = RS_STENCILOP_REPLACE;
    frame.values[MASK_COLOUR_WRITE] = 0;
    frame.values[MASK_DEPTH_WRITE] = 0;
    Graphics_ApplyMaskStates(frame);
    DrawFrame(layout);

    MaskStateSet text = Graphics_UnchangedMaskStates();
    text.values[MASK_STENCIL_PASS] = RS_STENCILOP_INCR;
    // Drawn glyphs raise the stencil as they go. At level 1 a pixel goes from 1 to 2, and
    // LESSEQUAL still lets an overlapping glyph draw there, which EQUAL would refuse. Pixels
    // outside the frame hold 0 and fail.
    text.values[MASK_STENCIL_FUNC] = only ? RS_CMP_LESSEQUAL : RS_CMP_EQUAL;
    // Only level 1 gets the saved colour and depth writes; at a deeper level the text changes
    // nothing but the stencil.
    text.values[MASK_COLOUR_WRITE] = only ? stack.saved.values[MASK_COLOUR_WRITE] : 0;
    text.values[MASK_DEPTH_WRITE] = only ? stack.saved.values[MASK_DEPTH_WRITE] : 0;
    // If alpha testing was off before the first clip, the text is drawn with it off and with the
    // saved reference and function; otherwise these three entries are left alone.
    if (stack.saved.values[MASK_ALPHA_TEST_ENABLE] == 0) {
        text.values[MASK_ALPHA_TEST_ENABLE] = 0;
        text.values[MASK_ALPHA_REF] = stack.saved.values[MASK_ALPHA_REF];
        text.values[MASK_ALPHA_FUNC] = stack.saved.values[MASK_ALPHA_FUNC];
    }
    Graphics_ApplyMaskStates(text);
    GR_Text_DrawLines(0.0f, 0.0f, &layout.lines, layout.characterSpacing);

    MaskStateSet clear = Graphics_UnchangedMaskStates();
    clear.values[MASK_STENCIL_PASS] = RS_STENCILOP_ZERO;
    clear.values[MASK_STENCIL_FUNC] = RS_CMP_EQUAL;
    clear.values[MASK_COLOUR_WRITE] = 0;
    clear.values[MASK_DEPTH_WRITE] = 0;
    Graphics_ApplyMaskStates(clear);
    DrawFrame(layout);
    if (--stack.count == 0)
        Graphics_ApplyMaskStates(stack.saved);
}

// Reads one metric from the node's float slots, or gives the fallback when its bit is clear. A
// drivenMask of 0x300000 has bits 20 and 21 set, so the frame size comes from slots 0 and 1 and
// the character spacing from slot 2, while line and paragraph spacing fall back to 0.
float Metric(const TrackEvalParams& p, uint32_t bit, int32_t slot, float unset)
{
    return (p.drivenMask & bit) ? p.typed.floats[slot] : unset;
}

void LayOutAndDraw(const CTextTrackKey& key, const TrackEvalParams& p)
{
    TextLayout layout;
    layout.frameWidth = Metric(p, kFrameSizeBit, 0, -1.0f);
    layout.frameHeight = Metric(p, kFrameSizeBit, 1, -1.0f);
    layout.characterSpacing = Metric(p, kCharacterSpacingBit, 2, 0.0f);
    const float lineSpacing = Metric(p, kLineSpacingBit, 3, 0.0f);
    const float paragraphSpacing = Metric(p, kParagraphSpacingBit, 4, 0.0f);
    OverlayMarker marker(kTextMarkerColour, "Text");
    // DrawTextTrack has set the key's font by now, so this has to come after that call and before
    // the layout.
    GR_Text_SelectFont();
    GR_Text_LayoutBox(key.text, &layout.lines, layout.frameWidth, layout.frameHeight, key.alignment, key.wrap,
                      layout.characterSpacing, lineSpacing, paragraphSpacing, &layout.width, &layout.height);
    // Either direction is enough. With a frame 100 wide, a text of width 102 is not an overrun and
    // one of 102.5 is.
    const bool overruns = layout.width > layout.frameWidth + kFrameSlack ||
        layout.height > layout.frameHeight + kFrameSlack;
    // Text that does not wrap is drawn whole, however far it runs past its frame.
    if (key.wrap && overruns) {
        DrawClipped(layout);
        return;
    }
    GR_Text_DrawLines(0.0f, 0.0f, &layout.lines, layout.characterSpacing);
}

// The font, colour and alpha of the draw stage, as they were.
class TextStateScope {
public:
    // The constructor reads the current values, so the scope must exist before the first setter is
    // called.
    TextStateScope() : font(GR_Text_GetFont()), colour(GR_Draw_GetColour()), alpha(GR_Draw_GetAlpha()) { }
    ~TextStateScope()
    {
        GR_Text_SetFont(font);
        GR_Draw_SetColour(colour);
        GR_Draw_SetAlpha(alpha);
    }
    TextStateScope(const TextStateScope&) = delete;
    TextStateScope& operator=(const TextStateScope&) = delete;

private:
    int32_t font;
    uint32_t colour;
    float alpha;
};

}  // namespace

void DrawTextTrack(CLayerSequenceElement* element, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                   CSequence* sequence)
{
    // The cast gives null for a store of another key type as well as for no store, and the track
    // then draws nothing.
    const auto* store = dynamic_cast<CKeyFrameStore<CTextTrackKey>*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    // A negative index means that no keyframe lies under the head; it must not reach the keyframes
    // array.
    const int32_t index = store->FindKeyframeAt(head, sequence->length);
    const CTextTrackKey* key = index >= 0 ? store->keyframes[index]->GetFirstKeyData() : nullptr;
    if (!key || !key->text)
        return;
    // The returns above change no draw state, so saving starts only here; the destructor restores
    // it after the text is drawn.
    TextStateScope saved;
    GR_Text_SetFont(key->fontIndex);
    GR_Draw_SetColour(SequenceDraw_Colour(node->params, *element));
    GR_Draw_SetAlpha(SequenceDraw_Alpha(node->params, *element));
    LayOutAndDraw(*key, node->params);
}
