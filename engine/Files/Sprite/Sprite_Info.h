// The description of a sprite that sprite_get_info hands to script code.
#pragma once

#include <cstdint>

class CSprite;
class VXObjectBase;

// What the skeletal animation and sequence code add to a sprite's
// description. Null entries: no sprite has a sequence of its own.
struct SpriteInfoLookups {
    // The members of a skeleton sprite's skeleton data, from "num_atlas" on.
    void (*addSkeletonMembers)(const CSprite& sprite, VXObjectBase* info);
    // The playback speed and speed type of the sprite's own sequence; false for none.
    bool (*sequenceSpeed)(const CSprite& sprite, double* speed, int32_t* speedType);
    // "messages" and "frame_info" of the sprite's own sequence.
    void (*addSequenceMembers)(const CSprite& sprite, VXObjectBase* info);
};
extern SpriteInfoLookups g_SpriteInfoLookups;

VXObjectBase* Sprite_NewInfoStruct(const CSprite& sprite);
// An empty struct of the description's kind.
VXObjectBase* SpriteInfo_NewStruct();
