// Outside texts that must be refused: each read fails with an error text
// naming the line or key at fault, and nothing is left half made.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Files/Animation/Skeleton_Error.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

using Change = std::function<void(lxdata::SkeletonDesc&)>;

// Feeds broken skeleton and atlas texts to the readers and checks that each is refused with
// exactly the expected error, then checks the committed fuzz seeds byte by byte against what the
// writer makes today. A row starts from a fresh sample description and either changes it or brings
// its own JSON. The atlas text is parsed first, and only a row whose atlas parses goes on to the
// JSON reader. The page hooks record into the shared g_Pages, so they are set before the first
// parse and taken off after the last row.
struct FailureCase {
    const char* name;
    // Null in rows that bring their own JSON; calling an empty std::function would throw, so the
    // test checks it first.
    Change change;
    // Used in place of the written skeleton JSON when not empty.
    std::string json;
    // The whole text, compared with EXPECT_STREQ, so any rewording in a reader has to be repeated
    // here.
    const char* error;
};

// Returns a reference into the description, so a row's change lands in the text written from it.
// Looks in the first skin only, by attachment name and not by slot. An unknown name throws, as
// otherwise a misspelt row would test an unbroken sample.
lxdata::SkeletonAttachmentDesc& SampleAttachment(lxdata::SkeletonDesc& s, const char* name)
{
    for (lxdata::SkeletonAttachmentDesc& a : s.skins[0].attachments) {
        if (a.name == name)
            return a;
    }
    throw std::runtime_error(name);
}

// Paths to attachments read skin, slot, attachment name, so "torso.torso" is the slot and then the
// attachment, and a changed slot shows up as "attachments.cape". The number 1e39 fits a double but
// is past the largest float, about 3.4e38. Rows whose error starts with "atlas line" are expected
// to stop at ParseAtlas.
const FailureCase kFailures[] = {
    {"broken JSON", nullptr, "{\"bones\": [{\"name\": \"root\"}", "skeleton JSON: the text ends early"},
    {"not an object", nullptr, "[1, 2]", "skeleton JSON: the text must hold one object"},
    {"no bones", nullptr, "{\"bones\": []}", "bones: a skeleton needs at least one bone"},
    {"unknown parent", [](auto& s) { s.bones[1].parent = "nobody"; }, "",
     "bones[1].parent: no bone \"nobody\" before this one"},
    {"a second root", [](auto& s) { s.bones[2].parent = ""; }, "",
     "bones[2].parent: is missing: only the first bone is the root"},
    {"a bone named twice", [](auto& s) { s.bones[2].name = "body"; }, "",
     "bones[2].name: a second bone named \"body\""},
    {"a number past the float range", nullptr, "{\"bones\": [{\"name\": \"root\", \"x\": 1e39}]}",
     "bones[0].x: must be a finite number"},
    {"a name that is no string", nullptr, "{\"bones\": [{\"name\": 5}]}", "bones[0].name: must be a string"},
    {"a slot on no bone", [](auto& s) { s.slots[2].bone = "wing"; }, "", "slots[2].bone: no bone \"wing\""},
    {"a blend mode past screen", [](auto& s) { s.slots[0].blendMode = 4; }, "",
     "slots[0].blend_mode: must be 0, 1, 2 or 3"},
    {"a channel past 1", [](auto& s) { s.slots[1].darkColour[1] = 2; }, "",
     "slots[1].dark_green: must lie from 0 to 1"},
    {"missing region", [](auto& s) { SampleAttachment(s, "torso").path = "nowhere"; }, "",
     "skins[0].attachments.torso.torso.path: no region \"nowhere\" in the atlas"},
    {"an unknown attachment type", [](auto& s) { SampleAttachment(s, "hitbox").type = "box"; }, "",
     "skins[0].attachments.hitbox.hitbox.type: no attachment type \"box\""},
    {"triangle index out of range",
     [](auto& s) {
         // The arm has four points, so 3 is the last valid index; the 4 stands at position 2 of
         // the list, which is the index the error names.
         SampleAttachment(s, "arm").triangles = {0, 1, 4};
     },
     "", "skins[0].attachments.arm.arm.triangles[2]: must be a point index from 0 to 3"},
    {"texture coordinates against vertices", [](auto& s) { SampleAttachment(s, "arm").textureCoordinates.resize(6); },
     "", "skins[0].attachments.arm.arm.texture_coordinates: needs one u, v pair per point: 8 numbers, not 6"},
    {"an odd vertex count", [](auto& s) { SampleAttachment(s, "hitbox").vertices.push_back(1); }, "",
     "skins[0].attachments.hitbox.hitbox.vertices: needs x, y pairs, not 9 numbers"},
    {"a clipping end that is no slot", [](auto& s) { SampleAttachment(s, "clip").end = "cape"; }, "",
     "skins[0].attachments.clip.clip.end: no slot \"cape\""},
    {"a skin for no slot", [](auto& s) { SampleAttachment(s, "clip").slot = "cape"; }, "",
     "skins[0].attachments.cape: no slot \"cape\""},
    {"a timeline for no bone", [](auto& s) { s.animations[0].bones[0].target = "tail"; }, "",
     "animations[0].bones.tail: no bone \"tail\""},
    {"a timeline for no slot", [](auto& s) { s.animations[0].slots[1].target = "cape"; }, "",
     "animations[0].slots.cape: no slot \"cape\""},
    {"an event key for no event", [](auto& s) { s.animations[0].events[0].texts[0].second = "sing"; }, "",
     "animations[0].events[0].name: no event \"sing\""},
    {"a key before the one before it", [](auto& s) { s.animations[1].bones[0].keys[1].time = -1; }, "",
     "animations[1].bones.body.rotation[1].time: must be at least 0 and the time of the key before"},
    {"a draw order naming a slot twice", [](auto& s) { s.animations[0].drawOrder[0].order[1] = "hitbox"; }, "",
     "animations[0].draw_order[0].order[1]: names a slot a second time"},
    {"a page \"../x.png\"", [](auto& s) { s.pages[0].name = "../x.png"; }, "",
     "atlas line 1: page \"../x.png\" must name a file inside the atlas's folder"},
    {"an absolute page", [](auto& s) { s.pages[0].name = "/etc/hero.png"; }, "",
     "atlas line 1: page \"/etc/hero.png\" must name a file inside the atlas's folder"},
    {"a page on another drive", [](auto& s) { s.pages[0].name = "C:hero.png"; }, "",
     "atlas line 1: page \"C:hero.png\" must name a file inside the atlas's folder"},
    {"a region outside its page", [](auto& s) { s.pages[0].regions[2].x = 60; }, "",
     "atlas line 1: region \"arm\" lies outside page \"hero.png\""},
    {"a region without size", [](auto& s) { s.pages[0].regions[0].width = 0; }, "",
     "atlas line 5: \"size\" of region \"torso\" needs two whole numbers from 1 to 65535"},
};

TEST(SkeletonFailures, EachBrokenTextIsRefusedWithAnErrorNamingItsKey)
{
    // Must come before the first ParseAtlas, or the pages of the first rows would go unrecorded.
    Atlas_SetPageHooks(RecordPage, RecordDisposal);
    for (const FailureCase& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        // Emptied for each row, so the counts of made and disposed pages compare this row alone.
        g_Pages = {};
        lxdata::SkeletonDesc description = lxdata::SkeletonSample();
        if (failure.change)
            failure.change(description);
        // Rows with their own JSON get the unchanged sample atlas here, so their failure can only
        // come from the JSON.
        Atlas* atlas = ParseAtlas(lxdata::SkeletonAtlasText(description));
        // A refused atlas leaves nothing to dispose and has no reader to ask, so its error is read
        // from the last error text. Every page made before the failure must have been given back:
        // equal counts, which may both be 0.
        if (!atlas) {
            EXPECT_STREQ(Skeleton_LastErrorText(), failure.error);
            EXPECT_EQ(g_Pages.made.size(), g_Pages.disposed.size());
            continue;
        }
        SkeletonJson* json = SkeletonJson_Create(atlas);
        const std::string text = failure.json.empty() ? lxdata::SkeletonJsonText(description) : failure.json;
        EXPECT_EQ(SkeletonJson_ReadData(json, text.data(), int32_t(text.size())), nullptr);
        // Read while the reader still exists. The same text must also be the last error, so
        // callers can use either.
        EXPECT_STREQ(SkeletonJson_GetError(json), failure.error);
        EXPECT_STREQ(Skeleton_LastErrorText(), failure.error);
        // The reader was created on the atlas, so it goes first.
        SkeletonJson_Dispose(json);
        Atlas_Dispose(atlas);
    }
    // Without this the recorders would stay installed for whichever test runs next.
    Atlas_SetPageHooks(nullptr, nullptr);
}

// Binary mode keeps line ends and zero bytes as they are. A file that can't be opened gives an
// empty vector, so a missing seed shows up as a mismatch in the caller.
std::vector<uint8_t> ReadCommitted(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "sampledata skeleton-atlas-seeds tests/fuzz/corpus/skeleton_atlas" (and
// skeleton-json-seeds) write the committed seeds.
TEST(SkeletonFailures, TheCommittedFuzzSeedsAreWhatTheWriterMakes)
{
    // Built from the source folder, so the test doesn't depend on the directory it is run from.
    const std::filesystem::path corpus = std::filesystem::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    // Any change to the sample or the writer that alters a seed's bytes fails here until the seeds
    // are written again.
    for (const auto& [name, bytes] : lxdata::SkeletonAtlasFuzzSeeds())
        EXPECT_EQ(ReadCommitted(corpus / "skeleton_atlas" / name), bytes) << name;
    for (const auto& [name, bytes] : lxdata::SkeletonJsonFuzzSeeds())
        EXPECT_EQ(ReadCommitted(corpus / "skeleton_json" / name), bytes) << name;
}

}  // namespace
}  // namespace animationtest
