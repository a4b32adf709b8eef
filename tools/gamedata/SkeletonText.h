// Skeletal animations from a description: the atlas text, the skeleton JSON
// (both as docs/skeleton-formats.md writes them down) and the page images.
// The writer checks nothing, so tests can also write texts the runtime refuses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lxdata {

using SkeletonRgba = std::array<float, 4>;

struct SkeletonRegionDesc {
    std::string name;
    int32_t x = 0, y = 0;
    int32_t width = 1, height = 1;
    bool rotated = false;
    // Written when fullWidth is above 0.
    int32_t fullWidth = 0, fullHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    uint32_t colour = 0xFFFFFFFFu;  // R, G, B, A bytes from the low one
};

struct SkeletonPageDesc {
    std::string name;
    int32_t width = 1, height = 1;
    std::vector<SkeletonRegionDesc> regions;
};

struct SkeletonBoneDesc {
    std::string name;
    std::string parent;  // empty at the root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkeletonSlotDesc {
    std::string name, bone, attachment;
    int32_t blendMode = 0;
    SkeletonRgba colour = {1, 1, 1, 1};
    bool dark = false;
    SkeletonRgba darkColour = {0, 0, 0, 1};
};

struct SkeletonAttachmentDesc {
    std::string slot, name;
    std::string type = "region";
    std::string path;  // written when not empty
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
    float width = 0, height = 0;  // written when above 0
    SkeletonRgba colour = {1, 1, 1, 1};
    std::vector<float> vertices, textureCoordinates;
    std::vector<int32_t> triangles;
    std::string end;  // a clipping's end slot, written when not empty
};

struct SkeletonSkinDesc {
    std::string name;
    std::vector<SkeletonAttachmentDesc> attachments;
};

struct SkeletonEventDesc {
    std::string name;
    int32_t integer = 0;
    float number = 0;
    std::string text;  // written when not empty
};

// One key: its time and the fields it holds, in order.
struct SkeletonKeyDesc {
    float time = 0;
    std::vector<std::pair<std::string, float>> numbers;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::string> order;  // a draw-order key's slots, written when not empty
};

// The keys of one bone's or slot's value ("rotation", "position", "scale";
// "attachment", "colour", "dark_colour").
struct SkeletonTimelineDesc {
    std::string target, kind;
    std::vector<SkeletonKeyDesc> keys;
};

struct SkeletonAnimationDesc {
    std::string name;
    std::vector<SkeletonTimelineDesc> bones, slots;
    std::vector<SkeletonKeyDesc> drawOrder, events;
};

struct SkeletonDesc {
    std::vector<SkeletonPageDesc> pages;
    std::vector<SkeletonBoneDesc> bones;
    std::vector<SkeletonSlotDesc> slots;
    std::vector<SkeletonSkinDesc> skins;
    std::vector<SkeletonEventDesc> events;
    std::vector<SkeletonAnimationDesc> animations;
};

// A page image: width x height pixels (R, G, B, A bytes from the low one),
// rows from the top. Each region is filled with its colour as stored on the
// page, with the image's top-left pixel opaque black.
struct SkeletonPageImage {
    std::string name;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

std::string SkeletonAtlasText(const SkeletonDesc& skeleton);
std::string SkeletonJsonText(const SkeletonDesc& skeleton);
std::vector<SkeletonPageImage> SkeletonPageImages(const SkeletonDesc& skeleton);

// A tiny skeleton with some of everything: 3 bones; 4 slots (a clipping
// polygon, a region on a turned atlas region with a dark colour, an
// additive mesh, a bounding box); the skins "default" and "armoured"; two
// events; the animations "walk" (every kind of timeline over 1.2 s, events
// at 0.5 s and 1 s) and "idle".
SkeletonDesc SkeletonSample();
// The seed corpora of the atlas and skeleton JSON fuzz harnesses: (file name, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> SkeletonAtlasFuzzSeeds();
std::vector<std::pair<std::string, std::vector<uint8_t>>> SkeletonJsonFuzzSeeds();

}  // namespace lxdata
