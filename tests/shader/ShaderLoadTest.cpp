// The SHDR chunk on an offscreen device: the shader table, what a shader that
// cannot be made keeps, the names the engine looks up, and records that do
// not fit the file.
#include <cstring>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/ShaderM.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Shader/Shader_Load.h"
#include "Files/Shader/Shader_Tables.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/MemoryShortage.h"
#include "tests/support/ShaderTestSupport.h"

namespace {

using namespace gfxtest;
using namespace shadertest;

using ShaderLoad = DeviceTest;

// A shader that needs no texture coordinates and compiles as it stands. The tests bend one part of
// it at a time, so a failure can be put down to that part.
lxdata::ShaderDesc Plain(const std::string& name)
{
    return Shader(name, PassVertexStage(false), ColourPixelStage());
}

TEST_F(ShaderLoad, AnEmptyEntryShiftsTheShadersAfterIt)
{
    // Four entries, one of them empty, give three shaders numbered without a gap: "second" is
    // entry 2 in the file but index 1 in the table.
    LoadedShaders shaders({Plain("first"), std::nullopt, Plain("second"), Plain("first")});
    EXPECT_EQ(g_ShaderCount, 3);
    EXPECT_EQ(Shader_Find("second"), 1);
    // Two shaders carry this name, at 0 and at 2; the lookup returns the lower index. It also
    // minds case, as the next line shows.
    EXPECT_EQ(Shader_Find("first"), 0);
    EXPECT_EQ(Shader_Find("Second"), -1);
    EXPECT_EQ(Shader_Get(2)->index, 2);
    EXPECT_TRUE(Shader_Exists(2));
    EXPECT_FALSE(Shader_Exists(3));
    EXPECT_FALSE(Shader_Exists(-1));
    EXPECT_STREQ(Shader_GetName(1), "second");
    // An index outside the table on either side yields a fixed text, not a null pointer, so the
    // result can be printed directly.
    EXPECT_STREQ(Shader_GetName(3), "<undefined>");
    EXPECT_STREQ(Shader_GetName(-1), "<undefined>");
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Shader_Get(i)->errorText, nullptr) << Shader_GetName(i) << ": " << log.Text();
}

TEST_F(ShaderLoad, AShaderThatCannotBeMadeKeepsItsText)
{
    struct Case {
        const char* name;
        lxdata::ShaderDesc desc;
        const char* text;
        // The stage that the error is blamed on: 0 for vertex, 1 for pixel. With neither stage
        // present it is 0.
        int32_t stage;
    };
    lxdata::ShaderDesc direct3DVertex = Plain("");
    direct3DVertex.vertex->bytecode = lxdata::ShaderDirect3DBytecode();
    lxdata::ShaderDesc direct3DPixel = Plain("");
    direct3DPixel.pixel->bytecode = lxdata::ShaderDirect3DBytecode();
    lxdata::ShaderDesc badGLSL = Plain("");
    // The undeclared identifier reaches the compiler's message, which the last expectation of the
    // test looks for in the log.
    badGLSL.pixel->body = "void main() { nonsense; }\n";
    // With no stage set at all, the text stored in the file in place of a stage becomes the error
    // text.
    lxdata::ShaderDesc vertexText;
    vertexText.vertexText = "vertex: unsupported";
    lxdata::ShaderDesc pixelText;
    pixelText.pixelText = "pixel: unsupported";
    lxdata::ShaderDesc neither;
    const Case cases[] = {
        {"Direct3D vertex bytecode", direct3DVertex, "Vertex shader not compatible with this device", 0},
        {"Direct3D pixel bytecode", direct3DPixel, "Pixel shader not compatible with this device", 1},
        {"a pixel stage that does not compile", badGLSL, "Pixel shader not compatible with this device", 1},
        {"only a vertex text", vertexText, "vertex: unsupported", 0},
        {"only a pixel text", pixelText, "pixel: unsupported", 1},
        {"neither stage", neither, "Invalid shader", 0},
    };
    for (const Case& c : cases) {
        lxdata::ShaderDesc desc = c.desc;
        desc.name = "broken";
        // A working shader goes first, so each case also shows that a broken neighbour does it no
        // harm.
        LoadedShaders shaders({Plain("fine"), desc});
        const ShaderRecord* record = Shader_Get(1);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->errorText, c.text) << c.name;
        EXPECT_EQ(record->errorStage, c.stage) << c.name;
        // A broken shader keeps its place in the shader table but gets no device shader, so the
        // two tables differ in length: two records against one device shader.
        EXPECT_EQ(record->d3dShader, -1) << c.name;
        EXPECT_EQ(Shader_Get(0)->errorText, nullptr) << c.name;
        EXPECT_EQ(g_D3DShaderCount, 1) << c.name;
    }
    EXPECT_NE(log.Text().find("Invalid shader (is it marked as incompatible type for this target?) \"broken\":\n"),
              std::string::npos);
    EXPECT_NE(log.Text().find("nonsense"), std::string::npos) << "the compiler's log";
}

// Offsets from the start of a precompiled record's header.
constexpr uint32_t kConstantTableWord = 32;
// Byte offsets despite the names: 24 is the seventh 32-bit word of the header.
constexpr uint32_t kBytecodeSizeWord = 24;
constexpr uint32_t kConstantCountWord = 8;

// The shader's file with one word of its vertex record replaced.
std::vector<uint8_t> WithVertexWord(const lxdata::ShaderDesc& desc, uint32_t at, uint32_t value)
{
    std::vector<uint8_t> bytes = ShaderFileBytes({desc});
    const uint32_t chunk = ShaderChunkAt(bytes);
    // The chunk's data starts 8 bytes in and its entries at byte 12. The first entry is the file
    // offset of a shader record, which holds the offset of its vertex record at byte 32.
    const uint32_t record = FileWord(bytes, chunk + 12);
    const uint32_t vertex = FileWord(bytes, record + 32);
    memcpy(bytes.data() + vertex + at, &value, 4);
    return bytes;
}

TEST_F(ShaderLoad, ARecordOutsideTheFileIsAnInvalidShader)
{
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
    };
    // Each case breaks one bound. The last also tests the arithmetic: 0x10000000 constants of 32
    // bytes are 2^33 bytes, which wraps to 0 in 32 bits and would then seem to fit.
    const Case cases[] = {
        {"constant table past the end", kConstantTableWord, 0x7FFFFFF0},
        {"bytecode longer than the file", kBytecodeSizeWord, 0x7FFFFFF0},
        {"more constants than the file holds", kConstantCountWord, 0x10000000},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = WithVertexWord(Plain("bent"), c.at, c.value);
        auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(image, bytes.data(), bytes.size());
        GameData_SetImage(image, uint32_t(bytes.size()));
        const uint32_t chunk = ShaderChunkAt(bytes);
        // The pointer and size leave out the 8-byte chunk header. The load itself succeeds
        // although the shader is refused, so one bad record does not stop the rest.
        EXPECT_TRUE(Shader_LoadChunk(image + chunk + 8, FileWord(bytes, chunk + 4), image)) << c.name;
        ASSERT_EQ(g_ShaderCount, 1) << c.name;
        EXPECT_STREQ(Shader_Get(0)->errorText, "Invalid shader") << c.name;
        EXPECT_EQ(g_D3DShaderCount, 0) << c.name;
        // The order matters: the shaders hold texts of the file, so they go first, then the game
        // data lets go of the image, and only then is its memory freed.
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(image);
    }
}

// A file of plain shaders whose first vertex record has `count` constants,
// all naming one text of `length` bytes placed after the file's other bytes.
std::vector<uint8_t> WithSharedConstantName(uint32_t count, uint32_t length, uint32_t shaders = 1)
{
    ShaderList list;
    for (uint32_t i = 0; i < shaders; ++i)
        list.push_back(Plain("shared" + std::to_string(i)));
    std::vector<uint8_t> bytes = ShaderFileBytes(list);
    const uint32_t chunk = ShaderChunkAt(bytes);
    // Follows the offsets from the first entry to its record and on to the vertex record. Only
    // that first shader is changed, however many there are.
    const uint32_t vertex = FileWord(bytes, FileWord(bytes, chunk + 12) + 32);
    const uint32_t text = uint32_t(bytes.size());
    bytes.resize(bytes.size() + length, 'n');
    // Always adds one to four zero bytes, which both end the text and align the table: a size of
    // 100 or 101 becomes 104.
    bytes.resize((bytes.size() + 4) & ~size_t(3), 0);
    const uint32_t table = uint32_t(bytes.size());
    // One 32-byte constant entry. Its first word is the name's offset, counted from the vertex
    // record and not from the start of the file, and it is the same in every copy.
    const uint32_t entry[8] = {text - vertex, 0, 0, 4, 0, 1, 1, 0};
    for (uint32_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(entry), reinterpret_cast<const uint8_t*>(entry + 8));
    const uint32_t relative = table - vertex;
    // Written last, through a fresh data() pointer, because the growth above may have moved the
    // bytes.
    memcpy(bytes.data() + vertex + kConstantCountWord, &count, 4);
    memcpy(bytes.data() + vertex + kConstantTableWord, &relative, 4);
    return bytes;
}

// Constants that all name one long text cost what the file holds: the load,
// with no room for a copy of the name per entry, returns with the shader
// made, its constant found by that name, or refused with its text.
TEST_F(ShaderLoad, ConstantsSharingOneLongNameCostWhatTheFileHolds)
{
    // A copy of the name per constant would need 10000 * 100000 bytes, about 1 GB, against 64 MB
    // of room, and in the second case about 4 GB against 768 MB.
    const struct {
        uint32_t count, length;
        uint64_t room;
    } cases[] = {{10000, 100000, 64ull << 20}, {20000, 200000, 768ull << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<uint8_t> bytes = WithSharedConstantName(c.count, c.length);
        auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(image, bytes.data(), bytes.size());
        GameData_SetImage(image, uint32_t(bytes.size()));
        const uint32_t chunk = ShaderChunkAt(bytes);
        {
            // The inner scope ends the shortage right after the load, so the checks and the test
            // framework have normal memory again.
            memtest::MemoryShortage shortage(c.room);
            // If the limit could not be lowered the load would prove nothing, so the test stops
            // here.
            ASSERT_TRUE(shortage.Lowered());
            EXPECT_TRUE(Shader_LoadChunk(image + chunk + 8, FileWord(bytes, chunk + 4), image));
        }
        ASSERT_EQ(g_ShaderCount, 1);
        const ShaderRecord* record = Shader_Get(0);
        // Both outcomes are allowed under the shortage, but not a mixture: a refused shader has an
        // error text and no device shader, a made one has all its constants.
        if (record->errorText) {
            EXPECT_EQ(record->d3dShader, -1) << record->errorText;
        } else {
            ASSERT_NE(D3DOf(0), nullptr);
            EXPECT_EQ(D3DOf(0)->vertex.constantCount, c.count);
            // All the constants share the name, and the lookup settles on the first, index 0.
            EXPECT_EQ(Shader_GetUniform(record, std::string(c.length, 'n').c_str()), 0);
        }
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(image);
    }
    // Loading an ordinary shader afterwards shows that the shortage left nothing behind that
    // hinders the next load.
    LoadedShaders plain({Plain("plain")});
    EXPECT_EQ(Shader_Get(0)->errorText, nullptr) << log.Text();
}

// Entries that all name the first shader's record, of 2,000 constants,
// would each copy its tables and bytecode and compile it: once the programs
// read pass what the file holds, the rest are invalid shaders. Entries with
// records of their own are all made.
TEST_F(ShaderLoad, EntriesSharingOneRecordReadNoMoreThanTheFileHolds)
{
    constexpr uint32_t kEntries = 6;
    // The second round is the control: the same number of entries and the same large first record,
    // but each entry points to its own shader, so all must be made.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        std::vector<uint8_t> bytes = WithSharedConstantName(2000, 100, kEntries);
        const uint32_t chunk = ShaderChunkAt(bytes);
        // Copies the offset in entry 0 over entries 1 to 5. With shared false the condition fails
        // at once and the file stays as it was.
        for (uint32_t i = 1; shared && i < kEntries; ++i)
            memcpy(bytes.data() + chunk + 12 + 4 * i, bytes.data() + chunk + 12, 4);
        auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(image, bytes.data(), bytes.size());
        GameData_SetImage(image, uint32_t(bytes.size()));
        EXPECT_TRUE(Shader_LoadChunk(image + chunk + 8, FileWord(bytes, chunk + 4), image));
        ASSERT_EQ(g_ShaderCount, int32_t(kEntries));
        EXPECT_EQ(Shader_Get(0)->errorText, nullptr) << log.Text();
        // Only the first and the last entry are checked, so the test does not fix at which entry
        // the limit is reached.
        const ShaderRecord* last = Shader_Get(int32_t(kEntries) - 1);
        if (shared) {
            EXPECT_STREQ(last->errorText, "Invalid shader");
            EXPECT_EQ(last->d3dShader, -1);
        } else {
            EXPECT_EQ(last->errorText, nullptr) << log.Text();
        }
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(image);
    }
}

// A stage binds at most 14 constant buffers: a record of 14 of 64 kB each
// is made, one of 15 (whose CPU copies a file could multiply at 20 bytes
// an entry) is an invalid shader.
TEST_F(ShaderLoad, AStageOfMoreBuffersThanItBindsIsAnInvalidShader)
{
    // The two counts are the largest that is accepted and the first that is refused.
    for (const uint32_t count : {14u, 15u}) {
        SCOPED_TRACE(count);
        lxdata::ShaderDesc desc = Plain("buffers");
        // Removes the buffer that came with the pixel stage, so that the stage has exactly count
        // buffers, each with its own slot, name and member.
        desc.pixel->buffers.clear();
        for (uint32_t i = 0; i < count; ++i)
            desc.pixel->buffers.push_back({"b" + std::to_string(i), i, {Member("m" + std::to_string(i), 4)}, 65536});
        // The former body read a constant from the removed buffer, so it is replaced by one that
        // uses m0, the member of the first new buffer.
        desc.pixel->body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n    target = m0;\n}\n";
        LoadedShaders shaders({desc});
        const ShaderRecord* record = Shader_Get(0);
        ASSERT_NE(record, nullptr);
        if (count == 14) {
            ASSERT_EQ(record->errorText, nullptr) << log.Text();
            // The 14 pixel buffers and the one of the vertex stage. The total may pass 14, since
            // the limit holds for each stage by itself.
            EXPECT_EQ(D3DOf(0)->bufferCount, 15);
        } else {
            EXPECT_STREQ(record->errorText, "Invalid shader");
            EXPECT_EQ(record->d3dShader, -1);
        }
    }
}

// The game data freed at the end of a pass takes its shaders, whose names
// are texts of the file, with it: the next pass's device, made before its
// load, makes nothing from the freed file.
TEST_F(ShaderLoad, ShadersGoWithTheGameData)
{
    const std::vector<uint8_t> bytes = ShaderFileBytes({Plain("passed")});
    auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(image, bytes.data(), bytes.size());
    GameData_SetImage(image, uint32_t(bytes.size()));
    const uint32_t chunk = ShaderChunkAt(bytes);
    ASSERT_TRUE(Shader_LoadChunk(image + chunk + 8, FileWord(bytes, chunk + 4), image));
    ASSERT_NE(D3DOf(0), nullptr) << log.Text();
    GameData_Free();
    // Overwrites the file before its memory is released, so anything that still read a name or
    // bytecode from it would get garbage and not the old, still plausible bytes.
    memset(image, 0xEE, bytes.size());
    MemoryManager_Free(image);
    EXPECT_EQ(g_ShaderCount, 0);
    EXPECT_EQ(g_D3DShaderCount, 0);
    // A rebuild makes the device shaders again from the table; with the table empty there is
    // nothing left that could point into the freed file.
    GR_D3D_RecreateDevice();
    EXPECT_TRUE(GR_D3D_HasDevice());
}

TEST_F(ShaderLoad, TheExtensionWordsAreKeptAndTheKindLosesItsFlag)
{
    lxdata::ShaderDesc desc = Plain("extended");
    desc.kind = 1;
    desc.attributes = {"in_Position", "in_Colour"};
    desc.sources[2] = "source for another target";
    lxdata::ShaderExtensionDesc extension;
    extension.version = 2;
    // One program slot and one slot of the second list are filled and others left empty, so the
    // test sees both a kept pointer and a null one.
    extension.programs[1] = {1, 2, 3, 4, 5};
    extension.more[0] = {9, 9};
    desc.extension = extension;
    LoadedShaders shaders({desc});
    const ShaderRecord* record = Shader_Get(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 1u);
    EXPECT_EQ(record->errorText, nullptr);
    ASSERT_EQ(record->attributeCount, 2);
    EXPECT_STREQ(record->attributes[1], "in_Colour");
    EXPECT_STREQ(record->sources[2], "source for another target");
    // Slots that the file leaves empty come back as null pointers, so a reader has to test them
    // before use.
    EXPECT_EQ(record->sources[0], nullptr);
    EXPECT_EQ(record->extensionVersion, 2u);
    EXPECT_EQ(record->extensionPrograms[0], nullptr);
    ASSERT_NE(record->extensionPrograms[1], nullptr);
    // The size is kept beside the pointer. It is 5, so index 4 below is the last byte of the
    // program.
    EXPECT_EQ(record->extensionSizes[1], 5u);
    EXPECT_EQ(record->extensionPrograms[1][4], 5);
    ASSERT_NE(record->extensionMore[0], nullptr);
    EXPECT_EQ(record->extensionMore[0][0], 9);
}

TEST_F(ShaderLoad, AnExtensionProgramOutsideTheFileIsKeptAsNone)
{
    lxdata::ShaderDesc desc = Plain("extended");
    lxdata::ShaderExtensionDesc extension;
    extension.programs[1] = {1, 2, 3};
    desc.extension = extension;
    std::vector<uint8_t> bytes = ShaderFileBytes({desc});
    const uint32_t chunk = ShaderChunkAt(bytes);
    // The record's place in the file; the word changed below lies at byte 15 * 4 = 60 from here.
    const uint32_t record = FileWord(bytes, chunk + 12);
    // Without attributes, word 15 is the size of the second extension program.
    ASSERT_EQ(FileWord(bytes, record + 15 * 4), 3u);
    // Far more than the file holds, while the program's offset stays right, so the size alone
    // makes it fall outside.
    const uint32_t size = 0x7FFFFFF0;
    memcpy(bytes.data() + record + 15 * 4, &size, 4);
    auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(image, bytes.data(), bytes.size());
    GameData_SetImage(image, uint32_t(bytes.size()));
    EXPECT_TRUE(Shader_LoadChunk(image + chunk + 8, FileWord(bytes, chunk + 4), image));
    ASSERT_EQ(g_ShaderCount, 1);
    // Only the program is dropped. The shader is still made, unlike one whose vertex record does
    // not fit the file.
    EXPECT_EQ(Shader_Get(0)->extensionPrograms[1], nullptr);
    EXPECT_EQ(Shader_Get(0)->errorText, nullptr);
    Shader_FreeAll();
    GameData_SetImage(nullptr, 0);
    MemoryManager_Free(image);
}

TEST_F(ShaderLoad, TheEngineFindsItsNamesWithOrWithoutTheirPrefixes)
{
    // The sampler is put in slot 3, so a slot left at 0 by default would not pass for a found one.
    lxdata::ShaderDesc desc = Shader("lit", PassVertexStage(true), BaseTexturePixelStage(3));
    desc.vertex->buffers.push_back({"lx_Lights",
                                    1,
                                    {Member("lx_Lights_Direction", 4, 1, 8), Member("lx_Lights_Colour", 4, 1, 8),
                                     Member("_lx_AmbientColour", 4), Member("_foo", 2)},
                                    {}});
    LoadedShaders shaders({desc});
    const ShaderRecord* record = Shader_Get(0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->errorText, nullptr) << log.Text();
    EXPECT_EQ(record->baseTextureSlot, 3);
    EXPECT_EQ(Shader_GetSamplerIndex(record, "lx_BaseTexture"), 3);
    EXPECT_EQ(Shader_GetSamplerIndex(record, "sampler__lx_BaseTexture"), 3);
    // The "sampler__" prefix may be left out of a name, but "lx_" belongs to it.
    EXPECT_EQ(Shader_GetSamplerIndex(record, "BaseTexture"), -1);
    // Constants are numbered in file order through both vertex buffers: lx_Matrices is 0, then
    // direction 1, colour 2, _lx_AmbientColour 3 and _foo 4.
    EXPECT_EQ(record->engineConstants[SHADER_LX_MATRICES], 0);
    EXPECT_EQ(record->engineConstants[SHADER_LX_LIGHTS_DIRECTION], 1);
    EXPECT_EQ(record->engineConstants[SHADER_LX_LIGHTS_COLOUR], 2);
    // Stored with a leading underscore and still found under the engine's name. Engine names that
    // the shader does not have stay at -1.
    EXPECT_EQ(record->engineConstants[SHADER_LX_AMBIENT_COLOUR], 3);
    EXPECT_EQ(record->engineConstants[SHADER_LX_LIGHTS_POSRANGE], -1);
    EXPECT_EQ(record->engineConstants[SHADER_LX_LIGHTING_ENABLED], -1);
    EXPECT_EQ(Shader_GetUniform(record, "foo"), 4);
    EXPECT_EQ(Shader_GetUniform(record, "_foo"), 4);
    // Only the underscore can be left out; the end of a name on its own does not match.
    EXPECT_EQ(Shader_GetUniform(record, "oo"), -1);
}

TEST_F(ShaderLoad, ConstantsOutsideTheirBufferAreLeftOut)
{
    lxdata::ShaderMemberDesc outside = Member("outside", 4);
    // Places the member beyond the end of its buffer, while the other bad member below names a
    // buffer that the stage does not have.
    outside.offset = 4096;
    lxdata::ShaderMemberDesc noBuffer = Member("noBuffer", 1);
    noBuffer.bufferIndex = 7;
    LoadedShaders shaders({ShaderWithPixelMembers("members", {Member("inside", 4), outside, noBuffer})});
    const ShaderRecord* record = Shader_Get(0);
    // Bad constants do not make the shader invalid: it is made without them, and their names look
    // up as -1.
    ASSERT_NE(D3DOf(0), nullptr) << log.Text();
    EXPECT_GE(Shader_GetUniform(record, "inside"), 0);
    EXPECT_EQ(Shader_GetUniform(record, "outside"), -1);
    EXPECT_EQ(Shader_GetUniform(record, "noBuffer"), -1);
    // The pixel stage's constants follow the vertex stage's, their buffers too.
    const D3DShader* shader = D3DOf(0);
    EXPECT_EQ(shader->bufferCount, 2);
    EXPECT_EQ(shader->buffers[1].stage, SHADER_STAGE_PIXEL);
    // The member's buffer was number 0 within the pixel stage. With the one vertex buffer in front
    // it becomes 1 in the joint list.
    EXPECT_EQ(shader->constants[Shader_GetUniform(record, "inside")].buffer, 1);
}

// Needs no device, so it is a plain test without the fixture.
TEST(ShaderSemantics, UsageCodesIgnoreCaseAndDefaultToTextureCoordinates)
{
    // POSITIONT gives 11 and not the 1 of POSITION, so the whole name has to match, not just its
    // beginning. SV_VertexID is not a known name and falls back to 4, the code of TEXCOORD.
    const std::pair<const char*, int32_t> cases[] = {
        {"POSITION", 1},     {"color", 2}, {"Normal", 3},      {"TEXCOORD", 4}, {"BLENDWEIGHT", 5},
        {"blendindices", 6}, {"PSIZE", 7}, {"TANGENT", 8},     {"BINORMAL", 9}, {"TESSFACTOR", 10},
        {"POSITIONT", 11},   {"FOG", 12},  {"SV_VertexID", 4}, {"", 4},
    };
    for (const auto& [semantic, usage] : cases)
        EXPECT_EQ(Shader_UsageOfSemantic(semantic), usage) << semantic;
}

}  // namespace
