// The bodies of the sprite builtins of the resource family.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// The sprite table.
void F_SpriteExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// All these bodies take the sprite index as their first argument unless noted, and are reached
// through the rows of kResourceFunctions, so a new one needs a row as well.
void F_SpriteGetName(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// From here to F_SpriteGetBBoxBottom the getters answer -1 for an unknown sprite and print
// nothing.
void F_SpriteGetNumber(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetWidth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetHeight(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetXOffset(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetYOffset(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetBBoxMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetBBoxLeft(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetBBoxRight(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetBBoxTop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetBBoxBottom(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Here begin the bodies that change a sprite. Most give no answer and leave result alone.
void F_SpriteCollisionMask(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The one body in this group that touches no sprite.
void F_SpriteZero(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSetOffset(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSetBBoxMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSetBBox(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSetAlphaFromSprite(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes a file name first, not a sprite index.
void F_SpriteAdd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes a surface first and answers with the index of a new sprite, while F_SpriteAddFromSurface
// takes an existing sprite first and the surface second.
void F_SpriteCreateFromSurface(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteAddFromSurface(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteReplace(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Needs the bitmaps kept in memory for every frame; F_SpriteSave needs only the one it writes.
void F_SpriteSaveStrip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Bitmap sprites only: vector and skeleton sprites are refused with a message.
void F_SpriteDuplicate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Assign and merge both change the first sprite and read the second, under the same checks.
void F_SpriteAssign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteMerge(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSave(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The four residency builtins answer 0 or -1. The Multi forms take one array of indices in place
// of a single index.
void F_SpritePrefetch(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteFlush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpritePrefetchMulti(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteFlushMulti(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The speed builtins are registered only for version 2 data.
void F_SpriteSetSpeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetSpeedType(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteGetSpeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// This and F_SpriteSetNineslice check argc themselves and refuse any other count.
void F_SpriteGetNineslice(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SpriteSetNineslice(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes no arguments and answers with an object, not a number.
void F_SpriteNinesliceCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
