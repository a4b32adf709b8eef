// Animation curves (ACRV): each record with its channels and their points inline.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

// Writes one channel directly after the curve header or the previous channel, with no offset of
// its own, so channels must go out in list order.
void WriteAnimCurveChannel(ChunkBody& body, const AnimCurveChannelDesc& channel)
{
    body.OptStr(channel.name ? &*channel.name : nullptr).S32(channel.type).S32(channel.iterations);
    // A given pointCount replaces the real number of points, so the written count can differ from
    // the points that follow it.
    body.U32(channel.pointCount ? *channel.pointCount : uint32_t(channel.points.size()));
    for (const AnimCurvePointDesc& point : channel.points)
        body.F32(point.x).F32(point.value).F32(point.inDx).F32(point.inDy).F32(point.outDx).F32(point.outDy);
}

ChunkBody BuildAnimCurves(const std::vector<std::optional<AnimCurveDesc>>& curves, std::optional<uint32_t> curveCount)
{
    ChunkBody body;
    body.U32(1).U32(curveCount ? *curveCount : uint32_t(curves.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * curves.size());
    for (size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i])
            continue;
        const AnimCurveDesc& curve = *curves[i];
        // The two leading words put the table at 8, so the slot of curve 2 is at 16. A missing
        // curve is still counted and keeps its zero slot.
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.OptStr(curve.name ? &*curve.name : nullptr).U32(0).U32(uint32_t(curve.channels.size()));
        for (const AnimCurveChannelDesc& channel : curve.channels)
            WriteAnimCurveChannel(body, channel);
    }
    return body;
}

}  // namespace lxdata
