// The skeleton writer: atlas text, skeleton JSON and page images.
#include "tools/gamedata/SkeletonText.h"

#include <cstdio>

namespace lxdata {

namespace {

// Nine significant digits are enough to read the same float back; 0.1f becomes 0.100000001. The
// longest results, such as -1.17549435e-38, fit well within the 32 characters.
std::string Number(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Quotes and backslashes get a backslash in front, so a"b is written as a\"b with its
        // outer quotes around it.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Members of one JSON object, written in the order they are added.
class Members {
public:
    Members& Text(const char* key, const std::string& value) { return Raw(key, Quoted(value)); }
    Members& Real(const char* key, float value) { return Raw(key, Number(value)); }
    // The value goes in as it stands, so the caller must pass finished JSON; only the key is
    // quoted here. A key added twice is written twice. Returning the object itself lets calls be
    // chained in output order.
    Members& Raw(const char* key, const std::string& json)
    {
        // The comma depends on what is already there: adding y to a body of "x":1 gives
        // "x":1,"y":2, and the first member gets none.
        body += (body.empty() ? "" : ",") + Quoted(key) + ":" + json;
        return *this;
    }
    Members& Colour(const char* const keys[4], const SkeletonRgba& colour)
    {
        for (int i = 0; i < 4; ++i)
            Real(keys[i], colour[i]);
        return *this;
    }
    std::string Object() const { return "{" + body + "}"; }

private:
    std::string body;
};

const char* const kColour[4] = {"red", "green", "blue", "alpha"};
const char* const kDark[4] = {"dark_red", "dark_green", "dark_blue", "dark_alpha"};

// The writer is called once per item and must return finished JSON. No items give [], so a list
// member stays valid when its vector is empty.
template <typename T, typename Write>
std::string List(const std::vector<T>& items, Write write)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + write(items[i]);
    return out + "]";
}

std::string BoneJson(const SkeletonBoneDesc& bone)
{
    Members m;
    m.Text("name", bone.name);
    // A root bone has no parent member at all, rather than one holding an empty string.
    if (!bone.parent.empty())
        m.Text("parent", bone.parent);
    m.Real("length", bone.length).Real("x", bone.x).Real("y", bone.y).Real("rotation", bone.rotation);
    return m.Real("scale_x", bone.scaleX).Real("scale_y", bone.scaleY).Object();
}

std::string SlotJson(const SkeletonSlotDesc& slot)
{
    Members m;
    m.Text("name", slot.name).Text("bone", slot.bone);
    if (!slot.attachment.empty())
        m.Text("attachment", slot.attachment);
    m.Raw("blend_mode", std::to_string(slot.blendMode)).Colour(kColour, slot.colour);
    // The dark colour is written as a whole or not at all; the flag decides, not the colour's
    // values.
    if (slot.dark)
        m.Colour(kDark, slot.darkColour);
    return m.Object();
}

std::string AttachmentJson(const SkeletonAttachmentDesc& a)
{
    Members m;
    // A missing type stands for a region, the default type in the description, so it is only
    // written for the others.
    if (a.type != "region")
        m.Text("type", a.type);
    if (!a.path.empty())
        m.Text("path", a.path);
    const auto reals = [](const std::vector<float>& values) { return List(values, Number); };
    if (a.type == "region") {
        m.Real("x", a.x)
            .Real("y", a.y)
            .Real("scale_x", a.scaleX)
            .Real("scale_y", a.scaleY)
            .Real("rotation", a.rotation);
        // The width alone decides for both sizes: 32 x 16 writes two members, while a width of 0
        // writes neither, whatever the height is.
        if (a.width > 0)
            m.Real("width", a.width).Real("height", a.height);
        m.Colour(kColour, a.colour);
    }
    // These three types share the vertices member; a mesh adds its texture coordinates, triangles
    // and colour to it below. Any type not tested for here gets just the type and path.
    if (a.type == "mesh" || a.type == "bounding_box" || a.type == "clipping")
        m.Raw("vertices", reals(a.vertices));
    if (a.type == "mesh") {
        m.Raw("texture_coordinates", reals(a.textureCoordinates));
        m.Raw("triangles", List(a.triangles, [](int32_t i) { return std::to_string(i); }));
        m.Colour(kColour, a.colour);
    }
    if (a.type == "clipping" && !a.end.empty())
        m.Text("end", a.end);
    return m.Object();
}

// The JSON nests attachments under their slot, while the description holds a flat list, so they
// are regrouped first. Attachments on slots b, a, b come out as b with two members, then a with
// one. The linear search keeps that order, which a sorted map would not.
std::string SkinJson(const SkeletonSkinDesc& skin)
{
    // Attachments grouped by slot, slots in the order they first appear.
    std::vector<std::pair<std::string, Members>> slots;
    for (const SkeletonAttachmentDesc& a : skin.attachments) {
        auto at = slots.begin();
        while (at != slots.end() && at->first != a.slot)
            ++at;
        // Inserting can move the vector's storage and leave the old iterator dangling, so the one
        // that insert returns is taken for the write below.
        if (at == slots.end())
            at = slots.insert(slots.end(), {a.slot, Members()});
        at->second.Raw(a.name.c_str(), AttachmentJson(a));
    }
    Members bySlot;
    for (const auto& [slot, members] : slots)
        bySlot.Raw(slot.c_str(), members.Object());
    // The chain runs on a temporary, which lives to the end of the full expression, and Object
    // returns a new string, so nothing refers to it afterwards.
    return Members().Text("name", skin.name).Raw("attachments", bySlot.Object()).Object();
}

std::string EventJson(const SkeletonEventDesc& event)
{
    Members m;
    m.Text("name", event.name).Raw("integer", std::to_string(event.integer)).Real("float", event.number);
    if (!event.text.empty())
        m.Text("string", event.text);
    return m.Object();
}

// One writer serves bone, slot, draw-order and event keys, because the field names come from the
// description. Time is first, then the numbers, the texts and the order list, each group in its
// own sequence.
std::string KeyJson(const SkeletonKeyDesc& key)
{
    Members m;
    m.Real("time", key.time);
    for (const auto& [name, value] : key.numbers)
        m.Real(name.c_str(), value);
    for (const auto& [name, value] : key.texts)
        m.Text(name.c_str(), value);
    if (!key.order.empty())
        m.Raw("order", List(key.order, Quoted));
    return m.Object();
}

// {target: {kind: keys, ...}, ...}, targets in the order they first appear.
std::string TargetsJson(const std::vector<SkeletonTimelineDesc>& timelines)
{
    // Grouped as in SkinJson: timelines for "hip" rotation, "leg" rotation and "hip" scale give
    // hip two kinds and leg one. Two timelines with the same target and kind are not merged and
    // would repeat the key.
    std::vector<std::pair<std::string, Members>> targets;
    for (const SkeletonTimelineDesc& timeline : timelines) {
        auto at = targets.begin();
        while (at != targets.end() && at->first != timeline.target)
            ++at;
        if (at == targets.end())
            at = targets.insert(targets.end(), {timeline.target, Members()});
        at->second.Raw(timeline.kind.c_str(), List(timeline.keys, KeyJson));
    }
    Members all;
    for (const auto& [target, members] : targets)
        all.Raw(target.c_str(), members.Object());
    return all.Object();
}

std::string AnimationJson(const SkeletonAnimationDesc& animation)
{
    // The bones and slots members are written even without timelines, as {}, whereas draw_order
    // and events are left out when they have no keys.
    Members m;
    m.Text("name", animation.name)
        .Raw("bones", TargetsJson(animation.bones))
        .Raw("slots", TargetsJson(animation.slots));
    if (!animation.drawOrder.empty())
        m.Raw("draw_order", List(animation.drawOrder, KeyJson));
    if (!animation.events.empty())
        m.Raw("events", List(animation.events, KeyJson));
    return m.Object();
}

// Makes one atlas line: "size", 64 and 32 give "size: 64,32" and a line break. Callers put the
// two-space indent of region fields in front themselves.
std::string Pair(const char* key, int32_t a, int32_t b)
{
    return std::string(key) + ": " + std::to_string(a) + "," + std::to_string(b) + "\n";
}

}  // namespace

std::string SkeletonAtlasText(const SkeletonDesc& skeleton)
{
    std::string text;
    for (const SkeletonPageDesc& page : skeleton.pages) {
        // A blank line goes between pages and not before the first. Each page is its name and
        // size, followed by its regions' names with indented fields.
        if (!text.empty())
            text += "\n";
        text += page.name + "\n" + Pair("size", page.width, page.height);
        for (const SkeletonRegionDesc& region : page.regions) {
            text += region.name + "\n  " + Pair("position", region.x, region.y);
            text += "  " + Pair("size", region.width, region.height);
            text += std::string("  rotated: ") + (region.rotated ? "true" : "false") + "\n";
            // Full size and offset go together, so an offset is dropped when fullWidth is 0.
            if (region.fullWidth > 0) {
                text += "  " + Pair("full_size", region.fullWidth, region.fullHeight);
                text += "  " + Pair("offset", region.offsetX, region.offsetY);
            }
        }
    }
    return text;
}

std::string SkeletonJsonText(const SkeletonDesc& skeleton)
{
    // The five lists are written even when empty, as [], so the top-level members are the same for
    // any skeleton.
    Members m;
    m.Raw("bones", List(skeleton.bones, BoneJson)).Raw("slots", List(skeleton.slots, SlotJson));
    m.Raw("skins", List(skeleton.skins, SkinJson)).Raw("events", List(skeleton.events, EventJson));
    return m.Raw("animations", List(skeleton.animations, AnimationJson)).Object();
}

std::vector<SkeletonPageImage> SkeletonPageImages(const SkeletonDesc& skeleton)
{
    std::vector<SkeletonPageImage> images;
    for (const SkeletonPageDesc& page : skeleton.pages) {
        // Each side is widened before the multiplication, so the product is not computed in
        // int32_t. Pixels start at 0, which is transparent since alpha is the high byte.
        SkeletonPageImage image{page.name, page.width, page.height,
                                std::vector<uint32_t>(size_t(page.width) * size_t(page.height), 0)};
        // Pixels outside the page are dropped, so a region that overhangs an edge is clipped
        // instead of writing outside the vector or wrapping into the next row.
        const auto put = [&](int32_t x, int32_t y, uint32_t colour) {
            if (x >= 0 && y >= 0 && x < page.width && y < page.height)
                image.pixels[size_t(y) * size_t(page.width) + size_t(x)] = colour;
        };
        for (const SkeletonRegionDesc& region : page.regions) {
            // A region's width and height are those of the upright image, so a turned one swaps
            // them on the page. A rotated 10 x 4 region at (0, 0) covers 4 columns and 10 rows,
            // and its black pixel lands at x = 0 + 4 - 1 = 3. Later regions paint over earlier
            // ones.
            const int32_t across = region.rotated ? region.height : region.width;
            const int32_t down = region.rotated ? region.width : region.height;
            for (int32_t y = 0; y < down; ++y) {
                for (int32_t x = 0; x < across; ++x)
                    put(region.x + x, region.y + y, region.colour);
            }
            // A turned image has its top-left at the stored rectangle's top-right.
            put(region.rotated ? region.x + across - 1 : region.x, region.y, 0xFF000000u);
        }
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace lxdata
