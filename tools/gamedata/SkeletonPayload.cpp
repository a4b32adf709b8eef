/*
 * Serialises a skeleton into the bytes a sprite record carries. SkeletonPayloadOf gathers texts
 * and page images from a description, and BuildSkeletonPayload writes them through a ChunkBody: a
 * fixed header, both scrambled texts, then the pages. The two steps are apart so that a caller can
 * alter the payload, such as its lengths or version, in between. The order of the writes is the
 * format, so no field can move alone.
 */
#include "tools/gamedata/SkeletonPayload.h"

#include "engine/Files/Animation/SkeletonTextKey.h"
#include "tools/gamedata/ChunkBody.h"
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

uint32_t LengthOf(int64_t wanted, const std::string& text)
{
    // Any negative length means "use the text's own size", so 0 is an override that writes a zero
    // length.
    return uint32_t(wanted >= 0 ? wanted : int64_t(text.size()));
}

}  // namespace

std::vector<uint8_t> ScrambleSkeletonText(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The key restarts from the seed on each call, so the JSON and the atlas are scrambled
    // independently of each other. Each sum wraps modulo 256, keeping one output byte per input
    // byte.
    uint8_t key = kSkeletonTextSeed;
    for (uint8_t& byte : bytes) {
        byte = uint8_t(byte + key);
        key = SkeletonTextKey_Next(key);
    }
    return bytes;
}

std::vector<uint8_t> BuildSkeletonPayload(const SkeletonPayloadDesc& payload)
{
    const bool single = payload.version == 0 || payload.version == 1;
    // Stands in for the first page when there is none, so versions 0 and 1 then write size, width
    // and height as 0. It must outlive the reference bound to it below.
    const SkeletonPageBytes none;
    const SkeletonPageBytes& first = payload.pages.empty() ? none : payload.pages.front();
    ChunkBody body;
    body.S32(payload.version).U32(0);
    body.U32(LengthOf(payload.jsonLength, payload.json)).U32(LengthOf(payload.atlasLength, payload.atlas));
    if (single)
        body.U32(uint32_t(first.bytes.size())).S32(first.width).S32(first.height);
    else
        body.U32(uint32_t(payload.pages.size()));
    const std::vector<uint8_t> json = ScrambleSkeletonText(payload.json);
    const std::vector<uint8_t> atlas = ScrambleSkeletonText(payload.atlas);
    body.Bytes(json.data(), json.size()).Bytes(atlas.data(), atlas.size());
    if (single) {
        body.Bytes(first.bytes.data(), first.bytes.size());
        return body.bytes;
    }
    for (const SkeletonPageBytes& page : payload.pages) {
        body.S32(page.width).S32(page.height).U32(uint32_t(page.bytes.size()));
        body.Bytes(page.bytes.data(), page.bytes.size());
    }
    return body.bytes;
}

SkeletonPayloadDesc SkeletonPayloadOf(const SkeletonDesc& skeleton, int32_t version)
{
    SkeletonPayloadDesc payload;
    payload.version = version;
    payload.json = SkeletonJsonText(skeleton);
    payload.atlas = SkeletonAtlasText(skeleton);
    for (const SkeletonPageImage& image : SkeletonPageImages(skeleton))
        payload.pages.push_back(
            {image.width, image.height, RawPixels(uint32_t(image.width), uint32_t(image.height), image.pixels)});
    return payload;
}

std::vector<std::pair<std::string, std::string>> SkeletonFiles(const SkeletonDesc& skeleton, const std::string& name)
{
    return {{name + ".atlas", SkeletonAtlasText(skeleton)}, {name + ".json", SkeletonJsonText(skeleton)}};
}

}  // namespace lxdata
