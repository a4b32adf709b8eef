// The tiny sample skeleton and the seeds of the skeleton fuzz harnesses.
#include "tools/gamedata/SkeletonText.h"

namespace lxdata {

namespace {

// Numbers and texts are name and value pairs. The order list starts empty and is filled in
// afterwards by a draw order key that needs it.
SkeletonKeyDesc Key(float time, std::vector<std::pair<std::string, float>> numbers,
                    std::vector<std::pair<std::string, std::string>> texts = {})
{
    return {time, std::move(numbers), std::move(texts), {}};
}

// Width and height are given as the picture is shown; for a rotated region they swap on the page.
// Trimming fields keep their defaults.
SkeletonRegionDesc Region(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, bool rotated = false,
                          uint32_t colour = 0xFFFFFFFFu)
{
    SkeletonRegionDesc region;
    region.name = name;
    region.x = x;
    region.y = y;
    region.width = width;
    region.height = height;
    region.rotated = rotated;
    region.colour = colour;
    return region;
}

SkeletonBoneDesc Bone(const char* name, const char* parent = "", float x = 0, float y = 0, float rotation = 0)
{
    SkeletonBoneDesc bone;
    bone.name = name;
    bone.parent = parent;
    bone.x = x;
    bone.y = y;
    bone.rotation = rotation;
    return bone;
}

// The slot starts with an attachment of its own name, so a skin needs an attachment named like the
// slot for that setup to find something. The default skin in SkeletonSample has one for each of
// its four slots.
SkeletonSlotDesc Slot(const char* name, const char* bone, int32_t blendMode = 0)
{
    SkeletonSlotDesc slot;
    slot.name = name;
    slot.bone = bone;
    slot.attachment = name;
    slot.blendMode = blendMode;
    return slot;
}

// Vertices are a flat list of x and y pairs, so four corners take eight numbers.
SkeletonAttachmentDesc Attach(const char* slot, const char* name, const char* type = "region",
                              std::vector<float> vertices = {})
{
    SkeletonAttachmentDesc attachment;
    attachment.slot = slot;
    attachment.name = name;
    attachment.type = type;
    attachment.vertices = std::move(vertices);
    return attachment;
}

SkeletonTimelineDesc Timeline(const char* target, const char* kind, std::vector<SkeletonKeyDesc> keys)
{
    SkeletonTimelineDesc timeline;
    timeline.target = target;
    timeline.kind = kind;
    timeline.keys = std::move(keys);
    return timeline;
}

// Copies just the characters; no closing zero is added.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

}  // namespace

// Bones, slots, attachments, regions and timelines refer to each other by name, so renaming one
// means changing each place that uses it. Later lines also reach bones, slots and skins by index,
// which ties them to the order of the lists.
SkeletonDesc SkeletonSample()
{
    SkeletonDesc s;
    // "torso" is stored turned: 16 x 8 as shown, 8 x 16 on the page.
    SkeletonPageDesc page;
    page.name = "hero.png";
    page.width = 64;
    page.height = 32;
    // The turned torso covers x 0 to 8 and y 0 to 16 on the page, so armour can start at x 8. It
    // ends at 24, where arm begins.
    page.regions = {Region("torso", 0, 0, 16, 8, true, 0xFF0000FFu), Region("armour", 8, 0, 16, 8, false, 0xFF00FF00u),
                    Region("arm", 24, 0, 8, 8, false, 0xFFFF0000u)};
    s.pages = {page};
    // Parents come before their children. The body's 90 degree turn carries the arm's offset (30,
    // 0) to (0, 30), which puts the arm at (10, 50), and its own -90 brings its direction back to
    // 0.
    s.bones = {Bone("root"), Bone("body", "root", 10, 20, 90), Bone("arm", "body", 30, 0, -90)};
    s.bones[1].length = 30;
    s.bones[2].length = 12;
    s.bones[2].scaleX = 2;
    s.slots = {Slot("clip", "root"), Slot("torso", "body"), Slot("arm", "arm", 1), Slot("hitbox", "root")};
    s.slots[1].dark = true;
    s.slots[1].darkColour = {0.25f, 0.5f, 0.75f, 1};

    SkeletonAttachmentDesc clip = Attach("clip", "clip", "clipping", {-100, -100, 100, -100, 100, 100, -100, 100});
    // Slot order gives this its meaning: the range runs from clip through torso to arm, and hitbox
    // comes after its end.
    clip.end = "arm";
    SkeletonAttachmentDesc torso = Attach("torso", "torso");
    // Half of the body bone's length of 30, so the torso sits midway along it.
    torso.x = 15;
    // An 8 x 8 square, the size of the arm region. Texture y runs against bone y: the corners at
    // -4 take 1 and those at 4 take 0. The two triangles share the edge between points 0 and 2.
    SkeletonAttachmentDesc arm = Attach("arm", "arm", "mesh", {0, -4, 8, -4, 8, 4, 0, 4});
    arm.textureCoordinates = {0, 1, 1, 1, 1, 0, 0, 0};
    arm.triangles = {0, 1, 2, 2, 3, 0};
    arm.colour = {1, 1, 1, 0.5f};
    const SkeletonAttachmentDesc hitbox = Attach("hitbox", "hitbox", "bounding_box", {-10, 0, 10, 0, 10, 60, -10, 60});
    // The copy keeps the slot and the name "torso" and changes only the path, so the second skin
    // offers another picture under the same key.
    SkeletonAttachmentDesc armour = torso;
    armour.path = "armour";
    s.skins.resize(2);
    s.skins[0].name = "default";
    s.skins[0].attachments = {clip, torso, arm, hitbox};
    s.skins[1].name = "armoured";
    s.skins[1].attachments = {armour, Attach("hitbox", "marker", "point"), Attach("clip", "route", "path")};
    s.events.resize(2);
    s.events[0] = {"step", 1, 0.5f, "left"};
    s.events[1] = {"shout", 0, 2.5f, "hey"};

    SkeletonAnimationDesc walk;
    walk.name = "walk";
    // Keys are in rising time order, and the one at 1.2 is the latest in the animation. Some keys
    // give only part of their numbers, as the last scale key does without scale_y, which leaves
    // the rest to the reader.
    walk.bones = {Timeline("body", "rotation",
                           {Key(0, {{"rotation", 0}}), Key(1, {{"rotation", 45}}), Key(1.2f, {{"rotation", 30}})}),
                  Timeline("arm", "position", {Key(0, {{"x", 0}, {"y", 0}}), Key(0.5f, {{"x", 2}, {"y", 1}})}),
                  Timeline("arm", "scale", {Key(0, {{"scale_x", 1}, {"scale_y", 1}}), Key(1, {{"scale_x", 1.5f}})})};
    walk.slots = {Timeline("torso", "attachment", {Key(0, {}, {{"name", "torso"}}), Key(0.5f, {})}),
                  Timeline("arm", "colour", {Key(0, {}), Key(1, {{"red", 0.5f}, {"alpha", 0.25f}})}),
                  Timeline("torso", "dark_colour",
                           {Key(0, {{"dark_red", 0.1f}}), Key(1, {{"dark_red", 0.5f}, {"dark_green", 0.4f}})})};
    SkeletonKeyDesc reorder = Key(0.25f, {});
    // Names all four slots, in exactly the reverse of their setup order; the key at 0.75 has an
    // empty list instead.
    reorder.order = {"hitbox", "arm", "torso", "clip"};
    walk.drawOrder = {reorder, Key(0.75f, {})};
    // The step key carries only its name, while the shout key gives its own integer and string but
    // no float.
    walk.events = {Key(0.5f, {}, {{"name", "step"}}),
                   Key(1, {{"integer", 7}}, {{"name", "shout"}, {"string", "loud"}})};
    SkeletonAnimationDesc idle;
    idle.name = "idle";
    idle.bones = {Timeline("body", "rotation", {Key(0, {{"rotation", 0}}), Key(2, {{"rotation", 10}})})};
    s.animations = {walk, idle};
    return s;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SkeletonAtlasFuzzSeeds()
{
    SkeletonRegionDesc trimmed = Region("trimmed", 0, 0, 10, 12);
    // The 10 x 12 picture lies centred in its 16 x 16 original: offsets 3 and 2 leave 16 - 10 - 3
    // = 3 and 16 - 12 - 2 = 2 on the far sides.
    trimmed.fullWidth = trimmed.fullHeight = 16;
    trimmed.offsetX = 3;
    trimmed.offsetY = 2;
    SkeletonDesc two;
    two.pages.resize(2);
    two.pages[0] = {"a.png", 32, 32, {Region("plain", 0, 0, 8, 8), Region("turned", 8, 0, 4, 8, true)}};
    two.pages[1] = {"sub/b.png", 16, 16, {trimmed}};
    return {{"sample.atlas", Bytes(SkeletonAtlasText(SkeletonSample()))},
            {"two_pages.atlas", Bytes(SkeletonAtlasText(two))}};
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SkeletonJsonFuzzSeeds()
{
    SkeletonDesc minimal;
    minimal.bones = {Bone("root")};
    return {{"sample.json", Bytes(SkeletonJsonText(SkeletonSample()))},
            {"minimal.json", Bytes(SkeletonJsonText(minimal))}};
}

}  // namespace lxdata
