// Objects (OBJT): each record with its physics fields by format version and
// its event table: type lists, event entries and their action records.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

void WriteEvent(ChunkBody& body, const ObjectEventDesc& event)
{
    body.S32(event.subtype).S32(event.actionCount);
    const uint32_t actionsAt = body.Size();
    // A negative actionCount is written as given but reserves no slots, and the loop below does
    // not run for it either.
    body.Zeros(4 * size_t(event.actionCount > 0 ? event.actionCount : 0));
    for (int32_t a = 0; a < event.actionCount; ++a) {
        body.PatchHere(actionsAt + uint32_t(4 * a), body.Size());
        // The action record is zero up to the code index, and each action of an event gets the
        // same one.
        body.Zeros(kActionCodeIndex).S32(event.codeIndex);
    }
}

void WriteEventTable(ChunkBody& body, const ObjectDesc& object)
{
    body.S32(object.eventTypes);
    const uint32_t typesAt = body.Size();
    // eventTypes must not be negative, since the cast to size_t would turn it into a huge size.
    body.Zeros(4 * size_t(object.eventTypes));
    for (int32_t type = 0; type < object.eventTypes; ++type) {
        std::vector<const ObjectEventDesc*> events;
        // Gathers the events of one type in their given order. An event whose type is outside 0 to
        // eventTypes - 1 matches no pass and is not written.
        for (const ObjectEventDesc& event : object.events) {
            if (event.type == type)
                events.push_back(&event);
        }
        // A type without events still gets an offset, to a list with count 0, so no type slot
        // stays zero.
        body.PatchHere(typesAt + uint32_t(4 * type), body.Size());
        body.S32(int32_t(events.size()));
        const uint32_t entriesAt = body.Size();
        body.Zeros(4 * events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            body.PatchHere(entriesAt + uint32_t(4 * i), body.Size());
            WriteEvent(body, *events[i]);
        }
    }
}

void WriteObject(ChunkBody& body, const ObjectDesc& object, uint8_t version)
{
    body.OptStr(object.name ? &*object.name : nullptr).U32(object.sprite);
    body.U32(object.visible).U32(object.managed).U32(object.solid).S32(object.depth);
    body.U32(object.persistent).S32(object.parent).S32(object.mask);
    // Objects before version 6 have no physics part, and their event table follows the mask
    // directly.
    if (version >= 6) {
        body.U32(object.physics).U32(object.sensor).S32(object.shape).F32(object.density);
        body.F32(object.restitution).S32(object.group).F32(object.linearDamping).F32(object.angularDamping);
        // The point count stands before the version 9 fields but the points come after them, so
        // these steps cannot be merged.
        body.S32(int32_t(object.points.size()));
        if (version >= 9)
            body.F32(object.friction).U32(object.awake).U32(object.kinematic);
        for (const auto& [x, y] : object.points)
            body.F32(x).F32(y);
    }
    // The event table follows the points inline without an offset to it, so it has to be written
    // last.
    WriteEventTable(body, object);
}

}  // namespace

// Missing objects keep their place with a zero slot, so the sprite, parent and mask numbers of
// other records are not shifted by them.
ChunkBody BuildObjects(const ObjectsDesc& desc)
{
    ChunkBody body;
    body.U32(uint32_t(desc.objects.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * desc.objects.size());
    for (size_t i = 0; i < desc.objects.size(); ++i) {
        if (!desc.objects[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteObject(body, *desc.objects[i], desc.formatVersion);
    }
    return body;
}

}  // namespace lxdata
