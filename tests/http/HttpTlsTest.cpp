// HTTPS verified against the trusted authorities, and redirects: followed
// to http and https only, at most ten times.
#include <fstream>

#include "host/net/Http.h"
#include "tests/http/HttpTestSupport.h"

namespace {

using namespace httptest;
using dstest::Call;
using dstest::Number;
using dstest::Str;
using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

class HttpsTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        const fs::path caFile = root / "ca.pem";
        std::ofstream(caFile) << trusted.caPem;
        host::HttpSetTrustedCaFile(caFile.string());
    }
    void TearDown() override
    {
        host::HttpSetTrustedCaFile("");
        HttpTest::TearDown();
    }

    nettest::TlsIdentity trusted = nettest::MakeTlsIdentity("Trusted Test CA");
};

void Echo(const RequestSeen& request, Reply& reply)
{
    reply.Send(Response(200, "secure " + request.target));
}

TEST_F(HttpsTest, AServerWithATrustedCertificateAnswersByNameAndAddress)
{
    nettest::LoopbackServer server(Echo, &trusted);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url("/s", host).c_str())})));
        ASSERT_FALSE(event.map.empty());
        EXPECT_EQ(event.map.at("result"), "secure /s");
        EXPECT_EQ(event.map.at("status"), "0");
    }
}

TEST_F(HttpsTest, AnUntrustedCertificateFailsBeforeAnythingIsSent)
{
    const nettest::TlsIdentity stranger = nettest::MakeTlsIdentity("Unknown Test CA");
    nettest::LoopbackServer server(Echo, &stranger);
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url("/s").c_str())})));
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.map.at("status"), "-1");
    EXPECT_EQ(event.map.at("http_status"), "0") << "no response was read";
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_NE(consoles.error.Text().find("HttpError:InternetConnect: "), std::string::npos) << consoles.error.Text();
}

TEST_F(HttpTest, ARedirectIsFollowedAndALoopStopsAfterTenOfThem)
{
    nettest::LoopbackServer server([](const RequestSeen& request, Reply& reply) {
        if (request.target == "/loop")
            reply.Send(Response(302, "", {"Location: /loop"}));
        else if (request.target == "/moved")
            reply.Send(Response(301, "moved", {"Location: /here", "X-Hop: first"}));
        else if (request.target == "/away")
            reply.Send(Response(302, "", {"Location: ftp://127.0.0.1/file"}));
        else
            reply.Send(Response(200, "arrived", {"X-Hop: last"}));
    });
    const HttpEvent moved = FinalEvent(Number(Call("http_get", {Str(server.Url("/moved").c_str())})));
    ASSERT_FALSE(moved.map.empty());
    EXPECT_EQ(moved.map.at("result"), "arrived");
    EXPECT_EQ(moved.headers.at("X-Hop"), "last") << "the redirect's own headers are dropped";

    const HttpEvent loop = FinalEvent(Number(Call("http_get", {Str(server.Url("/loop").c_str())})));
    ASSERT_FALSE(loop.map.empty());
    EXPECT_EQ(loop.map.at("status"), "-1");
    EXPECT_EQ(loop.map.at("http_status"), "0") << "only redirects were read";
    EXPECT_EQ(server.Requests().size(), 2u + 11u);
    EXPECT_NE(consoles.error.Text().find("HttpError:HttpSendRequest: "), std::string::npos) << consoles.error.Text();

    const HttpEvent away = FinalEvent(Number(Call("http_get", {Str(server.Url("/away").c_str())})));
    ASSERT_FALSE(away.map.empty());
    EXPECT_EQ(away.map.at("status"), "-1");
}

}  // namespace
