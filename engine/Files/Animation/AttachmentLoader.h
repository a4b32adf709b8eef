// Makes attachments for an atlas: region and mesh attachments take the
// atlas region their path names.
#pragma once

#include "Files/Animation/Attachment.h"

struct Atlas;

struct AttachmentLoader {
    Atlas* atlas;
};

AttachmentLoader* AttachmentLoader_Create(Atlas* atlas);
// A new attachment with one holder, or null with Skeleton_LastErrorText
// (a region or mesh whose path names no region of the atlas).
Attachment* AttachmentLoader_NewAttachment(AttachmentLoader* loader, AttachmentType type, const char* name,
                                           const char* path);
void AttachmentLoader_Dispose(AttachmentLoader* loader);
