// Sprite texture builtins: the texture pages of sprites loaded before they
// are drawn, and released.
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Residency.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"

namespace {

// A skeleton sprite's atlas pages loaded or released, each page without a
// texture reported.
void SetSkeletonResident(const CSprite& sprite, int32_t index, bool prefetch, const char* form)
{
    // The type alone does not promise a skeleton, so the pointer is checked before the atlas calls
    // use it.
    if (!sprite.skeleton) {
        g_pDebugConsole->Output("%s: skeleton sprite does not have skeleton (sprite id %d)\n", form, index);
        return;
    }
    const int32_t pages = SkeletonSprite_GetAtlasPageCount(sprite.skeleton);
    for (int32_t n = 0; n < pages; ++n) {
        const int32_t texture = SkeletonSprite_GetAtlasTexture(sprite.skeleton, n);
        // A page without a texture is reported and passed over, and the walk goes on, so the
        // remaining pages are still loaded or released.
        if (texture == -1)
            g_pDebugConsole->Output("%s: skeleton sprite atlas texture not valid (sprite id %d)\n", form, index);
        else
            Sprite_SetPageResident(texture, prefetch);
    }
}

// A bitmap sprite's frames loaded or released: 0; -1 for the other kinds,
// after a vector sprite's message or a skeleton sprite's pages.
double SetSpriteResident(const CSprite& sprite, int32_t index, bool prefetch, const char* form)
{
    if (sprite.type == SPRITE_TYPE_VECTOR) {
        g_pDebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", form, index);
        return -1.0;
    }
    // The pages are handled, but the result is -1 all the same. For the _multi builtins this means
    // that a skeleton sprite ends the walk once its own pages are done.
    if (sprite.type == SPRITE_TYPE_SKELETON) {
        SetSkeletonResident(sprite, index, prefetch, form);
        return -1.0;
    }
    Sprite_SetFramesResident(sprite, prefetch);
    return 0.0;
}

// sprite_prefetch and sprite_flush: an unknown sprite is only reported.
double SpriteResidency(int32_t index, bool prefetch, const char* form)
{
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("%s: Sprite id %d not found\n", form, index);
        // The result is 0, the same as for a bitmap sprite that was handled, so only the console
        // line tells them apart.
        return 0.0;
    }
    return SetSpriteResident(*sprite, index, prefetch, form);
}

// The _multi forms: unknown sprites are skipped; a refused kind ends the walk.
double SpriteResidencyMulti(const RValue* value, bool prefetch, const char* form)
{
    // The kind is tested first because the arr pointer has meaning only for an array value; an
    // array value with a null pointer is refused with the same message.
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) {
        g_pDebugConsole->Output("%s: parameter should be array of sprite indices\n", form);
        return -1.0;
    }
    const int32_t count = Array_GetLength(value->arr);
    // An empty array is an error with -1, whereas an array of nothing but unknown sprites gives 0.
    if (count == 0) {
        g_pDebugConsole->Output("%s: array parameter invalid\n", form);
        return -1.0;
    }
    const ArgItems items(value->arr, count);
    for (int32_t i = 0; i < count; ++i) {
        // Each item is converted just before its sprite is looked up, so a sprite pointer is used
        // before the next item is read.
        const int32_t index = Arg_GetInt32(items.Values(), i);
        const CSprite* sprite = Sprite_Get(index);
        if (!sprite) {
            g_pDebugConsole->Output("%s: Sprite id %d not found\n", form, index);
            continue;
        }
        // What was done before the refusal stays done. With a bitmap, a vector and another bitmap
        // sprite, the first is handled, the second gives -1 and the third is not reached.
        if (SetSpriteResident(*sprite, index, prefetch, form) < 0.0)
            return -1.0;
    }
    return 0.0;
}

void F_SpritePrefetch(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, SpriteResidency(I(args, 0), true, "sprite_prefetch"));
}

void F_SpritePrefetchMulti(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The argument is passed on as a value, not converted to a number, since SpriteResidencyMulti
    // has to test that it is an array.
    Result_SetReal(result, SpriteResidencyMulti(&args[0], true, "sprite_prefetch_multi"));
}

void F_SpriteFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The vertex builder is flushed before any page is released, as vertices gathered so far may
    // still be meant for those textures. This happens before the argument is looked at, so it
    // takes place for an unknown sprite as well.
    VertexBuilder_Flush();
    Result_SetReal(result, SpriteResidency(I(args, 0), false, "sprite_flush"));
}

void F_SpriteFlushMulti(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // One flush ahead of the whole walk is enough, because nothing in the walk draws.
    VertexBuilder_Flush();
    Result_SetReal(result, SpriteResidencyMulti(&args[0], false, "sprite_flush_multi"));
}

}  // namespace

// Each pair shares one worker and differs in the prefetch flag, true to load and false to release.
// The _multi forms also take one argument, the array.
const BuiltinRow kResourceSpriteTextureRows[] = {
    {"sprite_prefetch", F_SpritePrefetch, 1, 0},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1, 0},
    {"sprite_flush", F_SpriteFlush, 1, 0},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceSpriteTextureRows = kResourceSpriteTextureRows;
