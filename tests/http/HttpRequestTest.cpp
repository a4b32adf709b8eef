// Requests through the http builtins against a server in the test process:
// at most eight transfers at once and the requests that wait, request bodies
// and where responses go, transfers that fail after bytes arrived, and the
// end of the game.
#include "Files/IO/Http/Http_Driver.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/DescriptorShortage.h"
#include "tests/support/ThreadShortage.h"

namespace {

using namespace httptest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

// The server holds a request back until its gate opens, so the number of requests it has seen
// equals the number of transfers running. The test uses that to read the limit from outside and to
// choose which transfer ends first.
TEST_F(HttpTest, EightTransfersRunAtOnceAndWaitingRequestsStartInTheirOrderAsTransfersEnd)
{
    // The gate is named by the request's target, and the reply echoes that target, so a result can
    // be matched to the id that asked for it.
    nettest::LoopbackServer server([this](const RequestSeen& request, Reply& reply) {
        gates.Wait(request.target, reply);
        reply.Send(Response(200, request.target));
    });
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Number(Call("http_get", {Str(server.Url("/r" + std::to_string(i)).c_str())})));
    // Ids are consecutive: the tenth is the first plus 9, though the last two calls start no
    // transfer yet.
    EXPECT_EQ(ids.back() - ids.front(), 9) << "a waiting request has its id at once";
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == HTTP_MAX_TRANSFERS; }));
    // PumpUntil stops as soon as eight requests are there. The extra pumping gives a ninth the
    // time to show up, so the checks below test a limit and not a moment on the way to ten.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Requests().size(), size_t(HTTP_MAX_TRANSFERS));
    EXPECT_EQ(server.ConnectionCount(), HTTP_MAX_TRANSFERS);
    // Ten requests less eight running leaves /r8 and /r9.
    EXPECT_EQ(HTTP_WaitingCount(), 2);

    // A transfer from the middle ends first, which shows that a freed place goes to the waiting
    // request whichever transfer left it.
    gates.Open("/r5");
    EXPECT_EQ(FinalEvent(ids[5]).map.at("result"), "/r5");
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 9; }));
    EXPECT_EQ(server.Requests().back().target, "/r8") << "the oldest waiting request starts first";
    EXPECT_EQ(HTTP_WaitingCount(), 1);
    gates.OpenAll();
    for (int i = 0; i < 10; ++i) {
        // For /r5 this asks a second time, so FinalEvent has to find an event that was delivered
        // earlier as well as wait for one to come.
        const HttpEvent event = FinalEvent(ids[size_t(i)]);
        ASSERT_FALSE(event.map.empty()) << i;
        EXPECT_EQ(event.map.at("status"), "0");
        EXPECT_EQ(event.map.at("result"), "/r" + std::to_string(i));
    }
    // Once the final events are delivered, no request may stay in the list.
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

// Uses up neither the limit nor the console: with a hundred requests made and none answered, the
// game must still be able to open and write a file.
TEST_F(HttpTest, RequestsToAServerThatNeverAnswersLeaveDescriptorsForTheGame)
{
    // This test does not open the gate "never", so the running transfers keep their sockets until
    // Async_FreeAll.
    nettest::LoopbackServer server([this](const RequestSeen&, Reply& reply) { gates.Wait("never", reply); });
    // Each transfer holds its socket and the server's end of it: a hundred
    // of them would take every descriptor below this limit.
    fdtest::DescriptorShortage shortage(fdtest::DescriptorShortage::InUse() + 64);
    // Eight transfers take about 16 descriptors of the 64 left, counting both ends; a hundred
    // would need 200. The other 92 requests must wait without a socket.
    for (int i = 0; i < 100; ++i)
        Call("http_get", {Str(server.Url("/silent").c_str())});
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() >= HTTP_MAX_TRANSFERS; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.ConnectionCount(), HTTP_MAX_TRANSFERS);
    // The file needs a descriptor of its own, so a handle of at least 1 shows that some are left
    // while the transfers still run.
    const Val file = Call("file_text_open_write", {Str("progress.txt")});
    ASSERT_GE(Number(file), 1);
    Call("file_text_write_string", {file, Str("saved")});
    Call("file_text_close", {file});
    EXPECT_EQ(ReadFile(save / "progress.txt"), "saved");
    EXPECT_EQ(consoles.error.Text(), "");
    // Ends the running and the waiting requests while the server and the shortage still exist;
    // both go out of scope right after.
    Async_FreeAll();
}

// A request made inside an event handler arrives just as a place becomes free. It must join the
// end of the queue and not take the place ahead of older requests.
TEST_F(HttpTest, ARequestMadeInAnEventWhileEightRunWaitsItsTurn)
{
    nettest::LoopbackServer server([this](const RequestSeen& request, Reply& reply) {
        gates.Wait(request.target, reply);
        reply.Send(Response(200, request.target));
    });
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Number(Call("http_get", {Str(server.Url("/r" + std::to_string(i)).c_str())})));
    // The value -1 means that the handler has not made its request yet; the pumping below waits
    // for it to become an id.
    double inner = -1;
    // The check for a final event keeps progress events of the same request from making further
    // requests.
    onEvent = [&](const HttpEvent& event) {
        if (event.Final() && event.Id() == int(ids[0]))
            inner = Number(Call("http_get", {Str(server.Url("/inner").c_str())}));
    };
    // The list is copied once, so that begin and end belong to the same vector while the server
    // may still be adding requests.
    const auto seen = [&server](const char* target) {
        const std::vector<RequestSeen> requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [target](const RequestSeen& request) { return request.target == target; });
    };
    gates.Open("/r0");
    ASSERT_TRUE(PumpUntil([&] { return inner >= 0; }));
    // Two waited before; /r8 took the place of /r0 and /inner joined, so the count is 2 - 1 + 1 =
    // 2.
    EXPECT_EQ(HTTP_WaitingCount(), 2) << "/r9 and the request made in the event";
    // The place of /r1 goes to /r9, which leaves /inner as the one still waiting.
    gates.Open("/r1");
    ASSERT_TRUE(PumpUntil([&] { return seen("/r9"); }));
    EXPECT_FALSE(seen("/inner")) << "it waits behind the request made before it";
    EXPECT_EQ(HTTP_WaitingCount(), 1);
    // Ending /r2 makes the place for /inner, and its own gate must open too, since the handler
    // holds it back like the others.
    gates.Open("/r2");
    gates.Open("/inner");
    EXPECT_EQ(FinalEvent(inner).map.at("result"), "/inner");
    gates.OpenAll();
    for (double id : ids)
        EXPECT_EQ(FinalEvent(id).map.at("status"), "0");
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

// Eight held transfers fill the limit, and behind them wait three requests that hold different
// things: a buffer, a file name and a text body. Ending the game must drop them all without
// starting them or reporting them.
TEST_F(HttpTest, RequestsWaitingAtTheGameEndGoWithoutAnEventAndLetGoOfWhatTheyHold)
{
    // Targets other than /held are answered at once, so a waiting request that was started by
    // mistake would soon leave an event or a file behind.
    nettest::LoopbackServer server([this](const RequestSeen& request, Reply& reply) {
        if (request.target == "/held")
            gates.Wait("never", reply);
        reply.Send(Response(200, request.target));
    });
    std::vector<double> ids;
    for (int i = 0; i < HTTP_MAX_TRANSFERS; ++i)
        ids.push_back(Number(Call("http_get", {Str(server.Url("/held").c_str())})));
    const double buffer = buffertest::NewBuffer(1, BUFFER_GROW);
    const double map = Number(Call("ds_map_create"));
    ids.push_back(
        Number(Call("http_request", {Str(server.Url("/into").c_str()), Str("GET"), Real(map), Real(buffer)})));
    ids.push_back(Number(Call("http_get_file", {Str(server.Url("/file").c_str()), Str("waited.txt")})));
    ids.push_back(Number(Call("http_post_string", {Str(server.Url("/form").c_str()), Str("a=1")})));
    ASSERT_EQ(HTTP_WaitingCount(), 3);
    // The reference is taken when the request is made, not when its transfer starts; otherwise the
    // game could free the buffer while the request waits.
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 1);
    Async_FreeAll();
    EXPECT_EQ(HTTP_WaitingCount(), 0);
    EXPECT_EQ(g_pHttpRequests, nullptr);
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 0) << "the request that waited let go of its buffer";

    // The next game's requests run at once.
    const HttpEvent next = FinalEvent(Number(Call("http_get", {Str(server.Url("/next").c_str())})));
    // A final event here also shows that the eight stopped transfers no longer count against the
    // limit. If they did, /next would wait behind them.
    ASSERT_FALSE(next.map.empty());
    EXPECT_EQ(next.map.at("result"), "/next");
    // The recorded events are compared with the eleven old ids, eight held and three waiting;
    // /next has an id outside that list.
    for (const HttpEvent& event : events)
        EXPECT_EQ(std::count(ids.begin(), ids.end(), event.Id()), 0) << "an event of the last game";
    EXPECT_FALSE(fs::exists(save / "waited.txt"));
}

// A suite of its own, so that its process has made no serving thread yet.
using HttpThreadFailure = HttpTest;

// The process can make no thread for the first request: it ends as failed,
// as one that cannot connect does, and the next one makes the thread.
TEST_F(HttpThreadFailure, ARequestWithoutItsThreadFailsAndTheNextMakesIt)
{
    nettest::LoopbackServer server(
        [](const RequestSeen& request, Reply& reply) { reply.Send(Response(200, request.target)); });
    // The error text is compared as a whole below, so anything written earlier has to go first.
    consoles.error.Clear();
    double lost;
    int refused;
    {
        // The shortage lasts for the one call. It must be over before the events are pumped and
        // the second request is made, because that request needs a thread.
        threadtest::ThreadShortage shortage;
        // The difference of the two counts gives the refusals during this call alone.
        const int before = threadtest::ThreadShortage::RefusedHere();
        lost = Number(Call("http_get", {Str(server.Url("/lost").c_str())}));
        refused = threadtest::ThreadShortage::RefusedHere() - before;
    }
    // No refusal means that no thread was asked for, because one was already serving. The failure
    // cannot be produced then, so the test is skipped and not failed.
    if (refused == 0)
        GTEST_SKIP() << "an earlier test of this process made the serving thread";
    EXPECT_EQ(consoles.error.Text(), "Create Http Thread: the thread cannot be made\n");
    // The call itself still returned an id; the failure reaches the game through the usual final
    // event, with status -1.
    const HttpEvent failed = FinalEvent(lost);
    ASSERT_FALSE(failed.map.empty());
    EXPECT_EQ(failed.map.at("status"), "-1");
    EXPECT_TRUE(server.Requests().empty());
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url("/next").c_str())})));
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("result"), "/next");
    EXPECT_EQ(g_pHttpRequests, nullptr);
}

// The header given by the game decides how much of a text body is sent: with a length of 4, the
// ten characters are cut to "0123", so the announced and the sent length agree.
TEST_F(HttpTest, ATextBodyIsCutToTheContentLengthHeaderAndSentWithIt)
{
    nettest::LoopbackServer server(
        [](const RequestSeen& request, Reply& reply) { reply.Send(Response(201, "got " + request.body)); });
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("Content-Length"), Str("4")});
    Call("ds_map_add", {Real(map), Str("X-Kind"), Str("test")});
    const double id = Number(
        Call("http_request", {Str(server.Url("/put").c_str()), Str("PUT"), Real(map), Str("0123456789")}));
    const HttpEvent event = FinalEvent(id);
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("result"), "got 0123");
    EXPECT_EQ(event.map.at("http_status"), "201");
    // The request is checked as the server received it, because the echoed body alone says nothing
    // about the headers. at(0) throws if no request came.
    const RequestSeen seen = server.Requests().at(0);
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.body, "0123");
    EXPECT_EQ(seen.Header("Content-Length"), "4");
    EXPECT_EQ(seen.Header("X-Kind"), "test");
    EXPECT_FALSE(seen.Has("Content-Type")) << "a general request sends only its own headers";
}

// The method is written into the request line, so a space or a line break in it would change the
// meaning of the request. Such a method must fail before anything is sent.
TEST_F(HttpTest, AMethodThatIsNoTokenSendsNothingAndNoMethodMeansGet)
{
    nettest::LoopbackServer server(
        [](const RequestSeen& request, Reply& reply) { reply.Send(Response(200, request.method)); });
    const double map = Number(Call("ds_map_create"));
    // The first method carries a complete request of its own with an extra header, the second
    // holds a space and the third ends in a line break. None of these characters may occur in an
    // HTTP token.
    for (const char* method : {"GET /other HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET", "GET X", "DELETE\n"}) {
        SCOPED_TRACE(method);
        const double id = Number(Call("http_request", {Str(server.Url("/").c_str()), Str(method), Real(map), Str("")}));
        EXPECT_EQ(FinalEvent(id).map.at("status"), "-1");
    }
    // Checked after the three final events, when a request that had been sent would already be in
    // the list.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_NE(consoles.error.Text().find("HttpError:HttpOpenRequest: "), std::string::npos) << consoles.error.Text();
    const double id = Number(Call("http_request", {Str(server.Url("/").c_str()), Str(""), Real(map), Str("")}));
    // The server replies with the method it read, so the result shows what an empty method became.
    EXPECT_EQ(FinalEvent(id).map.at("result"), "GET");
}

// A buffer given as the body has two uses: with nothing written to it, it is the place where the
// response goes. It stays referenced from the call until the final event.
TEST_F(HttpTest, AnEmptyBufferAsBodyReceivesTheResponseAtItsPosition)
{
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "hello")); });
    // The buffer starts at one byte and may grow, so the five bytes of "hello" have to enlarge it.
    const double buffer = buffertest::NewBuffer(1, BUFFER_GROW);
    const double map = Number(Call("ds_map_create"));
    const double id = Number(
        Call("http_request", {Str(server.Url("/b").c_str()), Str("GET"), Real(map), Real(buffer)}));
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 1) << "held while the request runs";
    const HttpEvent event = FinalEvent(id);
    ASSERT_FALSE(event.map.empty());
    // With a buffer as the target, the result is the number of bytes received, not the text.
    EXPECT_EQ(event.map.at("result"), "5");
    EXPECT_EQ(event.map.at("sizeDownloaded"), "5");
    EXPECT_EQ(event.map.at("status"), "0");
    const IBuffer* target = Buffer_Get(int32_t(buffer));
    // The length is given explicitly, because the buffer holds plain bytes with no promise of a
    // zero after them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target->data), 5), "hello");
    EXPECT_EQ(target->refCount, 0);
}

// The reply joins method, body and Content-Type with colons, so one string shows how the two kinds
// of request differ.
TEST_F(HttpTest, ABufferWithDataIsSentAsTheBodyAndAPostBodyAsAForm)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        reply.Send(Response(200, request.method + ":" + request.body + ":" + request.Header("Content-Type")));
    });
    // Three bytes are allocated and two written. The body must be "xy": what was written, without
    // the unused third byte.
    const double buffer = buffertest::NewBuffer(3, BUFFER_FIXED);
    Call("buffer_write", {Real(buffer), Real(BUFFER_U8), Real('x')});
    Call("buffer_write", {Real(buffer), Real(BUFFER_U8), Real('y')});
    const double map = Number(Call("ds_map_create"));
    const double sent = Number(
        Call("http_request", {Str(server.Url("/").c_str()), Str("POST"), Real(map), Real(buffer)}));
    const double form = Number(Call("http_post_string", {Str(server.Url("/").c_str()), Str("a=1&b=2")}));
    // Nothing follows the last colon, since a general request adds no Content-Type;
    // http_post_string adds the form type by itself.
    EXPECT_EQ(FinalEvent(sent).map.at("result"), "POST:xy:");
    EXPECT_EQ(FinalEvent(form).map.at("result"), "POST:a=1&b=2:application/x-www-form-urlencoded");
}

// A response that ends where its headers say it ends is whole, without a
// body too; one whose connection breaks inside the body or its headers is
// not. A close after the bytes ends a body without a length and cuts the
// others short.
void AnswerWholeOrCut(const RequestSeen& request, Reply& reply)
{
    // The bytes are sent as they stand, so the framing can be broken on purpose. /cut promises 100
    // bytes and brings 10, /cutchunk lacks the closing chunk of size 0, and /cutafterinterim
    // completes the 100 response but not the headers of the 204. The length in /huge does not fit
    // a signed 32-bit integer.
    const struct {
        const char* path;
        std::string bytes;
        bool close;
    } answers[] = {
        {"/whole", Response(200, "whole"), false},
        {"/length0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
        {"/nocontent", "HTTP/1.1 204 No Content\r\n\r\n", false},
        {"/unchanged", "HTTP/1.1 304 Not Modified\r\nETag: \"1\"\r\n\r\n", false},
        {"/closed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true},
        {"/closedbody", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the close", true},
        {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", true},
        {"/cutbeforebody", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true},
        {"/head", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", false},
        {"/cutchunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n", true},
        {"/cutheaders", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", true},
        {"/cutafterinterim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n", true},
        {"/huge", "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n0123456789", true},
    };
    for (const auto& answer : answers) {
        if (request.target != answer.path)
            continue;
        reply.Send(answer.bytes);
        // Closing comes after the bytes are sent. Entries without it leave the connection open, so
        // the client must find the end from the headers alone and not from a close.
        if (answer.close)
            reply.Close();
        return;
    }
    // A path missing from the table gets a 404, which matches no expected status and so shows up
    // as a failed check.
    reply.Send(Response(404, "none"));
}

// Status tells whether the response arrived whole, http_status what the server said. A body cut
// short has -1 and 200, while headers cut short have -1 and 0, because no final status was
// accepted.
TEST_F(HttpTest, AResponseThatArrivedWholeCountsAsReceivedWithOrWithoutABody)
{
    nettest::LoopbackServer server(AnswerWholeOrCut);
    // The partial bytes of a failed transfer are not handed over: /cut brings ten characters, yet
    // its result is empty.
    const struct {
        const char* path;
        const char* status;
        const char* httpStatus;
        const char* result;
    } cases[] = {
        {"/whole", "0", "200", "whole"}, {"/length0", "0", "200", ""},
        {"/nocontent", "0", "204", ""},  {"/unchanged", "0", "304", ""},
        {"/closed", "0", "200", ""},     {"/closedbody", "0", "200", "until the close"},
        {"/cut", "-1", "200", ""},       {"/cutbeforebody", "-1", "200", ""},
        {"/cutchunk", "-1", "200", ""},  {"/huge", "-1", "200", ""},
        {"/cutheaders", "-1", "0", ""},  {"/cutafterinterim", "-1", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const double id = Number(Call("http_get", {Str(server.Url(c.path).c_str())}));
        const HttpEvent event = FinalEvent(id);
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), c.status);
        EXPECT_EQ(event.map.at("http_status"), c.httpStatus);
        EXPECT_EQ(event.map.at("result"), c.result);
    }
    // The console has gathered the messages of the whole loop, so each text is searched for. The
    // first belongs to bodies that broke off, the second to headers that did.
    EXPECT_NE(consoles.error.Text().find("HttpError:InternetReadFile: "), std::string::npos) << consoles.error.Text();
    EXPECT_NE(consoles.error.Text().find("HttpError:HttpSendRequest: the connection closed before the response's "
                                         "headers ended"),
              std::string::npos)
        << consoles.error.Text();
}

// The request body shares the result buffer: an answer without a body must
// not hand it back as the response.
TEST_F(HttpTest, AnEmptyBodyIsReceivedAsNothingByEveryKindOfRequest)
{
    nettest::LoopbackServer server(AnswerWholeOrCut);
    // These are three ways to have no body: a length of 0, a status that allows none, and a close
    // right after the headers.
    for (const char* path : {"/length0", "/nocontent", "/closed"}) {
        SCOPED_TRACE(path);
        const std::string url = server.Url(path);
        const HttpEvent posted = FinalEvent(Number(Call("http_post_string", {Str(url.c_str()), Str("a=1&b=2")})));
        ASSERT_FALSE(posted.map.empty());
        EXPECT_EQ(posted.map.at("status"), "0");
        EXPECT_EQ(posted.map.at("result"), "");

        const double buffer = buffertest::NewBuffer(1, BUFFER_GROW);
        const double map = Number(Call("ds_map_create"));
        const HttpEvent received = FinalEvent(
            Number(Call("http_request", {Str(url.c_str()), Str("GET"), Real(map), Real(buffer)})));
        ASSERT_FALSE(received.map.empty());
        EXPECT_EQ(received.map.at("status"), "0");
        // A buffer request reports its count, so an empty body gives "0" here where a text request
        // gives an empty string.
        EXPECT_EQ(received.map.at("result"), "0");
        EXPECT_EQ(received.map.at("sizeDownloaded"), "0");
        EXPECT_EQ(Buffer_Get(int32_t(buffer))->refCount, 0);

        // Adding 1 to the path skips its slash, so "/length0" gives "emptylength0.txt" and no
        // directory. The parentheses make the addition act on the pointer before the strings are
        // joined.
        const std::string name = std::string("empty") + (path + 1) + ".txt";
        const HttpEvent file = FinalEvent(Number(Call("http_get_file", {Str(url.c_str()), Str(name.c_str())})));
        ASSERT_FALSE(file.map.empty());
        EXPECT_EQ(file.map.at("status"), "0");
        // An empty response is still a successful download, so the file must be made even though
        // no byte is written to it.
        EXPECT_TRUE(fs::exists(save / name));
        EXPECT_EQ(ReadFile(save / name), "");
    }

    // The answer to a HEAD announces a length and brings no body.
    const double map = Number(Call("ds_map_create"));
    // The same headers answer /cutbeforebody, where a GET fails because 100 bytes are missing. For
    // a HEAD the method says that no body follows, so the response is whole.
    const HttpEvent head = FinalEvent(
        Number(Call("http_request", {Str(server.Url("/head").c_str()), Str("HEAD"), Real(map), Str("")})));
    ASSERT_FALSE(head.map.empty());
    EXPECT_EQ(head.map.at("status"), "0");
    EXPECT_EQ(head.map.at("http_status"), "200");
    EXPECT_EQ(head.map.at("result"), "");
}

// Covers a new file, a failed download that must leave none behind, and a failed download over an
// existing file, which must keep its old content.
TEST_F(HttpTest, ADownloadLandsInTheSaveAreaOnlyWhenItArrivedWhole)
{
    // /cut delivers 7 of 100 bytes. /cutheaders stops before the blank line, and its length of 0
    // could pass for a finished empty body.
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (request.target == "/cut" || request.target == "/cutheaders") {
            reply.Send(request.target == "/cut" ? "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"
                                                : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
            reply.Close();
            return;
        }
        reply.Send(Response(200, "file body"));
    });
    // The test does not make the directory "dl" itself; the download has to.
    const double whole = Number(Call("http_get_file", {Str(server.Url("/whole").c_str()), Str("dl/whole.txt")}));
    const HttpEvent written = FinalEvent(whole);
    ASSERT_FALSE(written.map.empty());
    EXPECT_EQ(written.map.at("status"), "0");
    // For a download the result is the full path of the file in the save area, not the body.
    EXPECT_EQ(written.map.at("result"), (save / "dl" / "whole.txt").string());
    EXPECT_EQ(ReadFile(save / "dl" / "whole.txt"), "file body");

    const double cut = Number(Call("http_get_file", {Str(server.Url("/cut").c_str()), Str("cut.txt")}));
    EXPECT_EQ(FinalEvent(cut).map.at("status"), "-1");
    EXPECT_FALSE(fs::exists(save / "cut.txt"));

    // Headers cut short bring no empty body: the file stays as it was.
    const double cutHeaders = Number(
        Call("http_get_file", {Str(server.Url("/cutheaders").c_str()), Str("dl/whole.txt")}));
    EXPECT_EQ(FinalEvent(cutHeaders).map.at("status"), "-1");
    // This is the body from the first download; the failed request has neither emptied the file
    // nor removed it.
    EXPECT_EQ(ReadFile(save / "dl" / "whole.txt"), "file body");
}

// The server pauses between two chunks, which gives the game time to see progress before the
// response is complete.
TEST_F(HttpTest, ASlowChunkedBodyReportsItsProgress)
{
    // After the gate come the second chunk and the chunk of size 0 that ends the body. Until then
    // the transfer cannot finish.
    nettest::LoopbackServer server([this](const RequestSeen&, Reply& reply) {
        reply.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n");
        gates.Wait("rest", reply);
        reply.Send("6\r\nsecond\r\n0\r\n\r\n");
    });
    const double id = Number(Call("http_get", {Str(server.Url("/chunks").c_str())}));
    // The headers may be seen a frame before the first chunk: progress at 0.
    ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back().map.at("sizeDownloaded") == "5"; }));
    gates.Open("rest");
    // Nothing is pumped between opening the gate and this loop, so the list holds progress events
    // alone. A chunked response announces no length, which is reported as -1.
    for (const HttpEvent& progress : events) {
        EXPECT_EQ(progress.map.at("status"), "1");
        EXPECT_EQ(progress.map.at("contentLength"), "-1");
        EXPECT_EQ(progress.map.at("url"), server.Url("/chunks"));
    }
    const HttpEvent last = FinalEvent(id);
    ASSERT_FALSE(last.map.empty());
    // The chunks of 5 and 6 bytes are joined without their size lines.
    EXPECT_EQ(last.map.at("result"), "firstsecond");
}

// The transfer is stopped in the middle of its body, with 5 of 10 bytes received, so there is both
// a running connection and partial data to drop.
TEST_F(HttpTest, TheGameEndStopsRunningTransfersWithoutAnEvent)
{
    nettest::LoopbackServer server([this](const RequestSeen&, Reply& reply) {
        reply.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234");
        gates.Wait("never", reply);
    });
    Call("http_get", {Str(server.Url("/stalled").c_str())});
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); })) << "the body is arriving";
    // Progress events may have come more than once, so the number is noted and compared, not
    // assumed to be 1.
    const size_t seen = events.size();
    Async_FreeAll();
    EXPECT_EQ(g_pHttpRequests, nullptr);
    // Handles events once more after the end, so that anything still queued for the stopped
    // request would be delivered and counted.
    HandleAsyncEvents();
    EXPECT_EQ(events.size(), seen);
}

// The server echoes the Cookie header it receives, which makes the store visible. A request with
// its own cookie header must neither add stored cookies nor store new ones.
TEST_F(HttpTest, CookiesAreKeptForLaterRequestsUnlessARequestBringsItsOwn)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (request.target == "/set")
            reply.Send(Response(200, "", {"Set-Cookie: kept=1; Path=/"}));
        else if (request.target == "/own")
            reply.Send(Response(200, request.Header("Cookie"), {"Set-Cookie: other=2; Path=/"}));
        else
            reply.Send(Response(200, request.Header("Cookie")));
    });
    // The store lives as long as the process: earlier tests may have left cookies for this host.
    FinalEvent(Number(Call("http_get", {Str(server.Url("/set").c_str())})));
    // The whole header is kept for the comparison at the end, since it may hold more than kept=1.
    const std::string shown = FinalEvent(Number(Call("http_get", {Str(server.Url("/show").c_str())}))).map.at("result");
    EXPECT_NE(shown.find("kept=1"), std::string::npos) << shown;
    const double map = Number(Call("ds_map_create"));
    // The name is in lower case on purpose of the check: header names are compared without regard
    // to case, so this must count as the request's Cookie header.
    Call("ds_map_add", {Real(map), Str("cookie"), Str("mine=3")});
    const double own = Number(Call("http_request", {Str(server.Url("/own").c_str()), Str("GET"), Real(map), Str("")}));
    // An exact match shows that the stored kept=1 was not added to what the game supplied.
    EXPECT_EQ(FinalEvent(own).map.at("result"), "mine=3");
    EXPECT_EQ(FinalEvent(Number(Call("http_get", {Str(server.Url("/show").c_str())}))).map.at("result"), shown)
        << "what a request with its own cookies was sent is not stored";
}

// Neither call needs a server or a request: the getter gives an empty string and the setter
// returns undefined for its argument.
TEST_F(HttpTest, TheCrossOriginBuiltinsAnswerAndDoNothing)
{
    EXPECT_EQ(dstest::Text(Call("http_get_request_crossorigin")), "");
    EXPECT_TRUE(Call("http_set_request_crossorigin", {Str("use-credentials")}).IsUndefined());
}

}  // namespace
