// Texture groups (TGIN): a version, then records of a name and five lists.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

// Writes each texture group as a name and five list offsets, with the lists themselves, each a
// count and its values, right behind the record.
ChunkBody BuildTextureGroups(const std::vector<TextureGroupDesc>& groups, uint32_t version)
{
    ChunkBody body;
    body.U32(version).U32(uint32_t(groups.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupDesc& group = groups[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.Str(group.name);
        const uint32_t listsAt = body.Size();
        body.Zeros(4 * 5);
        // The order fixes which offset word belongs to which list; fonts, for example, are at
        // listsAt + 12.
        const std::vector<uint32_t>* lists[] = {&group.textures, &group.sprites, &group.skeletons, &group.fonts,
                                                &group.tilesets};
        for (size_t l = 0; l < 5; ++l) {
            // An empty list still gets an offset, which leads to a count of 0.
            body.PatchHere(listsAt + uint32_t(4 * l), body.Size());
            body.U32(uint32_t(lists[l]->size()));
            for (uint32_t value : *lists[l])
                body.U32(value);
        }
    }
    return body;
}

}  // namespace lxdata
