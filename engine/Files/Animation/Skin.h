// Skins: named sets of attachments, each under a slot index and a name.
// A skin holds its attachments (Attachment_Hold) and lets go of them when
// disposed; entries stay in the order they were set, for iteration.
#pragma once

#include <cstdint>

struct Attachment;
struct SkinIndex;

struct SkinEntry {
    int32_t slotIndex;
    char* name;
    Attachment* attachment;
};

struct Skin {
    char* name;
    int32_t entryCount;
    int32_t entryCapacity;
    SkinEntry* entries;
    SkinIndex* index;
};

Skin* Skin_Create(const char* name);
// Holds the attachment, in place of one under the same slot and name.
// False when memory is short.
bool Skin_SetAttachment(Skin* skin, int32_t slotIndex, const char* name, Attachment* attachment);
// Null when the skin has nothing under that slot and name.
Attachment* Skin_GetAttachment(const Skin* skin, int32_t slotIndex, const char* name);
// Sets every attachment of the other skin in this one.
bool Skin_AddSkin(Skin* skin, const Skin* other);
void Skin_Dispose(Skin* skin);
