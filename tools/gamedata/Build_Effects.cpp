/*
 * Writes effects as a leading 1, a count, an offset table and records of two strings, patching
 * each slot as its record begins.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

ChunkBody BuildEffects(const std::vector<EffectDesc>& effects)
{
    ChunkBody body;
    body.U32(1).U32(uint32_t(effects.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.Str(effects[i].name).Str(effects[i].json);
    }
    return body;
}

}  // namespace lxdata
