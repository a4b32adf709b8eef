// The three draws of a background, through its entry or its texture page.
#include "Files/Background/Background.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"

// The entry is tried first because a background of the game data has no bitmap, and so no texture
// of its own in textureId. The 0.0f after the scales stands where DrawGeneral passes its angle.
bool CBackground::DrawPart(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const
{
    if (entry)
        return GR_TPE_DrawPart(entry, left, top, partWidth, partHeight, x, y, xscale, yscale, 0.0f, colour, alpha);
    return GR_Texture_DrawPart(textureId, left, top, partWidth, partHeight, x, y, xscale, yscale, 0.0f, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                              float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha) const
{
    // Both draws below are given the angle in radians: 90 degrees become about 1.5708.
    const float radians = angle * 3.1415927f / 180.0f;
    if (entry)
        return GR_TPE_DrawGeneral(entry, left, top, partWidth, partHeight, x, y, xscale, yscale, radians, c1, c2, c3,
                                  c4, alpha);
    return GR_Texture_DrawGeneral(textureId, left, top, partWidth, partHeight, x, y, xscale, yscale, radians, c1, c2,
                                  c3, c4, alpha);
}

// Only the texture page draw is given the region; with an entry the four region arguments have no
// effect. Both draws start from 0, 0 in the image, and their result is passed back unchanged.
bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float regionX,
                            float regionY, float regionWidth, float regionHeight, uint32_t colour, float alpha) const
{
    if (entry)
        return GR_TPE_DrawTiled(entry, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, colour, alpha);
    return GR_Texture_DrawTiled(textureId, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, regionX, regionY,
                                regionWidth, regionHeight, colour, alpha);
}
