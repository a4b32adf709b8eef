// Shaders (SHDR): each shader record with its words, then its precompiled
// records and extension programs; a precompiled record's tables and its
// GLSL container made from one description of the stage.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Builds the shader chunk: BuildShaders writes the offset table, WriteShader the words of each
// shader, and BuildShaderRecord a self-contained record for each described stage. PackBuffers lays
// out the constants once by rule, and both the record's tables and the macros of ShaderStageGLSL
// use that layout, so the two must go on sharing it. Offsets inside a record count from the
// record's start and are written directly, while offsets in the chunk go through PatchHere.
// Variable-sized data is collected first and written after the words that point to it.
constexpr uint32_t kRegister = 16;
// Words 0 to 6 hold the kind, the counts and the bytecode size, 7 to 11 the table offsets, and 12
// the bytecode offset: 52 bytes in all.
constexpr uint32_t kRecordHeaderWords = 13;
// Name offset at 0, slot at 4 and size at 16; bytes 8 to 15 stay 0.
constexpr uint32_t kBufferEntry = 20;
// The name offset and seven words, which fill the entry exactly.
constexpr uint32_t kConstantEntry = 32;
constexpr uint32_t kSamplerEntry = 12;
constexpr uint32_t kInputEntry = 20;
// Joined to the kind word when an extension follows the attributes.
constexpr uint32_t kExtensionFlag = 0x80000000u;

// Works for any alignment but 0, not just powers of two: 20 with 16 gives 35 / 16 * 16 = 32.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool IsMatrix(const ShaderMemberDesc& member)
{
    // With one row the member is a scalar or vector, and columns is its number of components.
    return member.rows > 1;
}

// Every matrix column but the last takes a full register, the last only its rows: 3 by 3 gives 2 *
// 16 + 12 = 44 bytes. A vector of 3 takes 12.
uint32_t ElementSize(const ShaderMemberDesc& member)
{
    return IsMatrix(member) ? (member.columns - 1) * kRegister + member.rows * 4 : member.columns * 4;
}

// Bytes from one array element to the next.
uint32_t ElementStride(const ShaderMemberDesc& member)
{
    // Array elements each start a new register, so a float array advances 16 bytes for every 4 it
    // uses.
    return IsMatrix(member) ? member.columns * kRegister : kRegister;
}

// Points into the caller's stage description, which must outlive it. The offset counts bytes from
// the start of the buffer, and the size leaves out padding after the last element.
struct PackedMember {
    const ShaderMemberDesc* desc;
    uint32_t offset;
    uint32_t size;
};

struct PackedBuffer {
    const ShaderBufferDesc* desc;
    std::vector<PackedMember> members;
    uint32_t size;
};

// Places members in their listed order, moving one to the next register when it may not start
// where the last one ended. Reordering members therefore changes their offsets.
PackedBuffer PackBuffer(const ShaderBufferDesc& buffer)
{
    PackedBuffer packed{&buffer, {}, 0};
    uint32_t at = 0;
    for (const ShaderMemberDesc& member : buffer.members) {
        // Later steps rely on this range: ElementSize subtracts 1 from the columns, and Components
        // cuts its letters from a string of four.
        if (member.columns < 1 || member.columns > 4 || member.rows < 1 || member.rows > 4)
            throw std::runtime_error("shader constant " + member.name + " is not 1 to 4 by 1 to 4");
        const uint32_t elementSize = ElementSize(member);
        // Zero elements means no array, while 1 is an array of one. A float array of 3 takes 2 *
        // 16 + 4 = 36 bytes.
        const uint32_t size = member.elements ? (member.elements - 1) * ElementStride(member) + elementSize
                                              : elementSize;
        // Matrices and arrays start on a register, and a vector may not cross one. After a float,
        // a vector of 3 stays at 4, since 4 + 12 = 16, but a vector of 4 moves to 16. The end is
        // not rounded, so a float after a 3 by 3 matrix at 0 lands at 44, in its last register.
        if (IsMatrix(member) || member.elements || at % kRegister + elementSize > kRegister)
            at = AlignUp(at, kRegister);
        packed.members.push_back({&member, at, size});
        at += size;
    }
    // A size from the description is taken as it stands. Otherwise the end is rounded up, and a
    // buffer without members still gets one register.
    packed.size = buffer.size ? *buffer.size : std::max(AlignUp(at, kRegister), kRegister);
    return packed;
}

std::vector<PackedBuffer> PackBuffers(const ShaderStageDesc& stage)
{
    std::vector<PackedBuffer> buffers;
    for (const ShaderBufferDesc& buffer : stage.buffers)
        buffers.push_back(PackBuffer(buffer));
    return buffers;
}

// The register array of a buffer, as the GLSL declares it.
std::string RegisterArray(uint32_t slot)
{
    return "lx_cb" + std::to_string(slot);
}

// Register `index` (an expression), components from `first`, `count` of them.
std::string Components(uint32_t slot, const std::string& index, uint32_t first, uint32_t count)
{
    // For slot 1, index "2", first 1 and count 3 this gives lx_cb1[2].yzw. The packing rules keep
    // first + count within 4.
    return RegisterArray(slot) + "[" + index + "]." + std::string("xyzw").substr(first, count);
}

std::string ConstantExpression(uint32_t slot, const PackedMember& packed, const std::string& firstRegister)
{
    const ShaderMemberDesc& member = *packed.desc;
    // Offset 20 lies in register 1 at component 20 % 16 / 4 = 1, so a vector of 2 reads yz.
    const uint32_t component = packed.offset % kRegister / 4;
    if (!IsMatrix(member)) {
        const std::string read = Components(slot, firstRegister, component, member.columns);
        // The block declares vec4 registers, so an integer's bits arrive as a float and are
        // reinterpreted, not converted.
        return member.integer ? "floatBitsToInt(" + read + ")" : read;
    }
    // GLSL names the columns first: 4 columns of 3 rows is mat4x3.
    const std::string type = member.columns == member.rows
        ? "mat" + std::to_string(member.columns)
        : "mat" + std::to_string(member.columns) + "x" + std::to_string(member.rows);
    std::string columns;
    // Each column has its own register and is read from component 0, which holds because
    // PackBuffer starts matrices on a register.
    for (uint32_t c = 0; c < member.columns; ++c)
        columns += (c ? ", " : "") + Components(slot, firstRegister + " + " + std::to_string(c), 0, member.rows);
    return type + "(" + columns + ")";
}

std::string ConstantMacro(uint32_t slot, const PackedMember& packed)
{
    const ShaderMemberDesc& member = *packed.desc;
    const std::string first = std::to_string(packed.offset / kRegister);
    if (!member.elements)
        return "#define " + member.name + " (" + ConstantExpression(slot, packed, first) + ")\n";
    // At offset 32 an array of 4-column matrices gives (2 + (i) * 4). The brackets around i keep
    // an argument such as a + 1 whole.
    const std::string element = "(" + first + " + (i) * " + std::to_string(ElementStride(member) / kRegister) + ")";
    return "#define " + member.name + "(i) (" + ConstantExpression(slot, packed, element) + ")\n";
}

// The names of a record, gathered after its tables.
class NameArea {
public:
    // Where the name will lie, from the record's start once the area is placed.
    void Refer(uint32_t at, const std::string& name)
    {
        // The area's position is not known yet, so the offset within it is kept until Place adds
        // the base. Each call appends its own zero-terminated copy, even for a repeated name.
        m_refs.push_back({at, uint32_t(m_bytes.size())});
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        m_bytes.push_back(0);
    }
    // Call it once all the tables are in the record: the names go at its current end, and the
    // words noted by Refer must already exist.
    void Place(std::vector<uint8_t>& record)
    {
        const uint32_t base = uint32_t(record.size());
        record.insert(record.end(), m_bytes.begin(), m_bytes.end());
        for (const auto& [at, offset] : m_refs) {
            const uint32_t value = base + offset;
            memcpy(record.data() + at, &value, 4);
        }
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>> m_refs;
    std::vector<uint8_t> m_bytes;
};

// Overwrites four bytes that must already be in the record; it does not grow it.
void PutU32(std::vector<uint8_t>& record, uint32_t at, uint32_t value)
{
    memcpy(record.data() + at, &value, 4);
}

// A table of count entries of entrySize bytes at the record's end; its
// offset goes to the header word, 0 when it is empty.
uint32_t StartTable(std::vector<uint8_t>& record, uint32_t headerWord, size_t count, uint32_t entrySize)
{
    const uint32_t at = uint32_t(record.size());
    // The header starts as zeros, so skipping this leaves 0 for an empty table. The position must
    // be taken before the resize below.
    if (count)
        PutU32(record, headerWord * 4, at);
    // The zero fill supplies the entry fields that the callers never write.
    record.resize(record.size() + count * entrySize, 0);
    return at;
}

// Ready-made bytecode is used unchanged and no GLSL is generated. Otherwise the four letters are
// followed directly by the source, without a terminating zero; its length is known from the
// header.
std::vector<uint8_t> StageBytecode(const ShaderStageDesc& stage, bool vertex)
{
    if (stage.bytecode)
        return *stage.bytecode;
    const std::string source = ShaderStageGLSL(stage, vertex);
    std::vector<uint8_t> bytes = {'G', 'L', 'S', 'L'};
    bytes.insert(bytes.end(), source.begin(), source.end());
    return bytes;
}

// Used when the description gives no class: a matrix is 3, a vector 1 and a scalar 0.
uint32_t DefaultClass(const ShaderMemberDesc& member)
{
    if (IsMatrix(member))
        return 3;
    return member.columns > 1 ? 1 : 0;
}

// Version 0 is the version word alone, version 1 adds the first list and version 2 or more the
// second. The lists carry no counts.
void WriteExtension(ChunkBody& body, const ShaderExtensionDesc& extension,
                    std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>>& programs)
{
    body.U32(extension.version);
    if (extension.version == 0)
        return;
    auto pair = [&](const std::vector<uint8_t>& program) {
        // The position is taken before the zero word, so it is the offset that gets patched later,
        // with the size right after it. The pointer refers to the description, which must live
        // until WriteShader has written the programs.
        programs.emplace_back(body.Size(), &program);
        body.U32(0).U32(uint32_t(program.size()));
    };
    for (const std::vector<uint8_t>& program : extension.programs)
        pair(program);
    if (extension.version < 2)
        return;
    for (const std::vector<uint8_t>& program : extension.more)
        pair(program);
}

// A stage's word: the record, the text or 0; records are written later.
void WriteStageWord(ChunkBody& body, const std::optional<ShaderStageDesc>& stage,
                    const std::optional<std::string>& text,
                    std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records, bool vertex)
{
    // A described stage wins over a text. Its record is built now but only stored with the
    // position of its word.
    if (stage) {
        records.emplace_back(body.Size(), BuildShaderRecord(*stage, vertex));
        body.U32(0);
    } else {
        body.OptStr(text ? &*text : nullptr);
    }
}

void WriteShader(ChunkBody& body, const ShaderDesc& shader)
{
    body.OptStr(shader.name ? &*shader.name : nullptr);
    body.U32(shader.extension ? shader.kind | kExtensionFlag : shader.kind);
    for (const std::optional<std::string>& source : shader.sources)
        body.OptStr(source ? &*source : nullptr);
    // Holds the word positions and bytes of the stage records until the attributes and the
    // extension have been written, since a reader expects those words without a gap.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    WriteStageWord(body, shader.vertex, shader.vertexText, records, true);
    WriteStageWord(body, shader.pixel, shader.pixelText, records, false);
    body.U32(uint32_t(shader.attributes.size()));
    for (const std::string& attribute : shader.attributes)
        body.Str(attribute);
    std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> programs;
    if (shader.extension)
        WriteExtension(body, *shader.extension, programs);
    // From here on only data reached through offsets is written. Each block starts on a multiple
    // of 4, and its word is patched after the padding so that it points at the data.
    for (const auto& [at, record] : records) {
        body.Align(4);
        body.PatchHere(at, body.Size());
        body.Bytes(record.data(), record.size());
    }
    for (const auto& [at, program] : programs) {
        // An empty program keeps offset 0 beside its size of 0.
        if (program->empty())
            continue;
        body.Align(4);
        body.PatchHere(at, body.Size());
        body.Bytes(program->data(), program->size());
    }
    // Programs and bytecode can have any length; the padding puts the next shader on a multiple of
    // 4.
    body.Align(4);
}

}  // namespace

// Puts the version line first, as GLSL requires, then blocks, macros, samplers and inputs, and the
// stage's body last, so the body can use every name declared above it.
std::string ShaderStageGLSL(const ShaderStageDesc& stage, bool vertex)
{
    std::string source = "#version 450 core\n";
    for (const PackedBuffer& buffer : PackBuffers(stage)) {
        const uint32_t slot = buffer.desc->slot;
        // Size 20 gives two registers. The lower limit of 1 covers a given size of 0, as GLSL
        // allows no empty array.
        const uint32_t registers = std::max(AlignUp(buffer.size, kRegister) / kRegister, 1u);
        // In std140 the elements of a vec4 array lie 16 bytes apart, so register n is byte 16 * n,
        // just as PackBuffer counts.
        source += "layout(binding = " + std::to_string(slot) + ", std140) uniform lx_Block" + std::to_string(slot) +
            " { vec4 " + RegisterArray(slot) + "[" + std::to_string(registers) + "]; };\n";
        for (const PackedMember& member : buffer.members)
            source += ConstantMacro(slot, member);
    }
    for (const ShaderSamplerDesc& sampler : stage.samplers)
        source += "layout(binding = " + std::to_string(sampler.slot) + ") uniform sampler2D " + sampler.name + ";\n";
    // Inputs are declared for a vertex stage only, though BuildShaderRecord lists them in the
    // table for either stage.
    if (vertex) {
        for (const ShaderInputDesc& input : stage.inputs)
            source += "in " + input.type + " " + input.semantic + std::to_string(input.index) + ";\n";
    }
    return source + stage.body;
}

// Appends the parts in a fixed order: header, five tables, names, padding, bytecode. Each offset
// is the record's size when its part is added, so nothing may be inserted ahead of a part already
// placed.
std::vector<uint8_t> BuildShaderRecord(const ShaderStageDesc& stage, bool vertex)
{
    const std::vector<PackedBuffer> buffers = PackBuffers(stage);
    // The constants of all buffers share one table, so its size is needed before the first entry
    // is written.
    size_t constantCount = 0;
    for (const PackedBuffer& buffer : buffers)
        constantCount += buffer.members.size();
    const std::vector<uint8_t> bytecode = StageBytecode(stage, vertex);

    std::vector<uint8_t> record(kRecordHeaderWords * 4, 0);
    const uint32_t header[] = {
        stage.recordKind,   uint32_t(buffers.size()),      uint32_t(constantCount),  uint32_t(stage.samplers.size()),
        stage.textureCount, uint32_t(stage.inputs.size()), uint32_t(bytecode.size())};
    for (uint32_t i = 0; i < 7; ++i)
        PutU32(record, i * 4, header[i]);
    NameArea names;

    uint32_t at = StartTable(record, 7, buffers.size(), kBufferEntry);
    for (const PackedBuffer& buffer : buffers) {
        names.Refer(at, buffer.desc->name);
        PutU32(record, at + 4, buffer.desc->slot);
        PutU32(record, at + 16, buffer.size);
        at += kBufferEntry;
    }
    at = StartTable(record, 8, constantCount, kConstantEntry);
    for (uint32_t b = 0; b < buffers.size(); ++b) {
        for (const PackedMember& packed : buffers[b].members) {
            const ShaderMemberDesc& member = *packed.desc;
            names.Refer(at, member.name);
            // A value given in the description replaces the computed one in this table only; the
            // GLSL macros keep using the packed offset. The buffer index defaults to the position
            // in the list, not the slot.
            const uint32_t words[] = {member.bufferIndex.value_or(b),
                                      member.offset.value_or(packed.offset),
                                      member.size.value_or(packed.size),
                                      member.classCode.value_or(DefaultClass(member)),
                                      member.columns,
                                      member.rows,
                                      member.elements};
            for (uint32_t i = 0; i < 7; ++i)
                PutU32(record, at + 4 + i * 4, words[i]);
            at += kConstantEntry;
        }
    }
    at = StartTable(record, 9, stage.samplers.size(), kSamplerEntry);
    for (const ShaderSamplerDesc& sampler : stage.samplers) {
        names.Refer(at, sampler.name);
        PutU32(record, at + 4, sampler.slot);
        at += kSamplerEntry;
    }
    // Reserves zeroed entries for the textures; nothing is filled in.
    StartTable(record, 10, stage.textureCount, kSamplerEntry);
    at = StartTable(record, 11, stage.inputs.size(), kInputEntry);
    for (const ShaderInputDesc& input : stage.inputs) {
        names.Refer(at, input.semantic);
        PutU32(record, at + 4, input.index);
        at += kInputEntry;
    }
    names.Place(record);
    // The bytecode starts on a multiple of 4: a record of 97 bytes is padded to 100, and 100 goes
    // into header word 12.
    record.resize(AlignUp(uint32_t(record.size()), 4), 0);
    PutU32(record, 12 * 4, uint32_t(record.size()));
    record.insert(record.end(), bytecode.begin(), bytecode.end());
    return record;
}

std::vector<uint8_t> ShaderDirect3DBytecode()
{
    // Magic, checksum, version 1, total size, no parts.
    std::vector<uint8_t> bytes = {'D', 'X', 'B', 'C'};
    // The zero fill covers the checksum, the number of parts and the upper bytes of the two
    // little-endian words set below.
    bytes.resize(32, 0);
    bytes[20] = 1;
    bytes[24] = 32;
    return bytes;
}

ChunkBody BuildShaders(const std::vector<std::optional<ShaderDesc>>& shaders)
{
    ChunkBody body;
    body.U32(uint32_t(shaders.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * shaders.size());
    for (size_t i = 0; i < shaders.size(); ++i) {
        // The table slot of an absent shader stays 0, which keeps the indices of the others.
        if (!shaders[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteShader(body, *shaders[i]);
    }
    return body;
}

}  // namespace lxdata
