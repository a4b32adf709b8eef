// Sprite speed builtins: the playback speed of a sprite and its kind, kept
// on its own sequence as well when it has one.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/Console.h"

namespace {

// Writes speed and kind to the sprite and, when there is one, to its sequence. An unknown sprite
// is reported and nothing is stored.
void F_SpriteSetSpeed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t type = I(args, 2);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    sprite->speed = speed;
    sprite->speed_type = type;
    // The getters below answer from the sequence when there is one, so without this copy they
    // would go on giving the old speed and kind.
    if (CSequence* sequence = sprite->sequence) {
        sequence->playbackSpeed = sprite->speed;
        sequence->playbackSpeedType = sprite->speed_type;
    }
}

void F_SpriteGetSpeedType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // SpriteArg gives only the sprite, so the index is read from the arguments again for the
    // message.
    const CSprite* sprite = SpriteArg(args);
    if (!sprite)
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
    if (!sprite)
        Result_SetReal(result, -1.0);
    else
        Result_SetReal(result, sprite->sequence ? sprite->sequence->playbackSpeedType : sprite->speed_type);
}

// Works like F_SpriteGetSpeedType: the sequence's value wins over the sprite's own, and an unknown
// sprite is reported and gives -1.
void F_SpriteGetSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    if (!sprite)
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
    if (!sprite)
        Result_SetReal(result, -1.0);
    else
        Result_SetReal(result, sprite->sequence ? sprite->sequence->playbackSpeed : sprite->speed);
}

}  // namespace

// Only the setter takes three arguments: sprite, speed and kind. The getters take the sprite
// alone.
const BuiltinRow kResourceSpriteSpeedRows[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3, 0},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1, 0},
    {"sprite_get_speed", F_SpriteGetSpeed, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceSpriteSpeedRows = kResourceSpriteSpeedRows;
