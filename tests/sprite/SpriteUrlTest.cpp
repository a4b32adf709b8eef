// Sprites from URLs: sprite_add gives a named empty sprite at once; its
// image is downloaded from a server in the test process and decoded when
// the image-loaded event 60 reaches the game.
#include "Files/Code/Value/RValueConvert.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Download.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/net/LoopbackServer.h"

#include <chrono>
#include <map>
#include <thread>

namespace {

using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

// An image-loaded event's map as text.
using EventMap = std::map<std::string, std::string>;

// Runs a small game with one listener whose image-loaded event copies the event's map into a list.
// A test asks for a URL, calls NextEvent until the answer has come through the event, and then
// looks at the newest map and at the sprite.
class SpriteUrl : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // Made only when no earlier test has left one behind.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        // The handler captures the fixture, so it may run only while the fixture exists.
        lxdata::ObjectDesc listener = ObjectNamed(
            "listener", {On(EVENT_OTHER, ASYNC_EVENT_IMAGE_LOADED, [this](CInstance*, VXObjectBase*) {
                EventMap map;
                // The map is copied as text inside the handler, so a test can look at it after the
                // event is over.
                DsMap_Get(g_AsyncLoad)->ForEach([&map](const DsMapNode* node) {
                    // The conversion returns a new buffer that the caller has to free. The
                    // assignment copies it into a std::string first. Numbers become text too, so
                    // the status 200 is compared as "200".
                    char* value = RValue_ToNewString(&node->value);
                    map[RValue_Text(&node->key)] = value;
                    MemoryManager_Free(value);
                });
                seen.push_back(map);
            })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
    }
    void TearDown() override
    {
        // Requests go first, since a finished download would fill one of the sprites freed next.
        Async_FreeAll();
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        InstancesTest::TearDown();
    }

    // Frames until the next image-loaded event; false after ten seconds.
    bool NextEvent()
    {
        // Waits for the list to grow past its size at the call, so earlier events do not count.
        // Each request therefore needs its own call. The short sleep leaves the server in this
        // process time to answer, and the deadline turns a lost event into a failed test instead
        // of a hang.
        const size_t before = seen.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.size() == before && std::chrono::steady_clock::now() < deadline) {
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen.size() > before;
    }

    // In order of arrival, so back() is the event NextEvent has just waited for.
    std::vector<EventMap> seen;
};

TEST_F(SpriteUrl, AURLSpriteIsThereAtOnceAndGetsItsImageWithTheEvent)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        // Every other path answers 404, which the second half of the test uses. The return keeps
        // the handler from sending a second reply.
        if (request.target != "/shape.png") {
            reply.Send(Response(404, "not here"));
            return;
        }
        const std::vector<uint32_t> pixels = spritetest::PixelRows({"#..", ".##"});
        const std::vector<uint8_t> png = gfxtest::MakeRGBAPNG(3, 2, pixels);
        reply.Send(Response(200, std::string(png.begin(), png.end()), {"Content-Type: image/png"}));
    });
    const std::string url = server.Url("/shape.png");
    const int32_t index = Sprite_Add(url.c_str(), 1, false, true, false, 1, 0);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Sprite_Exists(index));
    EXPECT_EQ(Sprite_GetName(index), "__newsprite" + std::to_string(index));
    EXPECT_EQ(Sprite_Get(index)->num_subimages, 0) << "empty until the download has arrived";

    ASSERT_TRUE(NextEvent());
    // Comparing whole maps also shows that the event carries these four keys and no others.
    EXPECT_EQ(seen.back(),
              (EventMap{{"filename", url}, {"id", std::to_string(index)}, {"http_status", "200"}, {"status", "0"}}));
    // The frame count and the origin were given to Sprite_Add long before the image existed, so
    // they must have been kept until the event.
    const CSprite* sprite = Sprite_Get(index);
    EXPECT_EQ(sprite->num_subimages, 1);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_EQ(sprite->xoffset, 1);

    // A failed download still raises the event, and the sprite keeps its slot but stays empty.
    const std::string missing = server.Url("/missing.png");
    const int32_t empty = Sprite_Add(missing.c_str(), 1, false, true, false, 0, 0);
    ASSERT_TRUE(NextEvent());
    EXPECT_EQ(seen.back().at("http_status"), "404");
    EXPECT_TRUE(Sprite_Exists(empty));
    EXPECT_EQ(Sprite_Get(empty)->num_subimages, 0);
}

TEST_F(SpriteUrl, ReplacingFromAURLAnswersFalseAndRefillsTheSpriteLater)
{
    // Answers any path with an image 2 wide and 4 high, and sends no content type, so the image
    // has to be recognised without one.
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) {
        const std::vector<uint32_t> pixels = spritetest::PixelRows({"##", "##", "##", "##"});
        const std::vector<uint8_t> png = gfxtest::MakeRGBAPNG(2, 4, pixels);
        reply.Send(Response(200, std::string(png.begin(), png.end())));
    });
    const int32_t index = Sprite_AddEmpty();
    // False means here that the image is not there yet. The two frames asked for are cut when the
    // download arrives.
    EXPECT_FALSE(Sprite_Replace(index, server.Url("/tall.png").c_str(), 2, true, true, false, 0, 0));
    ASSERT_TRUE(NextEvent());
    EXPECT_EQ(Sprite_Get(index)->num_subimages, 2);
    EXPECT_EQ(Sprite_Get(index)->height, 4);
}

TEST_F(SpriteUrl, DataThatIsNoImageLeavesTheSpriteEmptyWithALine)
{
    // Set up before the request so that it catches the line written while the event is handled.
    ConsoleCapture console;
    // The status is 200, so the download itself succeeds and it is the decoding that fails. The
    // event must arrive all the same.
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "<html>")); });
    const std::string url = server.Url("/page");
    const int32_t index = Sprite_Add(url.c_str(), 1, false, true, false, 0, 0);
    ASSERT_TRUE(NextEvent());
    EXPECT_EQ(Sprite_Get(index)->num_subimages, 0);
    EXPECT_EQ(console.error.Text(), "Failed to decode data in Sprite_Add " + url + "\n");
}

}  // namespace
