// Shaders compiled ahead on a thread of their own, on a context sharing the
// device's objects, against the same shaders compiled in place.
#include <cstring>
#include <string>

#include "RenderTestSupport.h"
#include "tests/support/ThreadShortage.h"

namespace render_test {
namespace {

const char* const kBroken = "#version 450 core\nout vec4 target;\nvoid main() { target = missing; }\n";

class AheadCompileTest : public RenderTest {
protected:
    std::vector<uint32_t> DrawScene()
    {
        const uint32_t texels[] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(255, 255, 255, 128)};
        Ref<ID3D11ShaderResourceView> view = MakeView(MakeTexture(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, texels, 8).Get());
        const Target target = MakeTarget(4, 4);
        Clear(target, Rgba(10, 20, 30));
        UseTarget(target);
        SetTexture(view.Get());
        DrawQuad(0, 0, 4, 3, Rgba(200, 100, 50, 255));
        return ReadPixels(target.texture.Get());
    }

    void UseShaders(const Ref<ID3D11VertexShader>& vertex, const Ref<ID3D11PixelShader>& pixel)
    {
        context->VSSetShader(vertex.Get());
        context->PSSetShader(pixel.Get());
    }
};

TEST_F(AheadCompileTest, ShadersCompiledAheadDrawWhatShadersCompiledInPlaceDraw)
{
    const std::vector<uint32_t> inPlace = DrawScene();
    const GLSLStage stages[] = {{false, kVertexShader}, {true, kPixelShader}};
    device->CompileGLSLAhead(stages, 2);
    Ref<ID3D11VertexShader> vertex;
    Ref<ID3D11PixelShader> pixel;
    ASSERT_EQ(device->CreateVertexShaderFromGLSL(kVertexShader, vertex.Put()), S_OK);
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kPixelShader, pixel.Put()), S_OK);
    EXPECT_STREQ(device->GetShaderCompileLog(), "");
    UseShaders(vertex, pixel);
    EXPECT_EQ(DrawScene(), inPlace);
}

// Without a thread nothing is compiled ahead, and says so; each stage is
// compiled when asked for and draws the same.
TEST_F(AheadCompileTest, WithoutAThreadEachStageIsCompiledWhenAskedFor)
{
    const std::vector<uint32_t> inPlace = DrawScene();
    const GLSLStage stages[] = {{false, kVertexShader}, {true, kPixelShader}};
    bool started;
    {
        threadtest::ThreadShortage shortage;
        started = device->CompileGLSLAhead(stages, 2);
    }
    EXPECT_FALSE(started);
    Ref<ID3D11VertexShader> vertex;
    Ref<ID3D11PixelShader> pixel;
    ASSERT_EQ(device->CreateVertexShaderFromGLSL(kVertexShader, vertex.Put()), S_OK);
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kPixelShader, pixel.Put()), S_OK);
    UseShaders(vertex, pixel);
    EXPECT_EQ(DrawScene(), inPlace);
    EXPECT_TRUE(device->CompileGLSLAhead(stages, 2)) << "with threads back it compiles ahead again";
}

TEST_F(AheadCompileTest, AStageThatDoesNotCompileFailsAheadWithTheLogItHasInPlace)
{
    Ref<ID3D11PixelShader> pixel;
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kBroken, pixel.Put()), E_FAIL);
    const std::string inPlace = device->GetShaderCompileLog();
    ASSERT_FALSE(inPlace.empty());
    const GLSLStage stages[] = {{true, kBroken}};
    device->CompileGLSLAhead(stages, 1);
    EXPECT_EQ(device->CreatePixelShaderFromGLSL(kBroken, pixel.Put()), E_FAIL);
    EXPECT_EQ(device->GetShaderCompileLog(), inPlace);
}

// A stage is taken once; the next one of the same source compiles in place.
// A new request drops what the last left, and the device goes while the
// last one may still be compiling.
TEST_F(AheadCompileTest, StagesAreTakenOnceAndUntakenOnesAreDropped)
{
    const GLSLStage first[] = {{false, kVertexShader}, {true, kPixelShader}};
    device->CompileGLSLAhead(first, 2);
    Ref<ID3D11PixelShader> taken;
    Ref<ID3D11PixelShader> again;
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kPixelShader, taken.Put()), S_OK);
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kPixelShader, again.Put()), S_OK);
    UseShaders(vertexShader, again);
    const std::vector<uint32_t> inPlace = DrawScene();
    UseShaders(vertexShader, taken);
    EXPECT_EQ(DrawScene(), inPlace);
    const GLSLStage second[] = {{true, kPixelShader}, {true, kBroken}};
    device->CompileGLSLAhead(second, 2);
}

}  // namespace
}  // namespace render_test
