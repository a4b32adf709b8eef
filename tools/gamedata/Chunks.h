// What each chunk holds, and the builder that writes its body. A new chunk
// gets a description here and a Build function in a file of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/ChunkBody.h"
#include "tools/gamedata/DescriptionCopies.h"

namespace lxdata {

// Only the code index at byte 32 of an action record (an object's or a time
// line's event action) is read.
constexpr uint32_t kActionCodeIndex = 32;

// GEN8, laid out by format version: fields a version does not have are not written.
struct GameHeaderDesc {
    LXDATA_DECLARE_COPIES(GameHeaderDesc);
    uint8_t debug = 1;
    uint8_t formatVersion = 17;
    std::optional<std::string> configName;
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifier{};
    std::optional<std::string> gameName = "Game";
    int32_t majorVersion = 2;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t flags = 0;
    std::array<uint8_t, 28> kept72{};
    std::optional<std::string> displayName;
    uint64_t kept104 = 0;
    uint64_t featureFlags = 0;
    std::vector<int32_t> roomOrder = {0};
    float gameSpeed = 60.0f;
};
ChunkBody BuildGameHeader(const GameHeaderDesc& desc);

// OPTN. The flags are the settings by their bit in the new layout; the old
// layout writes each bit as a word of its own.
struct OptionsDesc {
    LXDATA_DECLARE_COPIES(OptionsDesc);
    bool newLayout = true;
    int32_t layoutVersion = 2;
    uint64_t flags = 0x20057E10;
    int32_t firstValue = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    std::optional<std::string> storedString;
    uint32_t fourthValue = 255;
    std::vector<std::pair<std::string, std::string>> constants;
};
ChunkBody BuildOptions(const OptionsDesc& desc);

// Bytecode of one code entry; labels name instruction words so that VARI and
// FUNC can chain their references through them.
struct CodeEntryDesc {
    std::string name;
    std::vector<uint32_t> words;
    std::vector<std::pair<size_t, std::string>> labels;  // word index, label
    // New layout only: the locals count and the argument word (count in
    // bits 0-12, code flags in 13-15) at byte 8, the script-call word at 16.
    uint16_t locals = 0;
    uint16_t argumentWord = 0;
    int32_t scriptCall = 0;
};
// CODE: the old layout (bytecode at byte 8 of the entry) or the new one
// (a self-relative offset at byte 12).
ChunkBody BuildCode(const std::vector<CodeEntryDesc>& entries, bool newLayout);

// VARI: each variable's references are labels of instruction words; the
// variable word follows each one and carries the distance to the next. An
// empty name is written as offset 0, which ends the new layout's list.
struct VariableDesc {
    std::string name;
    int32_t instanceType = -1;
    int32_t number = 0;
    std::vector<std::string> references;
    std::optional<int32_t> referenceCount;  // written in place of the real count
};
struct VariablesDesc {
    LXDATA_DECLARE_COPIES(VariablesDesc);
    bool newLayout = true;
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;
    uint32_t maxLocals = 0;
    std::vector<VariableDesc> variables;
};
ChunkBody BuildVariables(const VariablesDesc& desc);

// FUNC: each function's call sites are labels of instruction words; the
// argument word (at the label, or 4 bytes after it in the old layout)
// carries the distance to the next one.
struct FunctionDesc {
    std::string name;
    std::vector<std::string> occurrences;
    std::optional<uint32_t> firstOccurrence;  // written in place of the first label's offset
    std::optional<int32_t> occurrenceCount;
};
struct CodeLocalsDesc {
    std::string codeName;
    std::vector<std::string> locals;
};
struct FunctionsDesc {
    LXDATA_DECLARE_COPIES(FunctionsDesc);
    bool newLayout = true;
    std::vector<FunctionDesc> functions;
    std::vector<CodeLocalsDesc> codeLocals;
};
ChunkBody BuildFunctions(const FunctionsDesc& desc);

// SCPT: an empty name leaves the slot empty.
struct ScriptDesc {
    std::string name;
    int32_t codeIndex = 0;
    bool constructor = false;
};
ChunkBody BuildScripts(const std::vector<ScriptDesc>& scripts);

// GLOB and LXEN: code indexes; FEAT: names.
ChunkBody BuildCodeIndexList(const std::vector<int32_t>& indexes);
ChunkBody BuildFeatures(const std::vector<std::string>& names);

struct LanguageDesc {
    std::string name;
    std::string region;
    std::vector<std::string> texts;
};
struct LanguagesDesc {
    std::vector<std::string> keys;
    std::vector<LanguageDesc> languages;
};
ChunkBody BuildLanguages(const LanguagesDesc& desc);

struct TaggedAssetDesc {
    int32_t key;  // (asset type << 24) | index
    std::vector<std::string> tags;
};
struct TagsDesc {
    uint32_t version = 1;
    std::vector<std::string> tags;
    std::vector<TaggedAssetDesc> assets;
};
ChunkBody BuildTags(const TagsDesc& desc);

// TPAG: texture page entries, each with a label other chunks can point at.
struct TexturePageEntryDesc {
    std::string label;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0;
    int16_t originalWidth = 0, originalHeight = 0;
    int16_t texture = 0;  // the texture record's number in TXTR
};
ChunkBody BuildTexturePages(const std::vector<TexturePageEntryDesc>& entries);

// TXTR: texture records with their image blobs.
struct TextureDesc {
    uint32_t flags = 0;
    uint32_t value = 0;
    std::vector<uint8_t> image;
};
ChunkBody BuildTextures(const std::vector<TextureDesc>& textures);
// A "RAW " image blob of 32-bit pixels (R, G, B, A bytes).
std::vector<uint8_t> RawImage(uint32_t width, uint32_t height, uint32_t rgba);
// A "RAW " blob of these pixels, rows from the top (width x height of them).
std::vector<uint8_t> RawPixels(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba);

// TGIN: texture groups, each a name and five lists of indexes.
struct TextureGroupDesc {
    std::string name;
    std::vector<uint32_t> textures;  // TXTR record numbers
    std::vector<uint32_t> sprites;
    std::vector<uint32_t> skeletons;
    std::vector<uint32_t> fonts;
    std::vector<uint32_t> tilesets;
};
ChunkBody BuildTextureGroups(const std::vector<TextureGroupDesc>& groups, uint32_t version = 1);

// EMBI: named images, each a TPAG entry's label (empty: none).
struct EmbeddedImageDesc {
    std::string name;
    std::string entry;
};
ChunkBody BuildEmbeddedImages(const std::vector<EmbeddedImageDesc>& images, uint32_t version = 1);

// The ".vxdebug" file: where each code object's debug record lies.
struct DebugFileDesc {
    std::vector<uint32_t> entryIndexes;  // per code index
    std::vector<std::vector<uint8_t>> records;  // an empty record is offset 0
    std::vector<uint8_t> scripts;  // after the SCPT count
    uint32_t scriptCount = 0;
    std::vector<uint8_t> instances;  // after the INST count
    uint32_t instanceCount = 0;
};
std::vector<uint8_t> BuildDebugFile(const DebugFileDesc& desc);

// OBJT. The record is laid out by format version: physics from 6 on,
// friction, awake and kinematic from 9 on. Each event's first action carries
// its code index.
struct ObjectEventDesc {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t codeIndex = 0;
    int32_t actionCount = 1;  // the actions after the first are copies of it
};
struct ObjectDesc {
    LXDATA_DECLARE_COPIES(ObjectDesc);
    std::optional<std::string> name;
    uint32_t sprite = uint32_t(-1);  // the raw field: bit 31 may mark it
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool physics = false;
    bool sensor = false;
    int32_t shape = 1;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    std::vector<std::pair<float, float>> points;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<ObjectEventDesc> events;
    int32_t eventTypes = 15;  // the type lists written, types 0 .. eventTypes - 1
};
struct ObjectsDesc {
    uint8_t formatVersion = 17;
    std::vector<std::optional<ObjectDesc>> objects;  // an empty slot writes offset 0
};
ChunkBody BuildObjects(const ObjectsDesc& desc);

// ROOM. Lists are written as a count and entry offsets; the record has the
// layer list from record version 2 on and the sequence list from 3 on.
struct RoomBackgroundDesc {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};
struct RoomViewDesc {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};
struct RoomInstanceDesc {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 100001;
    int32_t creationCode = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t preCreateCode = -1;
};
struct RoomTileDesc {
    int32_t x = 0, y = 0;
    int32_t image = 0;  // background (ROOM list) or sprite (asset layer)
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 10000001;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};
struct LayerPropertyDesc {
    int32_t kind = 0;  // 0 number, 1 colour, 2 string
    std::string name;
    std::optional<std::string> value;
};
struct LayerSpriteDesc {
    std::string name;
    int32_t sprite = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float imageIndex = 0.0f;
    float angle = 0.0f;
};
struct LayerSequenceDesc {
    std::string name;
    int32_t sequence = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float speedScale = 1.0f;
    int32_t extra = 0;
    float headPosition = 0.0f;
    float angle = 0.0f;
};
struct LayerBackgroundDesc {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false;
    bool stretch = false;
    uint32_t colour = 0xFFFFFFFF;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
};
struct LayerDesc {
    LXDATA_DECLARE_COPIES(LayerDesc);
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tiles, 6 effect
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    bool effectEnabled = true;
    std::optional<std::string> effectType;
    std::vector<LayerPropertyDesc> properties;
    LayerBackgroundDesc background;  // type 1
    std::vector<int32_t> instances;  // type 2
    std::vector<RoomTileDesc> tiles;  // type 3
    std::vector<LayerSpriteDesc> sprites;  // type 3
    std::vector<LayerSequenceDesc> sequences;  // type 3
    int32_t tileSet = -1;  // type 4
    int32_t width = 0, height = 0;
    std::vector<uint32_t> cells;  // width x height, row by row
};
struct RoomDesc {
    LXDATA_DECLARE_COPIES(RoomDesc);
    std::optional<std::string> name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1;
    uint16_t flags = 0;  // 1 views enabled, 2 clear window, 4 no display clear
    int16_t recordVersion = 2;
    std::vector<RoomBackgroundDesc> backgrounds;
    std::vector<RoomViewDesc> views;
    std::vector<RoomInstanceDesc> instances;
    std::vector<RoomTileDesc> tiles;
    bool physics = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
    std::vector<LayerDesc> layers;
    std::vector<int32_t> sequences;
};
// An empty slot writes offset 0.
ChunkBody BuildRooms(const std::vector<std::optional<RoomDesc>>& rooms);

// ACRV: a word, the curve count and the record offsets, then the records.
// A point count or curve count set here is written in place of the real
// one (for corrupt files); an empty slot writes offset 0.
struct AnimCurvePointDesc {
    float x = 0, value = 0;
    float inDx = 0, inDy = 0, outDx = 0, outDy = 0;
};
struct AnimCurveChannelDesc {
    std::optional<std::string> name;
    int32_t type = 0;  // 0 linear, 1 smooth, 2 bezier
    int32_t iterations = 16;
    std::vector<AnimCurvePointDesc> points;
    std::optional<uint32_t> pointCount;
};
struct AnimCurveDesc {
    std::optional<std::string> name;
    std::vector<AnimCurveChannelDesc> channels;
};
ChunkBody BuildAnimCurves(const std::vector<std::optional<AnimCurveDesc>>& curves,
                          std::optional<uint32_t> curveCount = std::nullopt);
// The channel records of a curve, as ACRV and the curves embedded in
// sequence tracks lay them out.
void WriteAnimCurveChannel(ChunkBody& body, const AnimCurveChannelDesc& channel);

// SEQN: a word, the entry count and the record offsets, then the records.
// A sequence record: name, loop mode, playback speed and its type, length,
// origin and volume, then the message keyframes, the tracks, the event-function
// entries and the moment keyframes. Counts set here are written in place of
// the real ones (for corrupt files); an empty slot writes offset 0.
//
// One word of a channel record: a number, or the offset of a text (none: 0).
struct SequenceWord {
    SequenceWord(int32_t number) : value(uint32_t(number)) { }
    SequenceWord(float number);
    static SequenceWord Text(std::string text);
    static SequenceWord NoText() { return SequenceWord(0); }

    uint32_t value = 0;
    std::optional<std::string> text;
};
// A channel record: the channel, its words, and a curve record when one is
// embedded (real and colour keys).
struct SequenceChannelDesc {
    int32_t channel = 0;
    std::vector<SequenceWord> words;
    std::optional<AnimCurveDesc> curve;
};
struct SequenceKeyframeDesc {
    float frame = 0.0f;
    float length = 1.0f;
    bool stretch = false;
    bool disabled = false;
    std::vector<SequenceChannelDesc> channels;
};
// A resource of a track: its type name, and for "LXAnimCurve" the curve.
struct SequenceResourceDesc {
    std::optional<std::string> typeName;
    std::optional<AnimCurveDesc> curve;
};
struct SequenceTagDesc {
    int32_t type = 0;  // 0 link, 1 invisible, 2 disabled
    int32_t linkedTrackId = 0;  // written after a link's type
};
// A track record. The type name is stored as written ("LXGraphicTrack");
// group, clip-mask, mask and subject tracks get no keyframe section, real
// and colour tracks write the interpolation first.
struct SequenceTrackDesc {
    LXDATA_DECLARE_COPIES(SequenceTrackDesc);
    std::string typeName = "LXGraphicTrack";
    std::optional<std::string> name;
    int32_t subType = 0, traits = 0;
    bool hold = false;
    std::vector<SequenceTagDesc> tags;
    std::vector<SequenceResourceDesc> resources;
    std::vector<SequenceTrackDesc> children;
    int32_t interpolation = 0;
    std::vector<SequenceKeyframeDesc> keyframes;
    std::optional<uint32_t> tagCount, keyframeCount;
};
struct SequenceEventDesc {
    int32_t event = 0;
    std::optional<std::string> function;
};
struct SequenceDesc {
    LXDATA_DECLARE_COPIES(SequenceDesc);
    std::optional<std::string> name;
    int32_t loopmode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 60.0f;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    std::vector<SequenceKeyframeDesc> messages;
    std::vector<SequenceTrackDesc> tracks;
    std::vector<SequenceEventDesc> events;
    std::vector<SequenceKeyframeDesc> moments;
    std::optional<uint32_t> trackCount;
    // SEQN only: zero bytes before the record. A record off a multiple of 4
    // pads each keyframe section onto the next one, as the reader expects.
    uint32_t misalign = 0;
};
ChunkBody BuildSequences(const std::vector<std::optional<SequenceDesc>>& sequences,
                         std::optional<uint32_t> sequenceCount = std::nullopt);
// Writes a sequence record at the end of the body (SEQN's records and a
// sprite's own sequence).
void WriteSequenceRecord(ChunkBody& body, const SequenceDesc& sequence);

// SPRT. The newer layout (frame count -1) writes the record version and
// kind, and in a version-2 game the speed words, a sequence offset from
// version 2 and a nine-slice offset from version 3; the older layout writes
// the frame count at 56. Bitmap frames are TPAG labels (empty: offset 0);
// the newer layout of a first-version game holds none.
struct SpriteDesc {
    LXDATA_DECLARE_COPIES(SpriteDesc);
    std::optional<std::string> name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    bool transparent = false, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 0;  // 1 precise, 2 rotated rectangle
    int32_t xorigin = 0, yorigin = 0;
    bool newLayout = true;
    bool version2 = true;  // the game's major version is 2 or more
    int32_t recordVersion = 1;
    int32_t kind = 0;  // 0 bitmap, 1 vector, 2 skeleton
    float speed = 0.0f;
    int32_t speedType = 1;
    std::vector<std::string> frames;
    std::vector<std::vector<uint8_t>> masks;  // each height x (width + 7) / 8 bytes
    // Written after the record, its offset in the record (the reader skips the
    // first word there).
    std::optional<SequenceDesc> sequence;
    std::optional<std::array<int32_t, 10>> nineSlice;  // left, top, right, bottom, enabled, five tile modes
    std::vector<uint8_t> kindData;  // kinds other than 0: the kind's data as it stands
    // Kind 1 with a version of 0 or more: the version word, from version 8
    // the frame count and `frames`, then kindData as the vector payload.
    int32_t vectorVersion = -1;
};
// An empty slot writes offset 0.
ChunkBody BuildSprites(const std::vector<std::optional<SpriteDesc>>& sprites);
// A mask from rows of text, '#' solid, anything else clear.
std::vector<uint8_t> SpriteMask(const std::vector<std::string>& rows);

// TMLN. Each moment's event entry is laid out as an object's, with one action
// carrying the code index; a moment without a code index writes offset 0.
struct TimeLineMomentDesc {
    int32_t time = 0;
    std::optional<int32_t> codeIndex;
};
struct TimeLineDesc {
    LXDATA_DECLARE_COPIES(TimeLineDesc);
    std::optional<std::string> name;
    std::vector<TimeLineMomentDesc> moments;  // written in this order, not sorted
};
// An empty slot writes offset 0.
ChunkBody BuildTimeLines(const std::vector<std::optional<TimeLineDesc>>& timeLines);

struct PathPointDesc {
    float x = 0, y = 0, speed = 100;
};
struct PathDesc {
    LXDATA_DECLARE_COPIES(PathDesc);
    std::optional<std::string> name;
    uint32_t kind = 0;  // 1 smooth
    uint32_t closed = 1;
    uint32_t precision = 4;
    std::vector<PathPointDesc> points;
};
ChunkBody BuildPaths(const std::vector<std::optional<PathDesc>>& paths);

// BGND. Every record carries the tile-set fields and its frame table unless
// told not to; the runner reads them only from tile-set version 2 on in a
// game of the second format version.
struct BackgroundDesc {
    LXDATA_DECLARE_COPIES(BackgroundDesc);
    std::optional<std::string> name;
    bool transparent = false, smooth = false, preload = false;
    std::string entry;  // a TPAG entry's label (empty: none)
    int32_t tileSetVersion = 2;
    bool tileFields = true;
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    int64_t frameTime = 0;  // microseconds per animation frame
    std::vector<uint32_t> frameTable;  // written as it stands, whatever the count says
};
// An empty slot writes offset 0.
ChunkBody BuildBackgrounds(const std::vector<std::optional<BackgroundDesc>>& backgrounds);

// FONT. The record is laid out by format version: a float size and the
// ascender fields from 17 on, an integer size before. Glyphs are written in
// the order given (the runner expects them sorted by character).
struct FontKerningDesc {
    int16_t character = 0;
    int16_t amount = 0;
};
struct FontGlyphDesc {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t advance = 0, offset = 0;
    std::vector<FontKerningDesc> kerning;
};
struct FontDesc {
    LXDATA_DECLARE_COPIES(FontDesc);
    std::optional<std::string> name;
    std::optional<std::string> face;
    float size = 12.0f;
    bool bold = false;
    bool italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    uint8_t antialias = 0;  // stored plus one; 0 writes nothing
    uint32_t last = 127;
    std::string entry;  // a TPAG entry's label (empty: none)
    float xscale = 1.0f, yscale = 1.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    std::vector<std::optional<FontGlyphDesc>> glyphs;  // an empty slot writes offset 0
};
struct FontsDesc {
    uint8_t formatVersion = 17;
    std::vector<std::optional<FontDesc>> fonts;  // an empty slot writes offset 0
};
ChunkBody BuildFonts(const FontsDesc& desc);

// EXTN: packages of library or script files with their functions, and named
// options. An empty slot writes offset 0; a missing text writes 0.
struct ExtensionFunctionDesc {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t kind = 12;  // the declared calling convention
    int32_t returnType = 2;  // 1 string, else real
    std::optional<std::string> externalName;
    std::vector<int32_t> argumentTypes;  // 1 string, else real
    std::optional<int32_t> argumentCount;  // written in place of the types' count
};
struct ExtensionFileDesc {
    std::optional<std::string> fileName;
    std::optional<std::string> finalFunction;
    std::optional<std::string> initFunction;
    int32_t kind = 1;
    std::vector<std::optional<ExtensionFunctionDesc>> functions;
};
struct ExtensionOptionDesc {
    std::optional<std::string> name;
    std::optional<std::string> value;
    int32_t kind = 0;  // 0 bool, 1 number, 2 string
};
struct ExtensionPackageDesc {
    LXDATA_DECLARE_COPIES(ExtensionPackageDesc);
    std::optional<std::string> label;
    std::optional<std::string> name;
    std::optional<std::string> thirdString;
    std::vector<std::optional<ExtensionFileDesc>> files;
    std::vector<std::optional<ExtensionOptionDesc>> options;
};
ChunkBody BuildExtensions(const std::vector<std::optional<ExtensionPackageDesc>>& packages);
// SHDR. A stage's precompiled record carries the tables of its constant
// buffers, constants, samplers and inputs, laid out with Direct3D's packing:
// a buffer is made of 16-byte registers; scalars and vectors are packed
// without crossing a register; an array, a matrix and every array element
// start a register of their own; a matrix is stored column by column, one
// register a column. Its program is the GLSL container: "GLSL", then a
// source made of declarations matching the tables and the stage's body:
// - a buffer: "layout(binding = SLOT, std140) uniform lx_BlockSLOT
//   { vec4 lx_cbSLOT[REGISTERS]; };"
// - a constant: a macro of its name reading its registers ("name", or
//   "name(i)" for element i of an array), typed float, vecN, int, ivecN or
//   matCxR as its columns, rows and kind say;
// - a sampler: "layout(binding = SLOT) uniform sampler2D NAME;";
// - a vertex input: "in TYPE SEMANTICINDEX;" ("in vec3 POSITION0;").
struct ShaderMemberDesc {
    std::string name;
    uint32_t columns = 1;  // components of a vector; columns of a matrix
    uint32_t rows = 1;  // above 1: a matrix
    uint32_t elements = 0;  // above 0: an array of that many
    std::optional<uint32_t> classCode;  // default: 0 scalar, 1 vector, 3 matrix
    bool integer = false;
    // Written in place of what the packing gives.
    std::optional<uint32_t> offset, size, bufferIndex;
};
struct ShaderBufferDesc {
    std::string name;
    uint32_t slot = 0;
    std::vector<ShaderMemberDesc> members;
    std::optional<uint32_t> size;  // default: the packed members, in whole registers
};
struct ShaderSamplerDesc {
    std::string name;
    uint32_t slot = 0;
};
struct ShaderInputDesc {
    std::string semantic;
    uint32_t index = 0;
    std::string type = "vec4";  // of the GLSL input
};
struct ShaderStageDesc {
    LXDATA_DECLARE_COPIES(ShaderStageDesc);
    uint32_t recordKind = 0;
    std::vector<ShaderBufferDesc> buffers;
    std::vector<ShaderSamplerDesc> samplers;
    std::vector<ShaderInputDesc> inputs;  // vertex stage
    uint32_t textureCount = 0;
    std::string body;  // GLSL after the declarations: main and what it needs
    std::optional<std::vector<uint8_t>> bytecode;  // written as it stands in place of the container
};
// Further programs of the extension words, written after the record; an
// empty one writes offset 0 and size 0.
struct ShaderExtensionDesc {
    uint32_t version = 1;
    std::array<std::vector<uint8_t>, 4> programs;
    std::array<std::vector<uint8_t>, 2> more;  // version 2 and later
};
struct ShaderDesc {
    LXDATA_DECLARE_COPIES(ShaderDesc);
    std::optional<std::string> name;
    uint32_t kind = 4;
    std::array<std::optional<std::string>, 6> sources;  // texts for other targets, never compiled
    // Words 8 and 9: the stage's record, else the text, else 0.
    std::optional<ShaderStageDesc> vertex, pixel;
    std::optional<std::string> vertexText, pixelText;
    std::vector<std::string> attributes;
    std::optional<ShaderExtensionDesc> extension;  // sets bit 31 of the kind
};
// An empty slot writes offset 0.
ChunkBody BuildShaders(const std::vector<std::optional<ShaderDesc>>& shaders);

// FEDS: effect descriptions, each a type name and its JSON text.
struct EffectDesc {
    std::string name;
    std::string json;
};
ChunkBody BuildEffects(const std::vector<EffectDesc>& effects);
// One precompiled record on its own (offsets from its first byte).
std::vector<uint8_t> BuildShaderRecord(const ShaderStageDesc& stage, bool vertex);
// The GLSL source of a stage, as its container carries it.
std::string ShaderStageGLSL(const ShaderStageDesc& stage, bool vertex);
// Bytes that open as a Direct3D shader container ("DXBC").
std::vector<uint8_t> ShaderDirect3DBytecode();

// SOND: an empty slot is written as offset 0. Words the runner does not
// read are written as 0.
struct SoundDesc {
    LXDATA_DECLARE_COPIES(SoundDesc);
    std::string name;
    int32_t kind = 0;
    std::string fileName;
    float volume = 1.0f;
    int32_t group = 0;
    uint32_t audioIndex = 0;
};
ChunkBody BuildSounds(const std::vector<std::optional<SoundDesc>>& sounds);

// AUDO of the game data file: each entry's byte count and bytes, 4-aligned;
// an empty entry is written as offset 0.
using AudioEntry = std::optional<std::vector<uint8_t>>;
ChunkBody BuildAudio(const std::vector<AudioEntry>& entries);

// AGRP: one record per group, holding its name.
ChunkBody BuildAudioGroups(const std::vector<std::string>& names);

// An "audiogroup%d.dat" file: an eight-byte header, "AUDO", the chunk size
// and the chunk, its offsets counted from the start of the file.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<AudioEntry>& entries);

}  // namespace lxdata
