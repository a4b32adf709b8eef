// The eight objects with their events, and the room that places them.
#include <stdexcept>

#include "game/data/CodeTable.h"
#include "game/data/GameDataParts.h"
#include "game/data/Layout.h"

namespace zandrel {

namespace {

// These numbers serve twice: they are stored in the event records, and the subtypes also end the
// code entry names.
constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kDraw = 8;
constexpr int32_t kBeginStep = 1;
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawBegin = 72;
constexpr int32_t kDrawEnd = 73;

struct Event {
    int32_t type;
    int32_t subtype;
};

// Gives the word used in code entry names. Any type without a case of its own is named Draw, so a
// new kind of event needs its case here.
const char* EventName(int32_t type)
{
    switch (type) {
    case kCreate:
        return "Create";
    case kStep:
        return "Step";
    default:
        return "Draw";
    }
}

// An event runs the code entry named after its object, event and subtype.
lxdata::ObjectDesc Object(const std::string& name, int sprite, std::initializer_list<Event> events)
{
    lxdata::ObjectDesc object;
    object.name = name;
    // A sprite of -1, as b_sublist has, wraps to 0xFFFFFFFF.
    object.sprite = uint32_t(sprite);
    for (const Event& event : events) {
        // For bHelp, kDraw and kDrawEnd this makes "lxl_Object_bHelp_Draw_73", which is row 13 of
        // the code table.
        const std::string code = "lxl_Object_" + name + "_" + EventName(event.type) + "_" +
            std::to_string(event.subtype);
        const int index = CodeIndex(code);
        // A name missing from the table stops the build here, before -1 could be stored as a code
        // index.
        if (index < 0)
            throw std::runtime_error("no code entry " + code);
        object.events.push_back({event.type, event.subtype, index});
    }
    return object;
}

}  // namespace

lxdata::ObjectsDesc Zandrel_Objects()
{
    lxdata::ObjectsDesc desc;
    // The list gets its full size first because the objects are then assigned by index. Each must
    // sit at its own number, since the room's instances refer to objects by position.
    desc.objects.resize(kObjectCount);
    desc.objects[kObjHelp] = Object("bHelp", kSprHelpButton, {{kCreate, 0}, {kDraw, kDrawEnd}});
    desc.objects[kObjController] = Object("objController", kSprController, {{kCreate, 0}, {kDraw, kDrawBegin}});
    desc.objects[kObjModeDist] = Object("bModeDist", kSprModeDist, {{kStep, kBeginStep}});
    desc.objects[kObjModeHmp] = Object("bModeHmp", kSprModeHmp, {{kStep, kBeginStep}});
    // A sub-list takes its sprite from the script that creates it.
    desc.objects[kObjSublist] = Object("b_sublist", -1, {{kDraw, kDrawNormal}, {kDraw, kDrawEnd}});
    desc.objects[kObjFile] = Object("bFile", kSprFileButton, {{kCreate, 0}, {kDraw, kDrawEnd}});
    desc.objects[kObjLoad] = Object("bLoad", kSprLoadButton, {{kStep, kBeginStep}});
    desc.objects[kObjView] = Object("bView", kSprViewButton, {{kCreate, 0}, {kDraw, kDrawEnd}});
    return desc;
}

lxdata::RoomDesc Zandrel_Room()
{
    lxdata::RoomDesc room;
    room.name = "rm_main";
    room.caption = "Zandrel Data Generator";
    room.width = kRoomWidth;
    room.height = kRoomHeight;
    room.speed = 60;
    // All three channels are equal, so the grey is the same in either byte order.
    room.colour = 0xECECEC;
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.type = 2;
    // The order of kPlacements is kept in both lists: the room holds the full instances, the layer
    // only their ids. An id must therefore be the same in both. The sub-list object has no
    // placement.
    for (const Placement& p : kPlacements) {
        // Frames are chosen by the code, never by animation.
        lxdata::RoomInstanceDesc instance;
        instance.x = p.x;
        instance.y = p.y;
        instance.object = p.object;
        instance.id = p.id;
        instance.imageSpeed = 0.0f;
        room.instances.push_back(instance);
        layer.instances.push_back(p.id);
    }
    // The layer is copied into the room, so its ids must be complete by now.
    room.layers = {layer};
    return room;
}

}  // namespace zandrel
