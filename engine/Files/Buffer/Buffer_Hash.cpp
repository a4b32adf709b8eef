// Digests and base64 text of a buffer's bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <openssl/evp.h>
#include <zlib.h>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/String_Text.h"
#include "Platform/MemoryManager.h"

namespace {

// Calls visit(bytes, count) for the pieces of a hashed range: a negative size
// means the whole buffer; a wrap buffer runs on from its start.
template <typename Visit>
void ForEachPiece(const IBuffer& buffer, int32_t offset, int32_t length, Visit visit)
{
    const int32_t size = buffer.size;
    // An empty buffer gets no visit; without this return the remainder would divide by zero.
    if (size <= 0)
        return;
    if (length < 0)
        length = size;
    if (buffer.type == BUFFER_WRAP) {
        offset = int32_t(((int64_t(offset) % size) + size) % size);
    } else {
        // An offset out of range moves to the nearest byte, so offset 25 in a buffer of 10 starts
        // at the last byte.
        offset = std::clamp(offset, 0, size - 1);
        length = std::min(length, size - offset);
    }
    int64_t left = length;
    while (left > 0) {
        // Size 10, offset 8, length 15 in a wrap buffer gives pieces of 2, 10 and 3. Other buffers
        // have had length cut, so one piece covers them.
        const int32_t piece = int32_t(std::min<int64_t>(left, size - offset));
        visit(buffer.data + offset, piece);
        left -= piece;
        offset = 0;
    }
}

void SetHex(RValue* out, const uint8_t* digest, unsigned count)
{
    char text[2 * EVP_MAX_MD_SIZE + 1];
    // Each call writes two digits and a zero, and the next call overwrites that zero.
    for (unsigned i = 0; i < count; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    text[2 * count] = '\0';
    RValue_Free(out);
    RValue_SetString(out, text);
}

void Digest(const IBuffer& buffer, const EVP_MD* kind, RValue* out, int32_t offset, int32_t length)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, kind, nullptr);
    ForEachPiece(buffer, offset, length,
                 [context](const uint8_t* bytes, int32_t count) { EVP_DigestUpdate(context, bytes, size_t(count)); });
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned count = 0;
    EVP_DigestFinal_ex(context, digest, &count);
    EVP_MD_CTX_free(context);
    SetHex(out, digest, count);
}

}  // namespace

void IBuffer::MD5(RValue* out, int32_t offset, int32_t length)
{
    // An empty buffer leaves out as it was, whereas SHA1 below then gives the digest of no bytes.
    if (size <= 0)
        return;
    Digest(*this, EVP_md5(), out, offset, length);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t length)
{
    Digest(*this, EVP_sha1(), out, offset, length);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t length)
{
    uLong crc = 0;
    // Each call goes on from the last crc, so a range that wraps gives the same value as the same
    // bytes in one run.
    ForEachPiece(*this, offset, length,
                 [&crc](const uint8_t* bytes, int32_t count) { crc = crc32_z(crc, bytes, size_t(count)); });
    RValue_Free(out);
    // The register itself, without the final inversion zlib applies.
    RValue_SetReal(out, double(~uint32_t(crc)));
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t length)
{
    // Encoding is limited to the used bytes, while the digests above range over the buffer's full
    // size.
    UsedRange(&offset, &length);
    // Four characters for every three bytes begun; none past the string limit.
    const uint64_t encoded = (uint64_t(std::max(length, 0)) + 2) / 3 * 4;
    // Four bytes need (4 + 2) / 3 * 4 = 8 characters. Without a record out keeps its old value.
    RefString* record = String_NewRecord(encoded);
    if (!record)
        return;
    // Makes an empty range give an empty string.
    record->text[0] = '\0';
    if (length > 0)
        base64_encode(reinterpret_cast<const char*>(data + offset), length, record->text, encoded + 1);
    Result_SetRecord(*out, record);
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t length)
{
    const int decodedLength = text ? base64_DecodedLength(text) : 0;
    if (decodedLength <= 0)
        return false;
    // Decoded into a block of its own first, because the destination may have to grow or wrap,
    // which CopyMemoryToBuffer takes care of.
    auto* decoded = static_cast<char*>(LX_ALLOC(uint64_t(decodedLength), true));
    base64_decode(text, size_t(decodedLength), decoded, false);
    // length limits the decoded bytes that are copied, and a negative one takes them all.
    CopyMemoryToBuffer(this, reinterpret_cast<uint8_t*>(decoded), decodedLength, 0, length, destinationOffset,
                       type == BUFFER_GROW || size == 0, type == BUFFER_WRAP, false);
    MemoryManager_Free(decoded);
    return true;
}
