// Readers of the sprite builtins' arguments.
#pragma once

#include "Files/Code/Arguments.h"
#include "Files/Sprite/Sprite_Table.h"

// The sprite at the argument's index; null for none.
inline CSprite* SpriteArg(const RValue* args, int index = 0)
{
    return Sprite_Get(Arg_GetInt32(args, index));
}

// Switches read as integers: on above 0.
inline bool FlagArg(const RValue* args, int index)
{
    return Arg_GetInt32(args, index) > 0;
}
