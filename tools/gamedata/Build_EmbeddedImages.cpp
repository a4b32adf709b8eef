// Embedded images (EMBI): a version, then pairs of a name and a TPAG entry.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

ChunkBody BuildEmbeddedImages(const std::vector<EmbeddedImageDesc>& images, uint32_t version)
{
    ChunkBody body;
    body.U32(version).U32(uint32_t(images.size()));
    for (const EmbeddedImageDesc& image : images) {
        body.Str(image.name);
        if (image.entry.empty())
            body.U32(0);
        else
            body.OffsetOf(image.entry);
    }
    return body;
}

}  // namespace lxdata
