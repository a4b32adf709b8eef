// Attachments: what a slot shows or holds. Plain records sharing the
// Attachment head; the type says which record it is. Skins share their
// attachments, so an attachment counts its holders.
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonColour.h"

struct AtlasRegion;
struct Bone;
struct Slot;
struct SlotData;

enum AttachmentType : int32_t {
    ATTACHMENT_REGION = 0,
    ATTACHMENT_BOUNDING_BOX = 1,
    ATTACHMENT_MESH = 2,
    // Read and kept, never drawn.
    ATTACHMENT_POINT = 3,
    ATTACHMENT_PATH = 4,
    ATTACHMENT_CLIPPING = 6,
};

struct Attachment {
    AttachmentType type;
    char* name;
    SkeletonColour colour;
    int32_t holders;
};

// An image on one atlas region, placed in its bone's space. Corners run
// bottom-left, top-left, top-right, bottom-right of the image as shown.
struct RegionAttachment : Attachment {
    char* path;
    AtlasRegion* region;
    float x;
    float y;
    float scaleX;
    float scaleY;
    float rotation;
    float width;
    float height;
    // The corners in the bone's space, from updateOffset.
    float offset[8];
    float uvs[8];

    // Places the corners from size, position, scales, rotation and the region's trim.
    void updateOffset();
};

// Points in the bone's space: vertexCount floats, x and y of each point.
struct VertexAttachment : Attachment {
    int32_t vertexCount;
    float* vertices;
};

struct BoundingBoxAttachment : VertexAttachment { };

struct MeshAttachment : VertexAttachment {
    char* path;
    AtlasRegion* region;
    // Per point: u, v across the region's image as shown (v down), and the
    // same on the atlas page.
    float* regionUVs;
    float* uvs;
    int32_t triangleCount;  // indices, three per triangle
    uint16_t* triangles;
};

// Clips the slots drawn after its own up to and including the end slot
// (none: up to the last).
struct ClippingAttachment : VertexAttachment {
    SlotData* endSlot;
};

// A new attachment of the type with one holder, white; null when memory is short.
Attachment* Attachment_Create(AttachmentType type, const char* name);
void Attachment_Hold(Attachment* attachment);
// Lets go of one hold; the last frees the attachment.
void Attachment_Dispose(Attachment* attachment);

// Takes the region's image: its full size as width and height, and its uvs.
void RegionAttachment_SetRegion(RegionAttachment* attachment, AtlasRegion* region);
// The four corners in world space: 8 floats.
void RegionAttachment_ComputeWorldVertices(const RegionAttachment* attachment, const Bone* bone, float* out);

// The points in world space through the slot's bone: vertexCount floats.
void VertexAttachment_ComputeWorldVertices(const VertexAttachment* attachment, const Slot* slot, float* out);

// The page uvs from the region and the region uvs.
void MeshAttachment_UpdateUVs(MeshAttachment* attachment);
