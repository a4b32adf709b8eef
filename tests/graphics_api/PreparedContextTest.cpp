// The offscreen context made on a thread of its own while the caller works,
// then taken over by the device on the caller's thread.
#include "RenderTestSupport.h"
#include "host/d3d11/gl/GL.h"
#include "host/d3d11/gl/GLContext.h"
#include "tests/support/ThreadShortage.h"

namespace render_test {
namespace {

class PreparedContextTest : public RenderTest {
protected:
    void SetUp() override
    {
        GL_PrepareOffscreenContext();
        RenderTest::SetUp();
    }
    void TearDown() override { GL_DropPreparedContext(); }
};

TEST_F(PreparedContextTest, ADeviceOnTheContextMadeOnAnotherThreadDrawsAndReadsBack)
{
    const Target target = MakeTarget(4, 2);
    Clear(target, Rgba(10, 20, 30));
    UseTarget(target);
    SetTexture(whiteView.Get());
    DrawQuad(1, 0, 3, 2, Rgba(200, 100, 50));
    const uint32_t a = Rgba(10, 20, 30);
    const uint32_t b = Rgba(200, 100, 50);
    EXPECT_EQ(ReadPixels(target.texture.Get()), (std::vector<uint32_t>{a, b, b, a, a, b, b, a}));
}

// A context prepared and never taken is freed without unbinding the one
// the caller draws with.
TEST_F(PreparedContextTest, DroppingAnUntakenContextLeavesTheCurrentOneCurrent)
{
    GL_PrepareOffscreenContext();
    GL_DropPreparedContext();
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
    const Target target = MakeTarget(1, 1);
    Clear(target, Rgba(1, 2, 3, 4));
    EXPECT_EQ(ReadPixels(target.texture.Get()), std::vector<uint32_t>{Rgba(1, 2, 3, 4)});
}

// A process that can make no thread prepares nothing and says so; the
// device then makes its context itself, and draws.
class UnpreparedContextTest : public RenderTest {
protected:
    void SetUp() override
    {
        GL_DropPreparedContext();
        {
            threadtest::ThreadShortage shortage;
            prepared = GL_PrepareOffscreenContext();
        }
        RenderTest::SetUp();
    }
    void TearDown() override { GL_DropPreparedContext(); }

    bool prepared = true;
};

TEST_F(UnpreparedContextTest, WithoutAThreadTheDeviceMakesItsContextItself)
{
    EXPECT_FALSE(prepared);
    const Target target = MakeTarget(1, 1);
    Clear(target, Rgba(1, 2, 3, 4));
    EXPECT_EQ(ReadPixels(target.texture.Get()), std::vector<uint32_t>{Rgba(1, 2, 3, 4)});
    EXPECT_TRUE(GL_PrepareOffscreenContext()) << "with threads back it prepares again";
}

}  // namespace
}  // namespace render_test
