#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "Baselith/Foundation/Compression.h"
#include "tests/support/LogCapture.h"

using namespace Baselith;

namespace {

// Compresses with zlib directly: windowBits 15 (zlib), 31 (gzip) or -15 (raw).
Data compressWith(const Data& input, int windowBits) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Data out(deflateBound(&s, input.size()));
  s.next_in = const_cast<Bytef*>(input.data());
  s.avail_in = static_cast<uInt>(input.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

Data text(std::string_view s) { return Data(s.begin(), s.end()); }

// Varied, poorly compressible bytes.
Data noise(std::size_t size) {
  Data out(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

}  // namespace

TEST(Compression, GzipSignature) {
  const std::pair<Data, bool> cases[] = {
      {{}, false},           {{0x1F}, false},      {{0x1F, 0x00}, false},
      {{0x8B, 0x1F}, false}, {{0x1F, 0x8B}, true}, {{0x1F, 0x8B, 0x08, 0x00}, true},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(isGzipped(data), expected) << data.size();
}

TEST(Compression, GunzipReadsGzipAndZlibAlikeAndRefusesEverythingElse) {
  const Data contents = text("The quick brown fox jumps over the lazy dog. The quick brown fox.");
  const Data gzip = compressWith(contents, 31);
  const Data zlib = compressWith(contents, 15);
  EXPECT_TRUE(isGzipped(gzip));
  EXPECT_EQ(gunzipped(gzip), contents);
  EXPECT_EQ(gunzipped(zlib), contents);

  // Raw DEFLATE has no header; a stream cut before its trailer, a damaged
  // checksum and empty input are all absent, never a crash.
  EXPECT_FALSE(gunzipped(compressWith(contents, -15)));
  EXPECT_FALSE(gunzipped(Data(gzip.begin(), gzip.end() - 4)));
  EXPECT_FALSE(gunzipped(Data(gzip.begin(), gzip.begin() + 12)));
  Data damaged = gzip;
  damaged[damaged.size() - 6] ^= 0xFF;
  EXPECT_FALSE(gunzipped(damaged));
  EXPECT_FALSE(gunzipped(Data{}));
  EXPECT_FALSE(gunzipped(Data{0x1F}));
  EXPECT_FALSE(gunzipped(text("plain text, not compressed")));

  // Bytes after the first stream are ignored; empty contents give empty data.
  Data followed = gzip;
  followed.insert(followed.end(), {'t', 'a', 'i', 'l'});
  EXPECT_EQ(gunzipped(followed), contents);
  auto empty = gunzipped(compressWith(Data{}, 31));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Compression, GunzipGrowsItsOutputForHighlyCompressibleStreams) {
  const Data contents(100000, 'a');
  const Data zlib = compressWith(contents, 15);
  ASSERT_LT(zlib.size(), 300u);
  EXPECT_EQ(gunzipped(zlib), contents);
}

TEST(Compression, DecompressionBombIsRefusedWithAClearError) {
  // 65 MiB of zeros squeeze into about 65 KB.
  const Data bomb = compressWith(Data(defaultInflateLimit + (1 << 20), 0), 31);
  ASSERT_LT(bomb.size(), 100000u);
  testing_support::LogCapture log;
  EXPECT_FALSE(gunzipped(bomb));
  EXPECT_TRUE(log.contains("exceed the limit of 67108864 bytes"));

  // The limit is exact: contents of exactly that size pass.
  const Data contents = noise(10000);
  const Data gzip = compressWith(contents, 31);
  EXPECT_EQ(gunzipped(gzip, 10000), contents);
  EXPECT_FALSE(gunzipped(gzip, 9999));

  const Data raw = compressWith(Data(200000, 7), -15);
  EXPECT_FALSE(inflated(raw, 100000));
  EXPECT_EQ(inflated(raw, 200000), Data(200000, 7));
  EXPECT_TRUE(log.contains("inflate: the contents exceed the limit of 100000 bytes"));
}

TEST(Compression, RawDeflateRoundTripsAtEveryBlockSize) {
  EXPECT_FALSE(deflated(Data{}));
  EXPECT_FALSE(inflated(Data{}));
  for (std::size_t size : {1u, 63u, 64u, 65u, 1000u, 65535u, 65536u, 200000u}) {
    for (const Data& input : {noise(size), Data(size, 'x')}) {
      auto packed = deflated(input);
      ASSERT_TRUE(packed) << size;
      EXPECT_EQ(inflated(*packed), input) << size;
    }
  }
  // Another raw decoder (zlib's own) reads our stream, and we read its.
  const Data input = noise(5000);
  EXPECT_EQ(inflated(compressWith(input, -15)), input);
}

TEST(Compression, InflateRefusesTruncatedAndDamagedStreams) {
  const Data input = noise(300000);
  const Data packed = *deflated(input);
  for (std::size_t cut : {std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
    EXPECT_FALSE(inflated(Data(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
  }
  EXPECT_FALSE(inflated(Data{0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(inflated(compressWith(input, 31)));  // a gzip header is not raw DEFLATE
}
