// Paths (PATH): each record with its control points inline; an empty slot
// writes offset 0.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

ChunkBody BuildPaths(const std::vector<std::optional<PathDesc>>& paths)
{
    ChunkBody body;
    body.U32(uint32_t(paths.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i])
            continue;
        const PathDesc& path = *paths[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.OptStr(path.name ? &*path.name : nullptr).U32(path.kind).U32(path.closed).U32(path.precision);
        body.U32(uint32_t(path.points.size()));
        for (const PathPointDesc& point : path.points)
            body.F32(point.x).F32(point.y).F32(point.speed);
    }
    return body;
}

}  // namespace lxdata
