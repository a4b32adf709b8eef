// What a transfer may take: servers that never connect, never answer or
// trickle end their requests, a slow server holds only its own requests,
// honest slow transfers run to their end, and a body past its cap fails
// without handing on its bytes. The limits are lowered for the tests but the
// byte rates.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
        limits.bodyCap = 1000;
        limits.followedBodyCap = 4096;
        host::HttpSetLimits(limits);
    }
    void TearDown() override
    {
        host::HttpSetLimits({});
        HttpTest::TearDown();
    }

    // The final events of the requests, pumped for until all have come.
    std::map<int, HttpEvent> Finals(const std::vector<double>& ids)
    {
        std::map<int, HttpEvent> finals;
        PumpUntil([&] {
            for (const HttpEvent& event : events) {
                if (event.Final() && std::count(ids.begin(), ids.end(), double(event.Id())) > 0)
                    finals.emplace(event.Id(), event);
            }
            return std::all_of(ids.begin(), ids.end(), [&](double id) { return finals.count(int(id)) > 0; });
        });
        return finals;
    }
};

TEST_F(HttpLimitsTest, SilentAndTricklingServersEndTheirRequestsAtTheLowSpeedLimit)
{
    // A short window here alone: a loaded machine can hold an honest reply
    // back for a second.
    host::HttpLimits limits = host::HttpGetLimits();
    limits.lowSpeedSeconds = 1;
    host::HttpSetLimits(limits);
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

// Bytes shared by every connection of a server, as a player's slow link is:
// each piece sent waits for its turn at the link's rate.
class SharedLink {
public:
    explicit SharedLink(int64_t bytesPerSecond) : m_rate(bytesPerSecond) { }

    void Take(size_t bytes)
    {
        std::chrono::steady_clock::time_point until;
        {
            std::lock_guard lock(m_mutex);
            m_free = std::max(m_free, std::chrono::steady_clock::now()) +
                std::chrono::microseconds(int64_t(bytes) * 1'000'000 / m_rate);
            until = m_free;
        }
        std::this_thread::sleep_until(until);
    }

private:
    int64_t m_rate;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_free;
};

// The answers of one server through a shared link, each a body of its
// request's own letter sent in pieces; the most answered at once is kept.
class LinkedDownloads {
public:
    LinkedDownloads(int64_t bytesPerSecond, size_t bodyBytes) : m_link(bytesPerSecond), m_bodyBytes(bodyBytes) { }

    static std::string BodyOf(const std::string& target, size_t bytes)
    {
        return std::string(bytes, char('a' + std::stoi(target.substr(target.rfind('/') + 1)) % 26));
    }

    void Answer(const RequestSeen& request, Reply& reply)
    {
        m_mostAtOnce = std::max(m_mostAtOnce.load(), ++m_atOnce);
        const std::string body = BodyOf(request.target, m_bodyBytes);
        reply.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        constexpr size_t kPiece = 1000;
        for (size_t at = 0; at < body.size(); at += kPiece) {
            m_link.Take(kPiece);
            if (!reply.Send(std::string_view(body).substr(at, kPiece)))
                break;
        }
        --m_atOnce;
    }

    int MostAtOnce() const { return m_mostAtOnce; }

private:
    SharedLink m_link;
    size_t m_bodyBytes;
    std::atomic<int> m_atOnce{0};
    std::atomic<int> m_mostAtOnce{0};
};

// Downloads from one server share its slow link, each taking an eighth of
// it: they run eight at once, never more, and every one arrives whole, into
// text or into a file that held other bytes before.
TEST_F(HttpLimitsTest, DownloadsSharingASlowLinkAllArriveWhole)
{
    host::HttpLimits limits = host::HttpGetLimits();
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    constexpr size_t kBody = 4000;
    constexpr int kTexts = 40;
    constexpr int kFiles = 20;
    LinkedDownloads downloads(400'000, kBody);
    nettest::LoopbackServer server(
        [&downloads](const RequestSeen& request, Reply& reply) { downloads.Answer(request, reply); });
    fs::create_directories(save / "dl");
    std::vector<double> ids;
    for (int i = 0; i < kTexts + kFiles; ++i) {
        const std::string url = server.Url("/file/" + std::to_string(i));
        if (i < kTexts) {
            ids.push_back(Number(Call("http_get", {Str(url.c_str())})));
            continue;
        }
        const std::string name = "dl/" + std::to_string(i) + ".bin";
        WriteFile(save / name, "the bytes of an older run");
        ids.push_back(Number(Call("http_get_file", {Str(url.c_str()), Str(name.c_str())})));
    }
    const std::map<int, HttpEvent> finals = Finals(ids);
    ASSERT_EQ(finals.size(), ids.size());
    for (int i = 0; i < kTexts + kFiles; ++i) {
        SCOPED_TRACE(i);
        const HttpEvent& event = finals.at(int(ids[size_t(i)]));
        EXPECT_EQ(event.map.at("status"), "0");
        const std::string body = LinkedDownloads::BodyOf("/" + std::to_string(i), kBody);
        if (i < kTexts)
            EXPECT_TRUE(event.map.at("result") == body) << event.map.at("result").size() << " bytes";
        else
            EXPECT_TRUE(ReadFile(save / ("dl/" + std::to_string(i) + ".bin")) == body);
    }
    EXPECT_EQ(downloads.MostAtOnce(), HTTP_MAX_TRANSFERS);
    EXPECT_EQ(consoles.error.Text(), "");
}

// The most bytes the system holds to send, or sent and not yet
// acknowledged, on any established connection to the port on 127.0.0.1.
int64_t HeldTowards(uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int64_t most = 0;
    while (std::getline(table, line)) {
        unsigned remotePort = 0;
        unsigned state = 0;
        unsigned long long held = 0;
        if (sscanf(line.c_str(), "%*d: %*x:%*x %*x:%x %x %llx:%*x", &remotePort, &state, &held) == 3 &&
            remotePort == port && state == 1)
            most = std::max(most, int64_t(held));
    }
    return most;
}

// An upload the server reads slowly, beside downloads from the same server
// sharing its link: the upload is sent whole and answered, and the
// downloads all arrive. Little of it waits in the system at any time, so
// that the low-speed limit sees it move as the server reads it: else its
// last megabytes could wait there longer than the limit's time.
TEST_F(HttpLimitsTest, AnUploadReadSlowlyEndsBesideDownloads)
{
    host::HttpLimits limits = host::HttpGetLimits();
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    constexpr size_t kBody = 4000;
    constexpr int kDownloads = 40;
    const std::string upload(600'000, 'u');
    LinkedDownloads downloads(400'000, kBody);
    nettest::LoopbackServer server([&](const RequestSeen& request, Reply& reply) {
        if (request.method == "POST")
            reply.Send(Response(200, request.body == upload ? "stored" : "short"));
        else
            downloads.Answer(request, reply);
    });
    server.SetBodyReadRate(400'000);
    const int32_t body = Buffer_Create(int32_t(upload.size()), BUFFER_FIXED, 1);
    Buffer_Get(body)->WriteBytes(upload.data(), 1, int32_t(upload.size()));
    const int32_t headers = int32_t(Number(Call("ds_map_create", {})));
    std::vector<double> ids = {Number(Call(
        "http_request", {Str(server.Url("/upload").c_str()), Str("POST"), dstest::Real(headers), dstest::Real(body)}))};
    for (int i = 0; i < kDownloads; ++i)
        ids.push_back(Number(Call("http_get", {Str(server.Url("/file/" + std::to_string(i)).c_str())})));
    std::atomic<bool> done{false};
    std::atomic<int64_t> mostHeld{0};
    std::thread watch([&] {
        for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
            mostHeld = std::max(mostHeld.load(), HeldTowards(server.Port()));
    });
    const std::map<int, HttpEvent> finals = Finals(ids);
    done = true;
    watch.join();
    EXPECT_LT(mostHeld, 256 << 10);
    ASSERT_EQ(finals.size(), ids.size());
    const HttpEvent& uploaded = finals.at(int(ids[0]));
    EXPECT_EQ(uploaded.map.at("status"), "0") << consoles.error.Text();
    EXPECT_EQ(uploaded.map.at("http_status"), "200");
    EXPECT_EQ(uploaded.map.at("result"), "stored");
    for (int i = 0; i < kDownloads; ++i) {
        SCOPED_TRACE(i);
        const HttpEvent& event = finals.at(int(ids[size_t(i) + 1]));
        EXPECT_EQ(event.map.at("status"), "0");
        EXPECT_TRUE(event.map.at("result") == LinkedDownloads::BodyOf("/" + std::to_string(i), kBody))
            << event.map.at("result").size() << " bytes";
    }
    Buffer_Free(body);
}

// Seventy trickles from one server, above the low-speed limit: eight run,
// the rest wait for them, and none is stopped. Ordinary requests to another
// server meanwhile each end within a second, the rule's thirty scaled down
// as the others; one to the trickling server waits for its own transfers.
TEST_F(HttpLimitsTest, TricklesHoldOnlyTheirOwnServer)
{
    host::HttpLimits limits = host::HttpGetLimits();
    // A trickle a loaded machine holds back for a second is not cut.
    limits.lowSpeedSeconds = host::HttpLimits{}.lowSpeedSeconds;
    limits.lowSpeedBytes = 1;
    host::HttpSetLimits(limits);
    nettest::LoopbackServer trickling([this](const RequestSeen& request, Reply& reply) {
        if (request.target == "/plain")
            reply.Send(Response(200, "late"));
        else
            Trickle(reply);
    });
    nettest::LoopbackServer other([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "done")); });
    constexpr int kTrickles = 70;
    std::vector<double> trickles;
    for (int i = 0; i < kTrickles; ++i)
        trickles.push_back(Number(Call("http_get", {Str(trickling.Url("/trickle").c_str())})));
    const double late = Number(Call("http_get", {Str(trickling.Url("/plain").c_str())}));
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(trickling.ConnectionCount(), HTTP_MAX_TRANSFERS);
    EXPECT_EQ(HTTP_WaitingCount(), kTrickles + 1 - HTTP_MAX_TRANSFERS);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto asked = std::chrono::steady_clock::now();
        const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(other.Url("/plain").c_str())})));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), "0");
        EXPECT_EQ(event.map.at("result"), "done");
    }
    for (const HttpEvent& event : events)
        EXPECT_FALSE(event.Final() && event.map.at("url") != other.Url("/plain")) << "request " << event.Id();
    EXPECT_EQ(trickling.ConnectionCount(), HTTP_MAX_TRANSFERS);
    trickleEnd = true;
    trickles.push_back(late);
    const std::map<int, HttpEvent> finals = Finals(trickles);
    ASSERT_EQ(finals.size(), trickles.size());
    EXPECT_EQ(finals.at(int(late)).map.at("result"), "late");
    EXPECT_EQ(consoles.error.Text().find("stopped"), std::string::npos) << consoles.error.Text();
}

// Eight requests to a server that redirects each to a trickling server
// count against the server they were led to, not the one asked: a quick
// request to the first server ends at once while they trickle, and one to
// the trickling server waits for them.
TEST_F(HttpLimitsTest, ARedirectedTransferCountsAgainstTheServerItWasLedTo)
{
    host::HttpLimits limits = host::HttpGetLimits();
    // A trickle a loaded machine holds back for a second is not cut.
    limits.lowSpeedSeconds = host::HttpLimits{}.lowSpeedSeconds;
    limits.lowSpeedBytes = 1;
    host::HttpSetLimits(limits);
    nettest::LoopbackServer trickling([this](const RequestSeen& request, Reply& reply) {
        if (request.target == "/plain")
            reply.Send(Response(200, "late"));
        else
            Trickle(reply);
    });
    const std::string trickle = trickling.Url("/trickle");
    nettest::LoopbackServer first([&trickle](const RequestSeen& request, Reply& reply) {
        if (request.target == "/fast")
            reply.Send(Response(200, "fast"));
        else
            reply.Send(Response(302, "", {"Location: " + trickle}));
    });
    std::vector<double> redirected;
    for (int i = 0; i < HTTP_MAX_TRANSFERS; ++i)
        redirected.push_back(Number(Call("http_get", {Str(first.Url("/r/" + std::to_string(i)).c_str())})));
    ASSERT_TRUE(PumpUntil([&] { return trickling.ConnectionCount() == HTTP_MAX_TRANSFERS; }));
    const auto asked = std::chrono::steady_clock::now();
    const HttpEvent fast = FinalEvent(Number(Call("http_get", {Str(first.Url("/fast").c_str())})));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    ASSERT_FALSE(fast.map.empty());
    EXPECT_EQ(fast.map.at("result"), "fast");
    const double late = Number(Call("http_get", {Str(trickling.Url("/plain").c_str())}));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(HTTP_WaitingCount(), 1) << "the trickling server runs its eight";
    for (const HttpEvent& event : events)
        EXPECT_FALSE(event.Final() && event.Id() != fast.Id()) << "request " << event.Id() << " ended";
    trickleEnd = true;
    redirected.push_back(late);
    const std::map<int, HttpEvent> finals = Finals(redirected);
    ASSERT_EQ(finals.size(), redirected.size());
    EXPECT_EQ(finals.at(int(late)).map.at("result"), "late");
}

// Sixteen chunked bodies, eight from each of two servers, taken at once,
// each growing its room many times on the way: every one arrives whole.
TEST_F(HttpLimitsTest, ChunkedBodiesTakenAtOnceFromTwoServersArriveWhole)
{
    host::HttpLimits limits = host::HttpGetLimits();
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    const auto bodyOf = [](const std::string& target) {
        std::string body;
        for (int k = 0; body.size() < 150000; ++k)
            body += target + ":" + std::to_string(k) + ";";
        return body;
    };
    const auto chunked = [&bodyOf](const RequestSeen& request, Reply& reply) {
        const std::string body = bodyOf(request.target);
        reply.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        constexpr size_t kChunk = 4093;
        for (size_t at = 0; at < body.size(); at += kChunk) {
            const std::string_view chunk = std::string_view(body).substr(at, kChunk);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            if (!reply.Send(size) || !reply.Send(chunk) || !reply.Send("\r\n"))
                return;
        }
        reply.Send("0\r\n\r\n");
    };
    nettest::LoopbackServer first(chunked), second(chunked);
    std::map<int, std::string> paths;
    for (int i = 0; i < 16; ++i) {
        const std::string path = "/body/" + std::to_string(i);
        paths[int(Number(Call("http_get", {Str((i % 2 == 0 ? first : second).Url(path).c_str())})))] = path;
    }
    std::vector<double> ids;
    for (const auto& [id, path] : paths)
        ids.push_back(id);
    const std::map<int, HttpEvent> finals = Finals(ids);
    ASSERT_EQ(finals.size(), paths.size());
    for (const auto& [id, event] : finals) {
        SCOPED_TRACE(paths.at(id));
        EXPECT_EQ(event.map.at("status"), "0");
        EXPECT_TRUE(event.map.at("result") == bodyOf(paths.at(id)));
    }
}

// Slow servers together run no more than HTTP_MAX_RUNNING transfers, so
// that requests never take the descriptors the game needs: the requests past
// it wait, and start as transfers end, none stopped for them.
TEST_F(HttpLimitsTest, SlowServersTogetherRunNoMoreThanTheBound)
{
    host::HttpLimits limits = host::HttpGetLimits();
    // So many connections at once may take longer than the lowered time-out,
    // and a loaded machine may hold a trickle back for a second.
    limits.connectTimeoutMs = host::HttpLimits{}.connectTimeoutMs;
    limits.lowSpeedSeconds = host::HttpLimits{}.lowSpeedSeconds;
    limits.lowSpeedBytes = 1;
    host::HttpSetLimits(limits);
    constexpr int kServers = HTTP_MAX_RUNNING / HTTP_MAX_TRANSFERS + 1;
    std::atomic<bool> ended[kServers] = {};
    std::vector<std::unique_ptr<nettest::LoopbackServer>> servers;
    for (int s = 0; s < kServers; ++s) {
        servers.push_back(std::make_unique<nettest::LoopbackServer>([&ended, s](const RequestSeen&, Reply& reply) {
            reply.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
            while (!ended[s] && !reply.Stopping() && reply.Send("x"))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reply.Close();
        }));
    }
    const auto connections = [&servers] {
        int count = 0;
        for (const auto& server : servers)
            count += server->ConnectionCount();
        return count;
    };
    std::vector<double> ids;
    for (int s = 0; s < kServers; ++s) {
        for (int i = 0; i < HTTP_MAX_TRANSFERS; ++i)
            ids.push_back(Number(Call("http_get", {Str(servers[size_t(s)]->Url("/trickle").c_str())})));
    }
    ASSERT_TRUE(PumpUntil([&] { return connections() == HTTP_MAX_RUNNING; }));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(connections(), HTTP_MAX_RUNNING);
    EXPECT_EQ(servers.back()->ConnectionCount(), 0);
    EXPECT_EQ(HTTP_WaitingCount(), HTTP_MAX_TRANSFERS);
    for (const HttpEvent& event : events)
        EXPECT_FALSE(event.Final()) << "request " << event.Id() << " ended";
    ended[0] = true;
    ASSERT_TRUE(PumpUntil([&] { return servers.back()->ConnectionCount() == HTTP_MAX_TRANSFERS; }));
    EXPECT_EQ(HTTP_WaitingCount(), 0);
    int finals = 0;
    for (const HttpEvent& event : events)
        finals += event.Final() ? 1 : 0;
    EXPECT_EQ(finals, HTTP_MAX_TRANSFERS) << "the first server's alone";
    for (std::atomic<bool>& end : ended)
        end = true;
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

// A challenge's page is read before the request goes again with the
// credentials: drained whole on a kept-alive connection or cut by a close,
// past a redirect's cap, the request gets its answer. A page past the cap of
// a whole response still ends it, as a redirect's body past its own cap does.
TEST_F(HttpLimitsTest, AChallengesPageIsReadBeforeTheCredentialsGo)
{
    host::HttpLimits limits;
    limits.bodyCap = 1 << 20;
    host::HttpSetLimits(limits);
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        const size_t page = size_t(atol(request.target.substr(request.target.rfind('/') + 1).c_str()));
        if (request.target.starts_with("/moved/")) {
            reply.Send(Response(302, std::string(page, 'r'), {"Location: /done"}));
        } else if (request.target == "/done" || request.Has("Authorization")) {
            reply.Send(Response(200, "welcome"));
        } else {
            reply.Send(Response(401, std::string(page, 'p'), {"WWW-Authenticate: Basic realm=\"game\""}));
            if (request.target.starts_with("/closing/"))
                reply.Close();
        }
    });
    const std::string followed = std::to_string(host::HttpLimits{}.followedBodyCap);
    const struct {
        std::string url;
        const char* status;
        const char* result;
        std::string error;
    } cases[] = {
        {server.Url("/kept/100000", "u:p@127.0.0.1"), "0", "welcome", ""},
        {server.Url("/closing/100000", "u:p@127.0.0.1"), "0", "welcome", ""},
        {server.Url("/kept/1048577", "u:p@127.0.0.1"), "-1", "",
         "HttpError:HttpSendRequest: the body of a followed response is longer than 1048576 bytes\n\n"},
        {server.Url("/moved/" + followed), "0", "welcome", ""},
        {server.Url("/moved/" + std::to_string(std::stoi(followed) + 1)), "-1", "",
         "HttpError:HttpSendRequest: the body of a followed response is longer than " + followed + " bytes\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        consoles.error.Clear();
        const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(c.url.c_str())})));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("status"), c.status);
        EXPECT_EQ(event.map.at("result"), c.result);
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
