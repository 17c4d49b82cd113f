// The messages to and from the fetch program: what is encoded comes back
// whole (bytes of every value included), and a decoder takes nothing but one
// whole message: every cut, any extra byte and forged lengths are refused.

#include <gtest/gtest.h>

#include "platform/core/FetchWire.h"

using namespace platform::fetchwire;

namespace {

// A valid request with awkward parts: an empty header value, tabs inside cookies and a NUL inside
// the body. The body needs its explicit length of 17, since a plain C string would end at the NUL.
Request sampleRequest() {
  Request r;
  r.url = "https://example.org/a?b=c";
  r.method = "POST";
  r.headers = {{"Content-Type", "text/plain"}, {"X-Empty", ""}};
  r.body = std::string("line\r\nwith \0 zero", 17);
  r.timeoutMilliseconds = 1500;
  r.maximumBodyBytes = 1024;
  r.ephemeral = false;
  // Lines in the Netscape cookie file layout, seven tab-separated fields each. The leading # of
  // the second belongs to its HttpOnly mark and has to survive like any other byte.
  r.cookies = {"example.org\tFALSE\t/\tFALSE\t0\tsid\t42", "#HttpOnly_.example.org\tTRUE\t/\tTRUE\t99\ta\tb"};
  return r;
}

Answer sampleAnswer() {
  Answer a;
  a.answered = true;
  a.statusCode = 404;
  a.url = "https://example.org/new";
  a.headers = {{"X-Test", "a"}};
  // Three bytes, 0xff, 0 and 1: neither valid UTF-8 nor free of NUL, so the body must travel by
  // length and not as text.
  a.body = std::string("\xff\0\x01", 3);
  a.cookies = {"example.org\tFALSE\t/\tFALSE\t0\tsid\t43"};
  return a;
}

}  // namespace

TEST(FetchWire, MessagesComeBackWhole) {
  Request r = sampleRequest();
  auto back = decodeRequest(encode(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, r.url);
  EXPECT_EQ(back->method, r.method);
  EXPECT_EQ(back->headers, r.headers);
  EXPECT_EQ(back->body, r.body);
  EXPECT_EQ(back->timeoutMilliseconds, 1500u);
  EXPECT_EQ(back->maximumBodyBytes, 1024u);
  EXPECT_FALSE(back->ephemeral);
  EXPECT_EQ(back->cookies, r.cookies);

  // No body is not an empty body.
  r.body.reset();
  EXPECT_FALSE(decodeRequest(encode(r))->body);
  r.body = "";
  EXPECT_EQ(decodeRequest(encode(r))->body, "");

  Answer a = sampleAnswer();
  auto answer = decodeAnswer(encode(a));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->answered);
  EXPECT_EQ(answer->statusCode, 404u);
  EXPECT_EQ(answer->url, a.url);
  EXPECT_EQ(answer->headers, a.headers);
  EXPECT_EQ(answer->body, a.body);
  EXPECT_EQ(answer->cookies, a.cookies);

  // The other form of an answer: answered stays false, and the code and message carry the result.
  // The negative code shows that the sign survives the encoding.
  Answer error;
  error.errorCode = -1001;
  error.errorMessage = "Operation timed out";
  auto failed = decodeAnswer(encode(error));
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->answered);
  EXPECT_EQ(failed->errorCode, -1001);
  EXPECT_EQ(failed->errorMessage, error.errorMessage);
}

TEST(FetchWire, EveryCutAndEveryExtraByteIsRefused) {
  for (const std::string& whole : {encode(sampleAnswer()), encode(Answer{})}) {
    // Stops one short of the full size, so every proper prefix is tried, the empty one included,
    // but never the whole message, which would decode.
    for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(decodeAnswer(whole.substr(0, n))) << n;
    EXPECT_FALSE(decodeAnswer(whole + '\0'));
  }
  const std::string request = encode(sampleRequest());
  for (std::size_t n = 0; n < request.size(); ++n) EXPECT_FALSE(decodeRequest(request.substr(0, n))) << n;
  // One kind of message is not taken for the other.
  EXPECT_FALSE(decodeAnswer(request));
  EXPECT_FALSE(decodeRequest(encode(sampleAnswer())));
}

TEST(FetchWire, HostileAnswersAreRefused) {
  // All bits set reads as 4294967295 in either byte order.
  const std::string u32max("\xff\xff\xff\xff", 4);
  const std::string zero32(4, '\0');
  struct Case {
    // Printed when a row fails, since the bytes themselves would tell little.
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another magic", std::string("OFA2\0", 5) + zero32},
      {"a flag that is neither 0 nor 1", std::string("OFA1\x02", 5) + zero32},
      {"an error whose message is longer than the bytes left",
       std::string("OFA1\0", 5) + std::string(8, '\0') + u32max},
      {"a cookie count far beyond the bytes left", std::string("OFA1\0", 5) + std::string(8, '\0') + zero32 + u32max},
      {"a header count beyond the bytes left",
       std::string("OFA1\x01", 5) + std::string(8, '\0') + zero32 + std::string("\x10\0\0\0", 4) + zero32 + zero32},
  };
  // The header count row holds the bytes 10 00 00 00, which is 16 or more in either byte order,
  // with only eight bytes after it. A decoder has to compare such a count with what is left before
  // it reserves room or loops.
  for (const auto& c : cases) EXPECT_FALSE(decodeAnswer(c.bytes)) << c.what;
  // The smallest whole messages, for contrast.
  EXPECT_TRUE(decodeAnswer(std::string("OFA1\0", 5) + std::string(8, '\0') + zero32 + zero32));
  // After the mark and the flag both messages are all zeros: 21 bytes for an error with an empty
  // message and no cookies, 29 for an answer with an empty address, no headers, an empty body and
  // no cookies. Status 0 thus passes the decoder.
  EXPECT_TRUE(decodeAnswer(std::string("OFA1\x01", 5) + std::string(8, '\0') + zero32 + zero32 + zero32 + zero32));
}

TEST(FetchWire, RequestsThatWouldSplitALineOrFloodTheHeadersAreRefused) {
  // Starts from the valid sample each time and changes one thing, so a refusal can only come from
  // that change.
  auto with = [](auto change) {
    Request r = sampleRequest();
    change(r);
    return r;
  };
  auto manyHeaders = [](std::size_t count, std::size_t valueBytes) {
    Fields fields;
    // The running number keeps the names distinct: X-0, X-1 and so on.
    for (std::size_t i = 0; i < count; ++i) fields.emplace_back("X-" + std::to_string(i), std::string(valueBytes, 'v'));
    return fields;
  };
  struct Case {
    const char* what;
    Request request;
  } refused[] = {
      {"CR LF in the method", with([](Request& r) { r.method = "GET / HTTP/1.1\r\nHost: evil\r\n\r\nGET"; })},
      {"LF in the method", with([](Request& r) { r.method = "GET\n"; })},
      {"NUL in the method", with([](Request& r) { r.method = std::string("GET\0X", 5); })},
      {"an empty method", with([](Request& r) { r.method = ""; })},
      {"CR LF in a header value", with([](Request& r) {
         r.headers = {{"X-A", "a\r\nX-Injected: b"}};
       })},
      {"a lone CR in a header value", with([](Request& r) {
         r.headers = {{"X-A", "a\rb"}};
       })},
      {"LF in a header name", with([](Request& r) {
         r.headers = {{"X-A\nX-B", "b"}};
       })},
      {"a colon in a header name", with([](Request& r) {
         r.headers = {{"X-A: b", "c"}};
       })},
      {"an empty header name", with([](Request& r) {
         r.headers = {{"", "c"}};
       })},
      {"LF in the address", with([](Request& r) { r.url = "https://example.org/\nx"; })},
      {"one header field too many",
       with([&](Request& r) { r.headers = manyHeaders(kMaximumRequestHeaderFields + 1, 1); })},
      {"100,000 header fields", with([&](Request& r) { r.headers = manyHeaders(100'000, 0); })},
      {"header fields beyond the byte cap",
       with([&](Request& r) { r.headers = manyHeaders(2, kMaximumRequestHeaderBytes / 2); })},
  };
  for (const auto& c : refused) {
    // The rule is checked on the request itself and again on its encoded form, so the receiving
    // side does not depend on the sender having looked.
    EXPECT_TRUE(requestFault(c.request)) << c.what;
    EXPECT_FALSE(decodeRequest(encode(c.request))) << c.what;
  }
  // Right at the caps, and a body with line breaks (it is no header), are fine.
  for (Request fine :
       {with([&](Request& r) { r.headers = manyHeaders(kMaximumRequestHeaderFields, 1); }), with([&](Request& r) {
          // The five bytes of the name and the cap less five for the value make exactly the cap,
          // so names count too. In the refused pair above, two values of half the cap each are
          // tipped over it by their names.
          r.headers = {{"X-Big", std::string(kMaximumRequestHeaderBytes - 5, 'v')}};
        }),
        sampleRequest()}) {
    // The streamed part is evaluated only when the expectation fails, that is, when there is a
    // fault to dereference.
    EXPECT_FALSE(requestFault(fine)) << *requestFault(fine);
    auto back = decodeRequest(encode(fine));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->headers, fine.headers);
  }
}
