/*
 * Makes attachments for names and paths, tying region and mesh attachments to their image in one
 * atlas. The loader borrows the atlas, and the attachments keep pointers to its regions, so it
 * must outlive their use.
 */
#include "Files/Animation/AttachmentLoader.h"

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skeleton_Memory.h"

AttachmentLoader* AttachmentLoader_Create(Atlas* atlas)
{
    AttachmentLoader* loader = SKELETON_NEW(AttachmentLoader);
    if (loader)
        loader->atlas = atlas;
    return loader;
}

Attachment* AttachmentLoader_NewAttachment(AttachmentLoader* loader, AttachmentType type, const char* name,
                                           const char* path)
{
    const bool textured = type == ATTACHMENT_REGION || type == ATTACHMENT_MESH;
    // Looked up before anything is allocated, so a missing image leaves nothing to free. Other
    // types need no image and ignore the path.
    AtlasRegion* region = textured ? Atlas_FindRegion(loader->atlas, path) : nullptr;
    if (textured && !region) {
        Skeleton_FormatLastError("no region \"%s\" in the atlas", path ? path : "");
        return nullptr;
    }
    Attachment* attachment = Attachment_Create(type, name);
    if (!attachment) {
        Skeleton_SetLastErrorText("out of memory");
        return nullptr;
    }
    if (type == ATTACHMENT_REGION) {
        auto* image = static_cast<RegionAttachment*>(attachment);
        image->path = Skeleton_CopyText(path);
        RegionAttachment_SetRegion(image, region);
    } else if (type == ATTACHMENT_MESH) {
        // A mesh gets its region but no uvs yet: MeshAttachment_UpdateUVs works from the region
        // uvs, which are not filled in here.
        auto* mesh = static_cast<MeshAttachment*>(attachment);
        mesh->path = Skeleton_CopyText(path);
        mesh->region = region;
    }
    return attachment;
}

void AttachmentLoader_Dispose(AttachmentLoader* loader)
{
    MemoryManager_Free(loader);
}
