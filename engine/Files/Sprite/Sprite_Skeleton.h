// The sprite side of skeleton sprites: the skeleton payload of a SPRT record,
// the report of a skeleton that did not load, and the count of those reports
// that start-up turns into one error.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
struct SkeletonSprite;

// Loads the payload of a kind-2 record (`size` bytes from `payload`): the
// version word, a word not read, the JSON and atlas lengths, then for
// versions 0 and 1 the page image's byte size, width and height and for
// versions 2 and 3 the page count, then the texts and images. Null for an
// unknown version; otherwise the skeleton, loaded or not. The reason of a
// failure is in Skeleton_LastErrorText.
SkeletonSprite* Skeleton_LoadPayload(const uint8_t* payload, uint64_t size);

// Formats "Skeleton Error Detected: %s - %s\n" with the sprite's name and the
// runtime's last error text, keeps it as the last error text, writes it
// between rows of exclamation marks to the error console and counts it.
void Skeleton_ReportLoadFailure(const char* spriteName);
// The reports since the count was last reset (each load of the SPRT chunk resets it).
int32_t Skeleton_LoadErrorCount();
void Skeleton_ResetLoadErrors();
// The frame a skeleton sprite's draw poses: wrapped by the frames of the
// current drawing instance's animation, else by the sprite's first animation
// at the sprite's speed and turned into frames of the game speed.
float SpriteSkeleton_DrawFrame(const CSprite& sprite, float frame);
// The instance's image index wrapped by the frames of its animation.
float SpriteSkeleton_InstanceFrame(const CSprite& sprite, CInstance* instance);

// Hands one error naming the count and the last error text to the error
// print when any report was made.
void Skeleton_ReportLoadErrors();
