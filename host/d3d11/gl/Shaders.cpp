/*
 * Turns GLSL source into separable GL programs and matches vertex data to their inputs. Creating a
 * shader goes through the device's MakeStage, leaves the compile log on the device and, for a
 * vertex stage, has the device remember the reflected inputs under the source text. An input
 * layout is created from that same text, so it normally finds the inputs without compiling again.
 * When drawing, the layout builds one vertex array per vertex shader and finds it again by the
 * shader's id. The GL calls here need a current context.
 */
#include "host/d3d11/gl/Shaders.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace host::d3d11 {
namespace {

// GL may reuse a program name once it is deleted, but these ids are not reused, so a layout's
// cached array cannot be mistaken for a newer shader's.
uint64_t g_nextShaderId = 1;

// Mesa's rasteriser breaks ties on horizontal edges the wrong way round for
// Direct3D when the clip origin is upper-left. So the origin stays lower-left
// and every vertex shader turns clip space upside down instead: row 0 of a
// target is still the top, and the top-left fill rule holds.
std::string VertexSource_Flipped(const char* source)
{
    // GLSL wants #version ahead of everything but comments and white space, so the added text goes
    // after that line, or at the very start when the source has none.
    std::string text(source);
    size_t at = 0;
    if (text.compare(0, 8, "#version") == 0) {
        at = text.find('\n');
        at = at == std::string::npos ? text.size() : at + 1;
    }
    text.insert(at, "#define main lx_vertex_main\n#line 2\n");
    // Without the #undef the wrapper's main would be renamed too. Only y changes sign: a position
    // with y = 0.5 leaves as -0.5, with x, z and w untouched.
    text += "\n#undef main\nvoid main()\n{\n    lx_vertex_main();\n    gl_Position.y = -gl_Position.y;\n}\n";
    return text;
}

// 0 when the source does not compile; the compiler's log goes to log.
GLuint Shader_Compile(GLenum stage, const char* source, std::string* log)
{
    // Compiles and links in one call. A source that fails to compile still yields a program
    // object, so success has to be read from the link status.
    const GLuint program = glCreateShaderProgramv(stage, 1, &source);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    log->clear();
    if (linked)
        return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero. At least one byte is kept so that an empty log
    // still has room for it; the second resize then cuts the string at that zero.
    log->resize(size_t(std::max(length, 1)));
    glGetProgramInfoLog(program, GLsizei(log->size()), nullptr, log->data());
    log->resize(strlen(log->c_str()));
    glDeleteProgram(program);
    return 0;
}

bool IsIntegerType(GLenum type)
{
    switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_VEC2:
    case GL_UNSIGNED_INT_VEC3:
    case GL_UNSIGNED_INT_VEC4:
        return true;
    default:
        return false;
    }
}

// "TEXCOORD1" is semantic TEXCOORD, index 1; no digits mean index 0.
ShaderInput Input_FromName(const char* name, GLint location, GLenum type)
{
    // Walks back over trailing digits only: "TEXCOORD12" stops at 8 and gives index 12, while
    // "TEX2COORD1" keeps its inner digit and becomes TEX2COORD, index 1.
    size_t end = strlen(name);
    while (end > 0 && isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    ShaderInput input{std::string(name, end), 0, location, IsIntegerType(type)};
    // Layout elements are upper-cased as well, which makes the match between the two ignore case.
    for (char& c : input.semantic)
        c = char(toupper(static_cast<unsigned char>(c)));
    if (name[end])
        input.index = uint32_t(strtoul(name + end, nullptr, 10));
    return input;
}

ShaderSignature Shader_ReflectInputs(GLuint program)
{
    ShaderSignature inputs;
    GLint count = 0;
    // Only active attributes are listed, so an input the compiler removed as unused need not be
    // fed by a layout.
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        // Built-ins such as gl_VertexID can be listed too, but no buffer feeds them; kept here,
        // they would make every layout for the shader fail.
        if (strncmp(name, "gl_", 3) == 0)
            continue;
        inputs.push_back(Input_FromName(name, glGetAttribLocation(program, name), type));
    }
    return inputs;
}

bool IsBytecode(const void* data, size_t size)
{
    return size >= 4 && memcmp(data, "DXBC", 4) == 0;
}

}  // namespace

StageProgram Shader_MakeStage(GLenum stage, const char* source)
{
    StageProgram made;
    if (stage == GL_VERTEX_SHADER) {
        made.program = Shader_Compile(stage, VertexSource_Flipped(source).c_str(), &made.log);
        if (made.program)
            made.inputs = Shader_ReflectInputs(made.program);
        return made;
    }
    made.program = Shader_Compile(stage, source, &made.log);
    // The shader names its slots; move them past the vertex stage's.
    GLint blocks = 0;
    // After a failed compile the count stays 0 and the loop below does nothing.
    if (made.program)
        glGetProgramiv(made.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        GLint binding = 0;
        glGetActiveUniformBlockiv(made.program, GLuint(i), GL_UNIFORM_BLOCK_BINDING, &binding);
        // A block declared with binding 2 ends at 16 + 2 = 18, clear of the vertex stage's 0 to
        // 13.
        glUniformBlockBinding(made.program, GLuint(i), kPixelConstantBase + GLuint(binding));
    }
    return made;
}

GLVertexShader::GLVertexShader(GLDevice* device, GLuint program, ShaderSignature inputs)
    : DeviceChild(device), program_(program), id_(g_nextShaderId++), inputs_(std::move(inputs))
{ }

HRESULT GLVertexShader::Create(GLDevice* device, const char* source, GLVertexShader** shader)
{
    if (!source)
        return E_INVALIDARG;
    StageProgram made = device->MakeStage(GL_VERTEX_SHADER, source);
    // Stored before the failure check, so the reason can be read after E_FAIL; a success replaces
    // the previous log with an empty one.
    device->SetShaderCompileLog(std::move(made.log));
    if (!made.program)
        return E_FAIL;
    // Has to come before the inputs are moved into the shader on the next line.
    device->RememberSignature(source, made.inputs);
    *shader = new GLVertexShader(device, made.program, std::move(made.inputs));
    return S_OK;
}

HRESULT GLPixelShader::Create(GLDevice* device, const char* source, GLPixelShader** shader)
{
    if (!source)
        return E_INVALIDARG;
    StageProgram made = device->MakeStage(GL_FRAGMENT_SHADER, source);
    device->SetShaderCompileLog(std::move(made.log));
    if (!made.program)
        return E_FAIL;
    *shader = new GLPixelShader(device, made.program);
    return S_OK;
}

HRESULT GLInputLayout::Create(GLDevice* device, const D3D11_INPUT_ELEMENT_DESC* descs, uint32_t count,
                              const void* signature, size_t signatureSize, GLInputLayout** layout)
{
    // The signature here is the vertex shader's GLSL source, so compiled Direct3D bytecode is
    // turned away.
    if (!descs || count == 0 || count > 32 || !signature || signatureSize == 0 || IsBytecode(signature, signatureSize))
        return E_INVALIDARG;
    std::string source(static_cast<const char*>(signature), signatureSize);
    // Callers may count the terminating zero in the size; without it the text can match the
    // remembered source.
    while (!source.empty() && source.back() == '\0')
        source.pop_back();
    const ShaderSignature* inputs = device->Signature(source);
    // A source not seen before is compiled just to read its inputs. The flip is left out, as it
    // changes neither names nor locations.
    if (!inputs) {
        std::string log;
        const GLuint program = Shader_Compile(GL_VERTEX_SHADER, source.c_str(), &log);
        if (!program)
            return E_INVALIDARG;
        device->RememberSignature(source, Shader_ReflectInputs(program));
        glDeleteProgram(program);
        inputs = device->Signature(source);
    }

    std::vector<LayoutElement> elements;
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const D3D11_INPUT_ELEMENT_DESC& desc = descs[i];
        const VertexFormat* format = Format_Vertex(desc.Format);
        if (!format || !desc.SemanticName || desc.InputSlot != 0 || desc.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA)
            return E_INVALIDARG;
        // Appended elements are packed with no padding: a R32G32B32_FLOAT at 0 puts the next at
        // 12, and a R8G8B8A8_UNORM there moves next to 16. After an explicit offset, appending
        // goes on from that element's end.
        LayoutElement element{desc.SemanticName, desc.SemanticIndex, format,
                              desc.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? next : desc.AlignedByteOffset};
        for (char& c : element.semantic)
            c = char(toupper(static_cast<unsigned char>(c)));
        next = element.offset + format->bytes;
        elements.push_back(std::move(element));
    }
    // Every input of the shader must be fed.
    for (const ShaderInput& input : *inputs) {
        // The check runs one way: elements the shader does not use are allowed.
        bool fed = false;
        for (const LayoutElement& element : elements)
            fed = fed || (element.semantic == input.semantic && element.index == input.index);
        if (!fed)
            return E_INVALIDARG;
    }
    *layout = new GLInputLayout(device, std::move(elements));
    return S_OK;
}

GLInputLayout::~GLInputLayout()
{
    for (const ShaderArray& entry : arrays_)
        glDeleteVertexArrays(1, &entry.array);
}

// The first call for a shader builds and caches its array; later calls only search the list. The
// layout keeps ownership, so callers must not delete the result.
GLuint GLInputLayout::ArrayFor(const GLVertexShader& shader)
{
    for (const ShaderArray& entry : arrays_)
        if (entry.shader == shader.Id())
            return entry.array;
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    for (const ShaderInput& input : shader.Inputs()) {
        for (const LayoutElement& element : elements_) {
            if (element.semantic != input.semantic || element.index != input.index || input.location < 0)
                continue;
            const GLuint location = GLuint(input.location);
            const VertexFormat& format = *element.format;
            glEnableVertexArrayAttrib(array, location);
            if (format.integer)
                glVertexArrayAttribIFormat(array, location, format.components, format.type, element.offset);
            else
                glVertexArrayAttribFormat(array, location, format.components, format.type,
                                          format.normalized ? GL_TRUE : GL_FALSE, element.offset);
            // Create admits only input slot 0, so one binding serves all attributes; its buffer
            // and stride are not set here.
            glVertexArrayAttribBinding(array, location, 0);
            break;
        }
    }
    arrays_.push_back({shader.Id(), array});
    return array;
}

}  // namespace host::d3d11
