/*
 * Draws the layer elements that show sprites. Single tiles and legacy tile lists share one helper,
 * which culls a tile and then draws a part of its sprite. A background takes one of two paths:
 * with a sprite it is tiled across the given rectangle, and without one a quad in its colour fills
 * the target. The fill swaps matrices and render states for a moment, so the vertex builder is
 * flushed on both sides of the swap.
 */
#include "Files/Layer/Layer_DrawElements.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

void DrawTilePart(const GR_Area& rect, const CLayer* layer, int32_t spriteIndex, float x, float y, int32_t left,
                  int32_t top, int32_t width, int32_t height, float xscale, float yscale, int32_t blend, float alpha)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (!sprite || !RoomTile_BoxMeets(rect, x, y, width, height, xscale, yscale))
        return;
    // The part is cut from frame 0, so a tile does not animate. A tile at x 32 on a layer whose x
    // is 10 lands at 42.
    sprite->DrawPart(0, float(left), float(top), float(width), float(height), x + layer->x, y + layer->y, xscale,
                     yscale, uint32_t(blend), alpha);
}

// The quad of FillTarget: under a game shader textured with the white page,
// so that a shader sampling its base texture sees white.
void FillTargetQuad(uint32_t colour)
{
    const TexturePage* white = g_D3D.whitePageRecord;
    // The plain coloured quad also serves as the fallback when a shader is set but no white page
    // exists.
    if (!Shader_GetCurrent() || !white) {
        auto* v = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, nullptr, VFORMAT_COLOUR, 4));
        // With identity matrices these are clip-space corners: -1 to 1 spans the target and z 1 is
        // the far depth. The strip order, left pair and then right pair, makes two triangles that
        // share a diagonal.
        v[0] = {-1.0f, -1.0f, 1.0f, colour};
        v[1] = {-1.0f, 1.0f, 1.0f, colour};
        v[2] = {1.0f, -1.0f, 1.0f, colour};
        v[3] = {1.0f, 1.0f, 1.0f, colour};
        return;
    }
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, white->texture, VFORMAT_TEXTURED, 4));
    // The v coordinate runs against clip-space y, so the corners at y -1 take v 1 and those at y 1
    // take v 0.
    v[0] = {0.0f, 1.0f, colour, -1.0f, -1.0f, 1.0f};
    v[1] = {0.0f, 0.0f, colour, -1.0f, 1.0f, 1.0f};
    v[2] = {1.0f, 1.0f, colour, 1.0f, -1.0f, 1.0f};
    v[3] = {1.0f, 0.0f, colour, 1.0f, 1.0f, 1.0f};
}

// One quad over the whole of clip space, at the far depth, with the matrices and states set aside.
void FillTarget(uint32_t colour)
{
    // Vertices queued earlier belong to the old matrices and states, so they must go out before
    // either changes.
    VertexBuilder_Flush();
    Matrix world, view, projection;
    Matrix_Get(MATRIX_WORLD, &world);
    Matrix_Get(MATRIX_VIEW, &view);
    Matrix_Get(MATRIX_PROJECTION, &projection);
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix_SetViewProjection(&identity, &identity, &identity);
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
    // Fog would otherwise tint a quad that lies at the far depth.
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);
    FillTargetQuad(colour);
    // The quad has to be sent while the identity matrices are still set; flushed later, it would
    // be placed by the room's view.
    VertexBuilder_Flush();
    Matrix_SetViewProjection(&world, &view, &projection);
    g_RenderStateManager.PopState();
}

}  // namespace

void DrawBackgroundElement(const GR_Area& rect, CLayer* layer, CLayerBackgroundElement* element)
{
    const LayerBackground* background = element->background;
    if (!background || !background->visible)
        return;
    CSprite* sprite = Sprite_Get(background->spriteIndex);
    if (!sprite) {
        const uint32_t alpha = Colour_AlphaToByte(background->alpha);
        // The blend gives the low 24 bits and the alpha the top byte: blend 0x123456 with alpha
        // byte 0x80 makes 0x80123456.
        FillTarget((uint32_t(background->blend) & 0xFFFFFFu) | (alpha << 24));
        return;
    }
    float xscale = background->xscale;
    float yscale = background->yscale;
    if (background->stretch && Room_Current) {
        // Stretching replaces the element's own scales so that one tile covers the room: a room
        // 1000 wide and a sprite 250 wide give a scale of 4. With no current room the element's
        // scales stay.
        xscale = float(Room_Current->width) / float(sprite->width);
        yscale = float(Room_Current->height) / float(sprite->height);
    }
    // The tiling starts at the layer's offset, not at the sprite's origin.
    const int32_t xorigin = sprite->xoffset;
    const int32_t yorigin = sprite->yoffset;
    // The origin is zeroed on the sprite itself, not on a copy, so it must be restored straight
    // after the call or later draws of this sprite would be displaced.
    sprite->xoffset = sprite->yoffset = 0;
    // The image index is cut to a whole frame, so 2.9 shows frame 2. The rectangle is passed on as
    // left, top, width and height.
    sprite->DrawTiled(int32_t(background->imageIndex), layer->x, layer->y, xscale, yscale, background->htiled,
                      background->vtiled, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      uint32_t(background->blend), background->alpha);
    sprite->xoffset = xorigin;
    sprite->yoffset = yorigin;
}

void DrawSpriteElement(CLayer* layer, CLayerSpriteElement* element)
{
    // A sprite element is not culled here, and one whose sprite is missing draws nothing.
    if (const CSprite* sprite = Sprite_Get(element->spriteIndex))
        sprite->Draw(element->imageIndex, element->x + layer->x, element->y + layer->y, element->xscale,
                     element->yscale, element->angle, uint32_t(element->blend), element->alpha);
}

void DrawTileElement(const GR_Area& rect, CLayer* layer, CLayerTileElement* element)
{
    if (!element->visible)
        return;
    DrawTilePart(rect, layer, element->spriteIndex, element->x, element->y, element->left, element->top, element->width,
                 element->height, element->xscale, element->yscale, element->blend, element->alpha);
}

void DrawOldTilesElement(const GR_Area& rect, CLayer* layer, CLayerOldTilesElement* element)
{
    // Tiles sit in a chain of blocks, and just the first used entries of each block are read.
    for (const TileBlock* block = element->blockHead; block; block = block->next)
        for (int32_t i = 0; i < block->used; ++i) {
            const RoomTile& tile = block->tiles[i];
            if (tile.visible)
                DrawTilePart(rect, layer, tile.image, tile.x, tile.y, tile.left, tile.top, tile.width, tile.height,
                             tile.xscale, tile.yscale, tile.blend, tile.alpha);
        }
}
