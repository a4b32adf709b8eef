// Skeleton sprite payloads: the bytes of a kind-2 SPRT record after its
// header, holding the skeleton JSON and atlas texts (stored scrambled) and
// the page images; and the files a skeleton is added from at run time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/SkeletonText.h"

namespace lxdata {

struct SkeletonPageBytes {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;  // an image file, or any bytes a test wants
};

struct SkeletonPayloadDesc {
    // 0 and 1 write the first page alone after the texts; 2 and 3 a page count
    // and one record per page. Any other version writes the page records.
    int32_t version = 3;
    std::string json, atlas;  // plain; the writer scrambles them
    std::vector<SkeletonPageBytes> pages;
    // Set to write other lengths than the texts' own (bytes written stay the texts).
    int64_t jsonLength = -1, atlasLength = -1;
};

std::vector<uint8_t> BuildSkeletonPayload(const SkeletonPayloadDesc& payload);
// The bytes of a text as game data stores it.
std::vector<uint8_t> ScrambleSkeletonText(const std::string& text);
// A payload of the skeleton's texts with its page images as "RAW " blobs.
SkeletonPayloadDesc SkeletonPayloadOf(const SkeletonDesc& skeleton, int32_t version = 3);
// "<name>.atlas" and "<name>.json" with the skeleton's texts, for sprite_add.
std::vector<std::pair<std::string, std::string>> SkeletonFiles(const SkeletonDesc& skeleton, const std::string& name);

}  // namespace lxdata
