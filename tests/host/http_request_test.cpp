// The HTTP mode's request heads: what is read from the line and headers alone, and every way a
// head is refused before its body is read.
#include <gtest/gtest.h>

#include <string>

#include "host/http_server.hpp"

namespace tembrin {
namespace {

// The cases below turn on the first two values: a head may take 256 bytes and a body 1000.
// Changing either one moves the boundary cases, which spell out 256, 240, 1000 and 1001 by hand.
const HttpLimits kLimits{256, 1000, 8, std::chrono::milliseconds(1000)};

// Adds the line ending after the request line and the blank line that ends the head, so each entry
// in `fields` must bring its own CRLF. With empty `fields` the blank line follows the request line
// at once.
std::string head_of(const std::string& line, const std::string& fields = "Host: h\r\n") {
  return line + "\r\n" + fields + "\r\n";
}

TEST(HttpHead, ReadsLineHeadersAndWhereTheBodyStarts) {
  // The key header has two spaces before its value and one after it, and its name is in mixed
  // case. The checks below expect the value trimmed and found under the lower-case name.
  const std::string bytes =
      head_of("POST /invoke?key=ab&x HTTP/1.1",
              "Host: 127.0.0.1:9\r\nX-Tembrin-Key:  k1 \r\nContent-Length: 4\r\n") +
      "body";
  const HttpHead head = parse_http_head(bytes, kLimits);
  ASSERT_EQ(head.state, HeadState::Done);
  EXPECT_EQ(head.request.method, "POST");
  EXPECT_EQ(head.request.path, "/invoke");
  EXPECT_EQ(head.request.query_value("key"), "ab");
  // A query name without `=` is present with an empty value, while a name that does not occur
  // gives nullopt.
  EXPECT_EQ(head.request.query_value("x"), "");
  EXPECT_EQ(head.request.query_value("y"), std::nullopt);
  EXPECT_EQ(*head.request.header("x-tembrin-key"), "k1");
  EXPECT_EQ(head.body_length, 4u);
  // `body_start` is an offset into the bytes that were passed in, just past the blank line.
  EXPECT_EQ(bytes.substr(head.body_start), "body");
  // The four body bytes had already arrived, yet the parser leaves them for the caller to take
  // from `body_start`.
  EXPECT_TRUE(head.request.body.empty());
}

TEST(HttpHead, CasesFromTheHeadAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    HeadState state;
    // 0 unless the state is Bad; otherwise the HTTP status to answer with.
    int status;
  };
  // Exactly the body limit in `kLimits`, which is still accepted; 1001 gives 413.
  const std::string at_cap = "Content-Length: 1000\r\n";
  // The head that ends past its limit is 5 + 240 + 9 bytes of request line, 2 of CRLF, 9 of Host
  // and 2 of blank line: 267 against 256. It is complete and well formed, so only its size can
  // refuse it. A length too large for any integer type counts as too big (413), not as malformed
  // (400).
  const Case cases[] = {
      {"GET", head_of("GET / HTTP/1.1"), HeadState::Done, 0},
      {"HTTP/1.0", head_of("GET /a HTTP/1.0", ""), HeadState::Done, 0},
      {"no end of head yet", "GET / HTTP/1.1\r\nHost: h\r\n", HeadState::NeedMore, 0},
      {"line feeds alone, short", "GET / HTTP/1.1\n\n", HeadState::NeedMore, 0},
      {"head at its limit, unfinished", std::string(256, 'a'), HeadState::Bad, 431},
      {"head ends past its limit", head_of("GET /" + std::string(240, 'a') + " HTTP/1.1"),
       HeadState::Bad, 431},
      {"one word", head_of("GET"), HeadState::Bad, 400},
      {"no version", head_of("GET /"), HeadState::Bad, 400},
      {"other version", head_of("GET / HTTP/2.0"), HeadState::Bad, 400},
      {"version in lower case", head_of("GET / http/1.1"), HeadState::Bad, 400},
      {"target not a path", head_of("GET http://h/ HTTP/1.1"), HeadState::Bad, 400},
      {"space in target", head_of("GET / / HTTP/1.1"), HeadState::Bad, 400},
      {"method not a token", head_of("G(T / HTTP/1.1"), HeadState::Bad, 400},
      {"header without colon", head_of("GET / HTTP/1.1", "Host h\r\n"), HeadState::Bad, 400},
      {"space before colon", head_of("GET / HTTP/1.1", "Host : h\r\n"), HeadState::Bad, 400},
      {"folded header", head_of("GET / HTTP/1.1", "Host: h\r\n more\r\n"), HeadState::Bad, 400},
      {"control in value", head_of("GET / HTTP/1.1", "Host: h\x01\r\n"), HeadState::Bad, 400},
      {"Host twice", head_of("GET / HTTP/1.1", "Host: h\r\nHost: h\r\n"), HeadState::Bad, 400},
      {"host twice, any case", head_of("GET / HTTP/1.1", "Host: h\r\nhOST: e\r\n"), HeadState::Bad,
       400},
      {"Content-Length twice",
       head_of("POST / HTTP/1.1", "Content-Length: 1\r\nContent-Length: 1\r\n"), HeadState::Bad,
       400},
      {"other header twice", head_of("GET / HTTP/1.1", "Accept: a\r\nAccept: b\r\n"),
       HeadState::Done, 0},
      {"length not a number", head_of("POST / HTTP/1.1", "Content-Length: abc\r\n"), HeadState::Bad,
       400},
      {"negative length", head_of("POST / HTTP/1.1", "Content-Length: -1\r\n"), HeadState::Bad,
       400},
      {"length with a sign", head_of("POST / HTTP/1.1", "Content-Length: +1\r\n"), HeadState::Bad,
       400},
      {"empty length", head_of("POST / HTTP/1.1", "Content-Length:\r\n"), HeadState::Bad, 400},
      {"body at the cap", head_of("POST / HTTP/1.1", at_cap), HeadState::Done, 0},
      {"body over the cap", head_of("POST / HTTP/1.1", "Content-Length: 1001\r\n"), HeadState::Bad,
       413},
      {"length past any number",
       head_of("POST / HTTP/1.1", "Content-Length: 99999999999999999999999\r\n"), HeadState::Bad,
       413},
      {"chunked body", head_of("POST / HTTP/1.1", "Transfer-Encoding: chunked\r\n"), HeadState::Bad,
       400},
  };
  for (const Case& c : cases) {
    const HttpHead head = parse_http_head(c.bytes, kLimits);
    EXPECT_EQ(head.state, c.state) << c.name;
    EXPECT_EQ(head.status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace tembrin
