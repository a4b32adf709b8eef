/*
 * Makes attachments and frees them by counting holders. Attachment_Create gives the maker the
 * first hold, Attachment_Hold adds one for each further sharer, and every hold must be matched by
 * one Attachment_Dispose. The type field decides which record the memory is, so allocation and
 * freeing must agree on it.
 */
#include "Files/Animation/Attachment.h"

#include "Files/Animation/Skeleton_Memory.h"

namespace {

Attachment* Allocate(AttachmentType type)
{
    switch (type) {
    case ATTACHMENT_REGION:
        return SKELETON_NEW(RegionAttachment);
    case ATTACHMENT_BOUNDING_BOX:
        return SKELETON_NEW(BoundingBoxAttachment);
    case ATTACHMENT_MESH:
        return SKELETON_NEW(MeshAttachment);
    case ATTACHMENT_CLIPPING:
        return SKELETON_NEW(ClippingAttachment);
    case ATTACHMENT_POINT:
    case ATTACHMENT_PATH:
        return SKELETON_NEW(Attachment);
    }
    // Reached for a number that is not a listed type, such as 5; Attachment_Create then returns
    // null.
    return nullptr;
}

bool HasVertices(AttachmentType type)
{
    // These are the records built on VertexAttachment. The cast in Attachment_Dispose is valid for
    // them alone, so a new type with vertices must be added here too.
    return type == ATTACHMENT_BOUNDING_BOX || type == ATTACHMENT_MESH || type == ATTACHMENT_CLIPPING;
}

}  // namespace

Attachment* Attachment_Create(AttachmentType type, const char* name)
{
    Attachment* attachment = Allocate(type);
    if (!attachment)
        return nullptr;
    attachment->type = type;
    attachment->colour = kSkeletonWhite;
    attachment->holders = 1;
    attachment->name = Skeleton_CopyText(name ? name : "");
    if (type == ATTACHMENT_REGION) {
        auto* region = static_cast<RegionAttachment*>(attachment);
        region->scaleX = 1.0f;
        region->scaleY = 1.0f;
    }
    if (!attachment->name) {
        MemoryManager_Free(attachment);
        return nullptr;
    }
    return attachment;
}

void Attachment_Hold(Attachment* attachment)
{
    if (attachment)
        ++attachment->holders;
}

void Attachment_Dispose(Attachment* attachment)
{
    if (!attachment || --attachment->holders > 0)
        return;
    // The atlas region and a clipping attachment's end slot are borrowed, so they are left alone.
    if (HasVertices(attachment->type))
        MemoryManager_Free(static_cast<VertexAttachment*>(attachment)->vertices);
    if (attachment->type == ATTACHMENT_REGION)
        MemoryManager_Free(static_cast<RegionAttachment*>(attachment)->path);
    if (attachment->type == ATTACHMENT_MESH) {
        auto* mesh = static_cast<MeshAttachment*>(attachment);
        MemoryManager_Free(mesh->path);
        MemoryManager_Free(mesh->regionUVs);
        MemoryManager_Free(mesh->uvs);
        MemoryManager_Free(mesh->triangles);
    }
    MemoryManager_Free(attachment->name);
    MemoryManager_Free(attachment);
}
