// What the IDE looks into by number or address: instances, structs,
// arrays, buffers, and the pixels of texture pages and surfaces. Addresses
// from the IDE are only compared with the collector's live objects, never
// followed.
#pragma once

#include <cstdint>

class IBuffer;
class VXObjectBase;

// Command 7: each id, then 0, or 1 and the instance.
void Debug_WriteInstances(IBuffer* reply, IBuffer* request);
// Command 8: each address, then 0, or 1 and the struct's members by name.
void Debug_WriteStructs(IBuffer* reply, IBuffer* request);
// Command 12: each address, its length twice around a 0, and its values.
void Debug_WriteArrays(IBuffer* reply, IBuffer* request);
// Command 16: pages of 1024 bytes of buffers.
void Debug_WriteBufferViews(IBuffer* reply, IBuffer* request);
// The pixels of one images reply at most: a 4096 x 4096 texture page.
constexpr int64_t kImageReplyBytes = int64_t(64) << 20;
// Command 18: the RGBA pixels of texture pages and surfaces, as many as fit
// within kImageReplyBytes; the count says how many entries the reply holds.
void Debug_WriteImages(IBuffer* reply, IBuffer* request);
