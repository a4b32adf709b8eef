/*
 * Keeps a skin's attachments in an array, with a hash map from slot index and name to the array
 * position, so that a lookup needs no walk. Skin_SetAttachment is where entries are added and
 * keeps the two in step; Skin_AddSkin goes through it. Each entry owns its copy of the name and
 * one hold on its attachment, and Skin_Dispose gives both back.
 */
#include "Files/Animation/Skin.h"

#include <new>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Base/Checksum.h"
#include "Platform/Hash.h"

// A slot index and a name, the key of a skin's entries.
struct SkinKey {
    int32_t slotIndex;
    const char* name;
};

struct SkinKeyTraits {
    // An odd multiplier gives each slot index a different product, so one name in two slots never
    // gets the same hash.
    static uint32_t Hash(SkinKey key) { return CStr_Hash(key.name) ^ (uint32_t(key.slotIndex) * 0x9E3779B1u); }
    static bool Equal(SkinKey a, SkinKey b) { return a.slotIndex == b.slotIndex && CStr_Equals(a.name, b.name); }
};

// Entry numbers by slot index and name; the keys' names are the entries'.
struct SkinIndex {
    CHashMap<SkinKey, int32_t, SkinKeyTraits> entries;
};

Skin* Skin_Create(const char* name)
{
    Skin* skin = SKELETON_NEW(Skin);
    if (!skin)
        return nullptr;
    void* index = LX_ALLOC(sizeof(SkinIndex), true);
    skin->index = index ? new (index) SkinIndex() : nullptr;
    skin->name = Skeleton_CopyText(name ? name : "");
    if (!skin->index || !skin->name) {
        // Works on a half-made skin: the record starts zero-filled, so there are no entries and a
        // missing index is skipped.
        Skin_Dispose(skin);
        return nullptr;
    }
    return skin;
}

bool Skin_SetAttachment(Skin* skin, int32_t slotIndex, const char* name, Attachment* attachment)
{
    if (!skin || !name || !attachment)
        return false;
    if (const auto* found = skin->index->entries.Find({slotIndex, name})) {
        SkinEntry& entry = skin->entries[found->value];
        // Held before the old one is let go, since both may be the same attachment and its last
        // hold could be dropped.
        Attachment_Hold(attachment);
        Attachment_Dispose(entry.attachment);
        entry.attachment = attachment;
        return true;
    }
    // Room is made before the index is touched, so that nothing can fail after the insert and
    // leave the index naming a missing entry.
    if (!Skeleton_Reserve(&skin->entries, &skin->entryCapacity, skin->entryCount + 1))
        return false;
    char* copy = Skeleton_CopyText(name);
    // The key uses the copy, not the caller's name, because it must live as long as the entry.
    if (!copy || !skin->index->entries.Insert({slotIndex, copy}, skin->entryCount)) {
        MemoryManager_Free(copy);
        return false;
    }
    Attachment_Hold(attachment);
    skin->entries[skin->entryCount++] = {slotIndex, copy, attachment};
    return true;
}

Attachment* Skin_GetAttachment(const Skin* skin, int32_t slotIndex, const char* name)
{
    if (!skin || !name)
        return nullptr;
    const auto* found = skin->index->entries.Find({slotIndex, name});
    return found ? skin->entries[found->value].attachment : nullptr;
}

bool Skin_AddSkin(Skin* skin, const Skin* other)
{
    if (!skin || !other)
        return false;
    for (int32_t i = 0; i < other->entryCount; ++i) {
        const SkinEntry& entry = other->entries[i];
        // Entries set before a failure stay in the skin.
        if (!Skin_SetAttachment(skin, entry.slotIndex, entry.name, entry.attachment))
            return false;
    }
    return true;
}

void Skin_Dispose(Skin* skin)
{
    if (!skin)
        return;
    for (int32_t i = 0; i < skin->entryCount; ++i) {
        Attachment_Dispose(skin->entries[i].attachment);
        MemoryManager_Free(skin->entries[i].name);
    }
    if (skin->index) {
        skin->index->~SkinIndex();
        MemoryManager_Free(skin->index);
    }
    MemoryManager_Free(skin->entries);
    MemoryManager_Free(skin->name);
    MemoryManager_Free(skin);
}
