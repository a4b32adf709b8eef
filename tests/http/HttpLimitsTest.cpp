// What a transfer may take: servers that never connect, never answer or
// trickle end their requests, slow ones stop holding the transfers others
// wait for, an honest slow download runs to its end, and a body past its cap
// fails without handing on its bytes. The limits and the slow rule are
// lowered for the tests but the byte rates.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Files/IO/Http/Http_Driver.h"
#include "Files/IO/Http/Http_Request.h"
#include "host/net/Http.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace httptest;
using dstest::Call;
using dstest::Number;
using dstest::Str;
using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

class HttpLimitsTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        host::HttpLimits limits;
        limits.connectTimeoutMs = 300;
        limits.lowSpeedSeconds = 1;
        limits.bodyCap = 1000;
        limits.followedBodyCap = 4096;
        host::HttpSetLimits(limits);
        HTTP_SetSlowRule({300'000, 4096, 1'000'000});
    }
    void TearDown() override
    {
        host::HttpSetLimits({});
        HTTP_SetSlowRule({});
        HttpTest::TearDown();
    }
};

TEST_F(HttpLimitsTest, SilentAndTricklingServersEndTheirRequestsAtTheLowSpeedLimit)
{
    nettest::LoopbackServer server([this](const RequestSeen& request, Reply& reply) {
        if (request.target.starts_with("/silent"))
            gates.Wait("never", reply);
        else
            Trickle(reply);
    });
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"/silent", "HttpError:HttpSendRequest: Operation too slow. Less than 1024 bytes/sec"},
        {"/trickle", "HttpError:InternetReadFile: Operation too slow. Less than 1024 bytes/sec"},
    };
    std::vector<double> ids;
    for (const auto& c : cases)
        ids.push_back(Number(Call("http_get", {Str(server.Url(c.path).c_str())})));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const HttpEvent event = FinalEvent(ids[i]);
        ASSERT_FALSE(event.map.empty()) << "the limit ends the transfer";
        EXPECT_EQ(event.map.at("status"), "-1");
        EXPECT_EQ(event.map.at("result"), "") << "a failed transfer hands on none of its bytes";
        EXPECT_NE(consoles.error.Text().find(cases[i].error), std::string::npos) << consoles.error.Text();
    }
}

// Eight trickles fill every transfer, above the low-speed limit: once their
// window shows them slow they stop counting, and the request that waits
// behind them runs and ends while they go on. An honest download, slow but
// above the limit and longer than any window, runs to its end.
TEST_F(HttpLimitsTest, TricklesStopHoldingTheTransfersAndAnHonestSlowDownloadEnds)
{
    host::HttpLimits limits = host::HttpGetLimits();
    // A trickle a loaded machine holds back for a second is not cut.
    limits.lowSpeedSeconds = host::HttpLimits{}.lowSpeedSeconds;
    limits.lowSpeedBytes = 1;
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    constexpr int kPieces = 20;
    const std::string piece(2000, 'd');
    nettest::LoopbackServer server([this, &piece](const RequestSeen& request, Reply& reply) {
        if (request.target == "/plain") {
            reply.Send(Response(200, "done"));
        } else if (request.target == "/download") {
            reply.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPieces * piece.size()) + "\r\n\r\n");
            for (int i = 0; i < kPieces && reply.Send(piece); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            Trickle(reply);
        }
    });
    std::vector<double> trickles;
    for (int i = 0; i < HTTP_MAX_TRANSFERS; ++i)
        trickles.push_back(Number(Call("http_get", {Str(server.Url("/trickle").c_str())})));
    const double download = Number(Call("http_get", {Str(server.Url("/download").c_str())}));
    const HttpEvent plain = FinalEvent(Number(Call("http_get", {Str(server.Url("/plain").c_str())})));
    ASSERT_FALSE(plain.map.empty()) << "the request behind the trickles ends";
    EXPECT_EQ(plain.map.at("status"), "0");
    EXPECT_EQ(plain.map.at("result"), "done");
    for (const HttpEvent& event : events)
        EXPECT_FALSE(event.Final() && event.Id() != plain.Id()) << "request " << event.Id() << " ended first";
    const HttpEvent downloaded = FinalEvent(download);
    ASSERT_FALSE(downloaded.map.empty());
    EXPECT_EQ(downloaded.map.at("status"), "0");
    EXPECT_EQ(downloaded.map.at("result").size(), kPieces * piece.size()) << "whole";
    trickleEnd = true;
    for (const double id : trickles) {
        const HttpEvent event = FinalEvent(id);
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), "-1") << "each trickle's body ends short";
    }
}

// However many transfers are slow, no more than HTTP_MAX_RUNNING run (the
// connections made never pass the transfers ended by more than that). While
// slow ones fill them, the requests past them wait until the slow ones that
// run longest have run the rule's time and are stopped for them, each with a
// console line: no request waits for good. The slow ones that were not
// stopped run on.
TEST_F(HttpLimitsTest, SlowTransfersHoldNoMoreThanTheirBoundAndNoRequestForGood)
{
    host::HttpLimits limits = host::HttpGetLimits();
    // So many connections at once may take longer than the lowered time-out,
    // and a loaded machine may hold a trickle back for a second.
    limits.connectTimeoutMs = host::HttpLimits{}.connectTimeoutMs;
    limits.lowSpeedSeconds = host::HttpLimits{}.lowSpeedSeconds;
    limits.lowSpeedBytes = 1;
    host::HttpSetLimits(limits);
    nettest::LoopbackServer server([this](const RequestSeen&, Reply& reply) { Trickle(reply); });
    constexpr int kPast = 5;
    std::vector<double> ids;
    const auto asked = std::chrono::steady_clock::now();
    for (int i = 0; i < HTTP_MAX_RUNNING + kPast; ++i)
        ids.push_back(Number(Call("http_get", {Str(server.Url("/trickle").c_str())})));
    int mostPastTheBound = 0;
    std::optional<std::chrono::steady_clock::time_point> firstStop;
    ASSERT_TRUE(PumpUntil([&] {
        const int ended = int(
            std::count_if(events.begin(), events.end(), [](const HttpEvent& e) { return e.Final(); }));
        mostPastTheBound = std::max(mostPastTheBound, server.ConnectionCount() - ended - HTTP_MAX_RUNNING);
        if (ended > 0 && !firstStop)
            firstStop = std::chrono::steady_clock::now();
        return server.ConnectionCount() == HTTP_MAX_RUNNING + kPast;
    }));
    EXPECT_LE(mostPastTheBound, 0);
    ASSERT_TRUE(firstStop);
    EXPECT_GE(*firstStop - asked, std::chrono::seconds(1)) << "none is stopped before the rule's time";
    EXPECT_EQ(HTTP_WaitingCount(), 0);
    const std::string console = consoles.error.Text();
    for (int i = 0; i < kPast; ++i) {
        SCOPED_TRACE(i);
        const HttpEvent event = FinalEvent(ids[i]);
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), "-1");
        EXPECT_NE(console.find("http: request " + std::to_string(int(ids[i])) + ", slow, is stopped: "),
                  std::string::npos)
            << console;
    }
    size_t lines = 0;
    for (size_t at = console.find(", slow, is stopped: "); at != std::string::npos;
         at = console.find(", slow, is stopped: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, size_t(kPast));
    PumpFor(std::chrono::milliseconds(100));
    for (const HttpEvent& event : events)
        EXPECT_FALSE(event.Final() && event.Id() > int(ids[kPast - 1])) << "request " << event.Id() << " runs on";
    trickleEnd = true;
}

// A followed response's body is read and dropped before the next request:
// past its own cap it ends the transfer, below it the redirect is followed.
// A redirect without a place to go is the final response, its body whole.
TEST_F(HttpLimitsTest, AFollowedResponsesBodyHasACapOfItsOwn)
{
    host::HttpLimits limits = host::HttpGetLimits();
    limits.lowSpeedBytes = 1;
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (request.target == "/final") {
            reply.Send(Response(200, "final"));
        } else if (request.target == "/endless") {
            reply.Send("HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 100000000\r\n\r\n");
            while (!reply.Stopping() && reply.Send(std::string(1000, 'r')))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            reply.Close();
        } else if (request.target == "/short") {
            reply.Send(Response(302, std::string(4096, 'r'), {"Location: /final"}));
        } else {
            reply.Send(Response(302, std::string(10000, 'n')));
        }
    });
    const struct {
        const char* path;
        const char* status;
        const char* httpStatus;
        size_t resultLength;
        const char* error;
    } cases[] = {
        {"/endless", "-1", "0", 0,
         "HttpError:HttpSendRequest: the body of a followed response is longer than 4096 bytes\n\n"},
        {"/short", "0", "200", 5, ""},
        {"/nowhere", "0", "302", 10000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        consoles.error.Clear();
        const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url(c.path).c_str())})));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), c.status);
        EXPECT_EQ(event.map.at("http_status"), c.httpStatus);
        EXPECT_EQ(event.map.at("result").size(), c.resultLength);
        EXPECT_EQ(consoles.error.Text(), c.error);
    }
}

// Lengths past 63 bits, and the largest one, are past the cap: the body's
// first bytes end the transfer. A length longer than the body is a failure.
TEST_F(HttpLimitsTest, EveryAnnouncedLengthIsReadWithoutOverflowAndHeldToTheCap)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        reply.Send("HTTP/1.1 200 OK\r\nContent-Length: " + request.target.substr(1) + "\r\n\r\n" +
                   std::string(10, 'b'));
        reply.Close();
    });
    const struct {
        const char* length;
        const char* status;
        const char* error;  // the start of the console line; null for none
    } cases[] = {
        {"9223372036854775807", "-1", "HttpError:InternetReadFile: the response is longer than 1000 bytes\n"},
        {"9223372036854775808", "-1", "HttpError:InternetReadFile: the response is longer than 1000 bytes\n"},
        {"99999999999999999999999", "-1", "HttpError:InternetReadFile: the response is longer than 1000 bytes\n"},
        {"500", "-1", "HttpError:InternetReadFile: "},
        {"10", "0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        consoles.error.Clear();
        const HttpEvent event = FinalEvent(
            Number(Call("http_get", {Str(server.Url("/" + std::string(c.length)).c_str())})));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), c.status);
        EXPECT_EQ(event.map.at("result"), c.error ? "" : "bbbbbbbbbb");
        const std::string console = consoles.error.Text();
        EXPECT_TRUE(c.error ? console.starts_with(c.error) : console.empty()) << console;
    }
}

// Room is made ahead for an announced length within the cap only: one past
// it ends the transfer at its first bytes.
TEST_F(HttpLimitsTest, RoomIsMadeAheadOnlyForALengthWithinTheCap)
{
    for (const int64_t length : {int64_t(1000), int64_t(1001), INT64_MAX}) {
        auto* record = new HTTP_REQ_CONTEXT_WIN32("http://127.0.0.1/", nullptr, 0, nullptr, nullptr, nullptr);
        record->response.Headers("HTTP/1.1 200 OK\r\n", 200, length);
        EXPECT_EQ(record->bufferCapacity > 1000, length == 1000) << length;
        HttpWin32_RemoveRequest(record);
    }
}

TEST_F(HttpLimitsTest, AServerThatCannotBeReachedEndsTheRequestAtTheConnectTimeOut)
{
    // A listener whose queue is full drops further connection attempts unanswered.
    uint16_t port = 0;
    const int listener = nettest::Listener(&port, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(url.c_str())})));
    for (int fd : fillers)
        close(fd);
    close(listener);
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("status"), "-1");
    EXPECT_NE(consoles.error.Text().find("HttpError:InternetConnect: "), std::string::npos) << consoles.error.Text();
}

TEST_F(HttpLimitsTest, ABodyPastTheCapFailsWithItsStatusAndWithoutItsBytes)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (request.target == "/announced") {
            reply.Send("HTTP/1.1 201 Created\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'a'));
        } else if (request.target == "/chunked") {
            reply.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int i = 0; i < 3; ++i)
                reply.Send("258\r\n" + std::string(600, 'c') + "\r\n");
            reply.Send("0\r\n\r\n");
        } else {
            reply.Send(Response(200, std::string(1000, 'f')));
        }
    });
    const struct {
        const char* path;
        const char* status;
        const char* httpStatus;
        size_t resultLength;
    } cases[] = {{"/announced", "-1", "201", 0}, {"/chunked", "-1", "200", 0}, {"/fits", "0", "200", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url(c.path).c_str())})));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), c.status);
        EXPECT_EQ(event.map.at("http_status"), c.httpStatus);
        EXPECT_EQ(event.map.at("result").size(), c.resultLength);
    }
    EXPECT_NE(consoles.error.Text().find("HttpError:InternetReadFile: the response is longer than 1000 bytes"),
              std::string::npos)
        << consoles.error.Text();
}

}  // namespace
