// Which URLs are fetched and how they are split: only http and https,
// canonicalised, with the port deciding TLS as much as the scheme, and the
// credentials of a URL kept for the server's challenge.
#include "Files/IO/Http/Http_Url.h"
#include "tests/http/HttpTestSupport.h"

namespace {

using namespace httptest;
using dstest::Call;
using dstest::Number;
using dstest::Str;
using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

TEST(HttpUrl, URLsSplitIntoTheirCanonicalParts)
{
    const struct {
        const char* url;
        bool split;
        const char* host;
        uint16_t port;
        const char* path;
        const char* user;
        const char* password;
        bool secure;
    } cases[] = {
        {"http://example.test/a/b?q=1#part", true, "example.test", 80, "/a/b?q=1", "", "", false},
        {"https://example.test", true, "example.test", 443, "/", "", "", true},
        {"http://127.0.0.1:443/x", true, "127.0.0.1", 443, "/x", "", "", true},
        {"HTTP://Example.Test:8080/a b", true, "Example.Test", 8080, "/a%20b", "", "", false},
        {"http://me:p%40ss@example.test/", true, "example.test", 80, "/", "me", "p@ss", false},
        {"ftp://example.test/file", false, "", 0, "", "", "", false},
        {"http://", false, "", 0, "", "", "", false},
        {"http://example.test/a\r\nX-Injected: 1", false, "", 0, "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HTTP_URLComponents parts;
        std::string reason;
        ASSERT_EQ(HttpWin32_CrackUrl(c.url, &parts, &reason), c.split) << reason;
        if (!c.split)
            continue;
        EXPECT_EQ(parts.hostName, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.userName, c.user);
        EXPECT_EQ(parts.password, c.password);
        EXPECT_EQ(HttpWin32_IsSecure(parts), c.secure);
    }
}

TEST_F(HttpTest, OnlyHttpAndHttpsURLsMakeARequest)
{
    for (const char* url : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", ""}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Number(Call("http_get", {Str(url)})), -1);
        EXPECT_EQ(Number(Call("http_get_file", {Str(url), Str("x.txt")})), -1);
        EXPECT_EQ(Number(Call("http_post_string", {Str(url), Str("a=1")})), -1);
        EXPECT_EQ(g_pHttpRequests, nullptr);
    }
}

TEST_F(HttpTest, CredentialsOfTheURLAnswerTheChallengeAndAreNotSentBeforeIt)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (!request.Has("Authorization")) {
            reply.Send(Response(401, "who?", {"WWW-Authenticate: Basic realm=\"test\""}));
            return;
        }
        reply.Send(Response(200, request.Header("Authorization")));
    });
    const std::string url = "http://me:p%40ss@127.0.0.1:" + std::to_string(server.Port()) + "/private";
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(url.c_str())})));
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("http_status"), "200");
    EXPECT_EQ(event.map.at("result"), "Basic bWU6cEBzcw==");  // me:p@ss
    const std::vector<RequestSeen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].Has("Authorization"));
    EXPECT_EQ(seen[0].Header("User-Agent"), "Lumbrix HTTP");
}

TEST_F(HttpTest, CredentialsNeverFollowARedirectToAnotherHost)
{
    nettest::LoopbackServer other([](const RequestSeen& request, Reply& reply) {
        if (!request.Has("Authorization")) {
            reply.Send(Response(401, "who?", {"WWW-Authenticate: Basic realm=\"other\""}));
            return;
        }
        reply.Send(Response(200, "leaked"));
    });
    nettest::LoopbackServer first([&other](const RequestSeen&, Reply& reply) {
        reply.Send(Response(302, "", {"Location: " + other.Url("/elsewhere", "localhost")}));
    });
    const std::string url = "http://me:secret@127.0.0.1:" + std::to_string(first.Port()) + "/start";
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(url.c_str())})));
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("http_status"), "401");
    for (const RequestSeen& seen : other.Requests())
        EXPECT_FALSE(seen.Has("Authorization"));
}

}  // namespace
