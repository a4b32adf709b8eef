// Response headers into the header map, and request headers from a ds_map.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/Http/Http_Headers.h"
#include "Files/IO/Http/Http_Request.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

using namespace httptest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using nettest::Reply;
using nettest::RequestSeen;
using nettest::Response;

TEST_F(HttpTest, RawHeaderLinesWithABlankAfterTheColonFillTheMapFirstValueKept)
{
    // A line counts only with a colon and a blank after it, so the status line and "Name:value"
    // give nothing. The split is at the first such pair: "Spaced: a: b" yields the value "a: b".
    // Blank lines are passed over, and the blank that ends "x " stays in the value.
    const struct {
        const char* raw;
        TextMap expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n",
         {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}}},
        {"Name:value\r\nSpaced: a: b\r\n\r\n\nlower: x \r\n", {{"Spaced", "a: b"}, {"lower", "x "}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The list owns the record: the game end deletes it.
        auto* record = new HTTP_REQ_CONTEXT_WIN32(nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        // The parser takes a writable char*, so it gets a copy and not the literal.
        std::string text = c.raw;
        HttpRequest_ParseHeaders(record, text.data());
        // A null text adds nothing and leaves what the first call filled in.
        HttpRequest_ParseHeaders(record, nullptr);
        EXPECT_EQ(MapText(record->headerMap), c.expected);
        // The record and its map go here, so the map has to be read before this call.
        Async_FreeAll();
    }
}

TEST_F(HttpTest, TheFinalResponsesHeadersReachTheEventMap)
{
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) {
        reply.Send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
                   "Tight:value\r\nContent-Length: 2\r\n\r\nok");
    });
    const HttpEvent event = FinalEvent(Number(Call("http_get", {Str(server.Url("/h").c_str())})));
    ASSERT_FALSE(event.map.empty());
    EXPECT_EQ(event.headers, (TextMap{{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Content-Length", "2"}}));
    // The map's id finds nothing any more, so the headers must be read during the event, as was
    // done for event.headers.
    EXPECT_EQ(DsMap_Get(std::stoi(event.map.at("response_headers"))), nullptr) << "gone with its record";
}

TEST_F(HttpTest, RequestHeadersComeFromTheMapWithoutLineBreaks)
{
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "")); });
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("X-Good"), Str("1")});
    // Sent as it is, this value would end its line and start a second header, Injected. The whole
    // entry is dropped, not cut at the break, and the others still go.
    Call("ds_map_add", {Real(map), Str("X-Bad"), Str("a\r\nInjected: 1")});
    Call("ds_map_add", {Real(map), Str("X-Number"), Real(7)});
    const double id = Number(Call("http_request", {Str(server.Url("/").c_str()), Str("GET"), Real(map), Str("")}));
    FinalEvent(id);
    const RequestSeen seen = server.Requests().at(0);
    EXPECT_EQ(seen.Header("X-Good"), "1");
    EXPECT_EQ(seen.Header("X-Number"), "7");
    EXPECT_FALSE(seen.Has("X-Bad"));
    EXPECT_FALSE(seen.Has("Injected"));
    EXPECT_NE(consoles.error.Text().find("http_request: a header is left out: its name or value holds a line break\n"),
              std::string::npos);
}

TEST_F(HttpTest, TheContentLengthHeaderOnlyLowersTheLengthAndCookieIsSeenInAnyCase)
{
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("content-length"), Str("4")});
    Call("ds_map_add", {Real(map), Str("COOKIE"), Str("a=1")});
    // The map says 4. A length of -1, which is no size, takes it; 10 is lowered to 4; 2 is already
    // below it and stays.
    const struct {
        int32_t given;
        int32_t expected;
    } cases[] = {{-1, 4}, {10, 4}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        int32_t length = c.given;
        bool cookie = false;
        ScopedText text(HTTP_BuildHeaders(HTTP_ReadHeaders(int32_t(map)), &length, &cookie));
        EXPECT_EQ(length, c.expected);
        EXPECT_TRUE(cookie);
        // The header keeps the map's spelling of its name but carries the final length, so a given
        // 2 writes 2 and not the map's 4.
        EXPECT_NE(strstr(text.text, ("content-length: " + std::to_string(c.expected) + "\r\n").c_str()), nullptr);
    }
    // An id with no map behind it gives empty text, and both out pointers may be null.
    ScopedText none(HTTP_BuildHeaders(HTTP_ReadHeaders(12345), nullptr, nullptr));
    EXPECT_STREQ(none.text, "");
}

// A header value's toString runs while the headers are made: entries it
// deletes before their turn are not sent, nor is anything after it when it
// destroys the map; a body buffer it deletes is not sent either.
TEST_F(HttpTest, AHeaderToStringThatChangesTheMapOrTheBodySendsWhatRemains)
{
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "")); });
    const std::string url = server.Url("/");
    const char* const names[] = {"X-A", "X-B", "X-C", "X-D", "X-E"};
    const double map = Number(Call("ds_map_create"));
    const double body = Number(Call("buffer_create", {Real(8), Real(BUFFER_GROW), Real(1)}));
    Call("buffer_write", {Real(body), Real(BUFFER_TEXT), Str("payload")});
    bool destroy = false;
    const ConvertingStruct changing("toString", [&] {
        for (const char* name : names)
            Call("ds_map_delete", {Real(map), Str(name)});
        Call("buffer_delete", {Real(body)});
        if (destroy)
            Call("ds_map_destroy", {Real(map)});
        return Val("changed");
    });
    // The destroying round must come last: both rounds use the same map, and the five names
    // deleted in the first are added again in the second.
    for (const bool destroying : {false, true}) {
        SCOPED_TRACE(destroying);
        destroy = destroying;
        for (const char* name : names)
            Call("ds_map_add", {Real(map), Str(name), Str("1")});
        Call("ds_map_add", {Real(map), Str("X-Changing"), changing});
        // The headers the map yields before the struct's turn are sent as they were.
        std::vector<std::string> before;
        // The map's order need not be the order of adding, so it is walked beforehand to learn
        // which names come before X-Changing. If X-C alone did, X-C would be sent and the other
        // four not.
        for (Val key = Call("ds_map_find_first", {Real(map)}); Text(key) != "X-Changing";
             key = Call("ds_map_find_next", {Real(map), key}))
            before.push_back(Text(key));
        FinalEvent(Number(Call("http_request", {Str(url.c_str()), Str("POST"), Real(map), Real(body)})));
        const RequestSeen seen = server.Requests().back();
        EXPECT_EQ(seen.Header("X-Changing"), "changed");
        for (const char* name : names) {
            const bool sent = std::find(before.begin(), before.end(), name) != before.end();
            EXPECT_EQ(seen.Has(name), sent) << name;
        }
        // The first round's toString deletes the buffer after its id was passed to the request; in
        // the second the id has no buffer from the start.
        EXPECT_EQ(seen.body, "");
    }
    EXPECT_EQ(DsMap_Get(int32_t(map)), nullptr);
}

// A game's Content-Length is read as digits alone, without overflow: one
// below the body's size cuts the body, one above it leaves the size, and one
// that is no length (a sign, letters, nothing) is refused with a console line
// while the size stands. A buffer body's size is its used size, a zero byte
// inside it included; a text's, its length.
TEST_F(HttpTest, AContentLengthNeverGoesOutNegativeOrPastTheBody)
{
    nettest::LoopbackServer server([](const RequestSeen&, Reply& reply) { reply.Send(Response(200, "")); });
    const double buffer = Number(Call("buffer_create", {Real(64), Real(BUFFER_FIXED), Real(1)}));
    std::string bytes;
    for (int i = 0; i < 64; ++i) {
        // Bytes 0 to 19 run from a to t, byte 20 is zero in place of u, and v follows. The string
        // mirrors the buffer for comparing bodies.
        bytes += i == 20 ? '\0' : char('a' + i % 26);
        Call("buffer_write", {Real(buffer), Real(BUFFER_U8), Real(uint8_t(bytes.back()))});
    }
    const std::string text = "ten bytes!";
    // Against the 64 bytes of the buffer, "20" cuts to 20 and "100" leaves 64. The long numbers
    // sit at the edges of integer types: 18446744073709551616 is 2 to the 64th, which would wrap
    // to 0 and cut everything if it overflowed. Blanks and tabs around the digits are allowed, but
    // not between them, and "-0" is refused for its sign.
    const struct {
        const char* header;
        bool textBody;
        size_t sent;
        bool refused;
        bool noBody = false;
    } cases[] = {
        {"-5", false, 0, true, true},
        {"-5", false, 64, true},
        {"99999999999999999999", false, 64, false},
        {"20", false, 20, false},
        {"64", false, 64, false},
        {"100", false, 64, false},
        {"abc", false, 64, true},
        {"", false, 64, true},
        {" 30 ", false, 30, false},
        {"+5", false, 64, true},
        {"12abc", false, 64, true},
        {"0", false, 0, false},
        {"4", true, 4, false},
        {"100", true, 10, false},
        {"-1", true, 10, true},
        {"007", false, 7, false},
        {"\t5\t", false, 5, false},
        {"5 5", false, 64, true},
        {"9223372036854775807", false, 64, false},
        {"9223372036854775808", false, 64, false},
        {"18446744073709551616", false, 64, false},
        {"2147483648", true, 10, false},
        {"-0", false, 64, true},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) +
                     (c.noBody         ? " without a body"
                          : c.textBody ? " with a text"
                                       : " with a buffer"));
        // The console is compared whole below, so each case starts with it empty.
        consoles.error.Clear();
        const double map = Number(Call("ds_map_create"));
        Call("ds_map_add", {Real(map), Str("Content-Length"), Str(c.header)});
        const Val body = c.noBody ? Real(-1) : c.textBody ? Str(text.c_str()) : Real(buffer);
        const HttpEvent event = FinalEvent(Number(
            Call("http_request", {Str(server.Url("/").c_str()), Str(c.noBody ? "GET" : "POST"), Real(map), body})));
        Call("ds_map_destroy", {Real(map)});
        ASSERT_FALSE(event.map.empty());
        // A refused length does not stop the request: exactly one more reaches the server for each
        // case.
        ASSERT_EQ(server.Requests().size(), ++seen);
        const RequestSeen request = server.Requests().back();
        if (c.noBody) {
            EXPECT_FALSE(request.Has("Content-Length")) << "refused, and no body to measure";
        } else {
            EXPECT_EQ(request.Header("Content-Length"), std::to_string(c.sent));
            // The length 30 reaches past the zero byte at 20, so a body treated as a C string
            // would come out too short here.
            EXPECT_EQ(request.body, (c.textBody ? text : bytes).substr(0, c.sent));
        }
        const std::string refusal = "http_request: the Content-Length \"" + std::string(c.header) +
            "\" is refused: it is no length\n";
        // Only a malformed value prints a line; one that is merely too large gives way to the
        // body's size in silence.
        EXPECT_EQ(consoles.error.Text(), c.refused ? refusal : "");
    }
}

}  // namespace
