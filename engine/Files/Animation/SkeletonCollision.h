// Collision questions about skeleton sprites, asked of the bounding-box
// polygons of a posed skeleton: the box an instance collides with, points,
// segments, rectangles, ellipses, other skeletons and sprite masks, and the
// slots whose attachments hold a point. Every test first poses the record,
// in the screen's y-down coordinates the drawing uses.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
struct SkeletonInstance;
struct SkeletonSprite;
struct SpriteBox;

// The pose arguments of the tests.
struct SkeletonPose {
    float frame, x, y, xscale, yscale, angle;
};

// Poses with the current skeleton owner as instance and answers the bounds'
// box, each edge + 0.5 truncated; false, without posing, when the bounds had
// no polygon at their last update.
bool SkeletonInstance_GetBoundingBox(SkeletonInstance* record, int32_t box[4], const SkeletonPose& pose);
// The bounds of the current pose, without advancing; false without polygons.
bool SkeletonInstance_GetMinMax(SkeletonInstance* record, float* minX, float* minY, float* maxX, float* maxY);
// The polygons of the current pose (world transforms as they are).
int32_t SkeletonInstance_GetBoundsCount(SkeletonInstance* record);
// Polygon `index` of the current pose: its attachment's name and a new array
// of its x, y pairs (*points of them) that the caller frees; false for a bad index.
bool SkeletonInstance_GetBounds(SkeletonInstance* record, int32_t index, const char** name, int32_t* points,
                                float** coordinates);

bool SkeletonInstance_CollidePoint(SkeletonInstance* record, const SkeletonPose& pose, float px, float py);
bool SkeletonInstance_CollideLine(SkeletonInstance* record, const SkeletonPose& pose, float x1, float y1, float x2,
                                  float y2);
// Meets the diagonal or an edge: a polygon wholly inside is not found.
bool SkeletonInstance_CollideRectangle(SkeletonInstance* record, const SkeletonPose& pose, float x1, float y1, float x2,
                                       float y2);
// The ellipse inscribed in the box (left, top, right, bottom), by pixels.
bool SkeletonInstance_CollideEllipse(SkeletonInstance* record, const SkeletonPose& pose, float left, float top,
                                     float right, float bottom);
// An edge of the other's polygons meets this record's.
bool SkeletonInstance_CollideSkeleton(SkeletonInstance* record, const SkeletonPose& pose, SkeletonInstance* other,
                                      const SkeletonPose& otherPose);
// A pixel of the other sprite's mask (its frame, placed at its pose) inside the polygons.
bool SkeletonInstance_CollideSprite(SkeletonInstance* record, const SkeletonPose& pose, const CSprite* other,
                                    const SpriteBox& otherBox, int32_t otherFrame, const SkeletonPose& otherPose);

// Replaces the list's items with the names of the slots whose attachments
// hold the point, the topmost first: the instance's state (with the named
// animation and skin when given) posed with it as owner, else a state made
// for the call.
void SkeletonSprite_FindSlotsAtPoint(SkeletonSprite* sprite, CInstance* instance, const char* animation,
                                     const char* skin, const SkeletonPose& pose, float px, float py, int32_t list);
