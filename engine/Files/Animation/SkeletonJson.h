// The skeleton JSON reader (docs/skeleton-formats.md): text to skeleton
// data, with region and mesh attachments taken from one atlas.
#pragma once

#include <cstdint>

struct Atlas;
struct AttachmentLoader;
struct SkeletonData;

struct SkeletonJson {
    AttachmentLoader* loader;
    // The last read's error text, or null.
    char* error;
};

// Null when memory is short.
SkeletonJson* SkeletonJson_Create(Atlas* atlas);
// The data read from `length` bytes of text, or null with the reason in
// SkeletonJson_GetError and Skeleton_LastErrorText.
SkeletonData* SkeletonJson_ReadData(SkeletonJson* json, const char* text, int32_t length);
// Empty when the last read succeeded.
const char* SkeletonJson_GetError(const SkeletonJson* json);
void SkeletonJson_Dispose(SkeletonJson* json);
