#include "Baselith/Foundation/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/core/Log.h"

namespace Baselith {

namespace {

constexpr auto logCategory = "Baselith/compression";

// zlib counts in 32-bit unsigned integers; longer buffers are fed in pieces.
uInt chunk(std::size_t remaining) { return static_cast<uInt>(std::min<std::size_t>(remaining, UINT_MAX)); }

void logRefused(const char* what, std::size_t limit) {
  platform::logWarning(logCategory, "{}: the contents exceed the limit of {} bytes; refused", what, limit);
}

// Owns an initialised zlib stream.
struct InflateStream {
  z_stream stream{};
  bool ready = false;
  explicit InflateStream(int windowBits) { ready = inflateInit2(&stream, windowBits) == Z_OK; }
  ~InflateStream() {
    if (ready) inflateEnd(&stream);
  }
};

}  // namespace

bool isGzipped(DataView data) { return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B; }

std::optional<Data> gunzipped(DataView data, std::size_t limit) {
  if (data.empty()) return std::nullopt;
  // 15 + 32: the largest window, with a zlib or gzip header detected.
  InflateStream z(15 + 32);
  if (!z.ready) return std::nullopt;

  // One byte of room beyond the limit tells contents of exactly `limit`
  // bytes from larger ones.
  const std::size_t room = limit == SIZE_MAX ? limit : limit + 1;
  Data output;
  output.reserve(std::min(data.size() * 2, room));
  // The output grows by half the input length each time it is full (at least
  // one byte, so that a one-byte input still moves on).
  const std::size_t step = std::max<std::size_t>(data.size() / 2, 1);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  int status = Z_OK;
  do {
    if (produced >= output.size()) {
      if (output.size() >= room) break;
      output.resize(std::min(output.size() + std::min(step, room - output.size()), room));
    }
    z.stream.next_in = const_cast<Bytef*>(data.data() + consumed);
    z.stream.avail_in = chunk(data.size() - consumed);
    z.stream.next_out = output.data() + produced;
    z.stream.avail_out = chunk(output.size() - produced);
    const uInt inBefore = z.stream.avail_in;
    const uInt outBefore = z.stream.avail_out;
    status = inflate(&z.stream, Z_SYNC_FLUSH);
    consumed += inBefore - z.stream.avail_in;
    produced += outBefore - z.stream.avail_out;
  } while (status == Z_OK);

  if (produced > limit) {
    logRefused("gunzip", limit);
    return std::nullopt;
  }
  if (status != Z_STREAM_END) return std::nullopt;
  output.resize(produced);
  return output;
}

std::optional<Data> deflated(DataView data) {
  if (data.empty()) return std::nullopt;
  z_stream stream{};
  // Negative window bits: a raw stream without header or checksum.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  Data output(deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(data.size(), ULONG_MAX))));
  std::size_t consumed = 0;
  std::size_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK || status == Z_BUF_ERROR) {
    if (produced == output.size()) output.resize(output.size() + output.size() / 2 + 64);
    stream.next_in = const_cast<Bytef*>(data.data() + consumed);
    stream.avail_in = chunk(data.size() - consumed);
    stream.next_out = output.data() + produced;
    stream.avail_out = chunk(output.size() - produced);
    const uInt inBefore = stream.avail_in;
    const uInt outBefore = stream.avail_out;
    const bool last = consumed + stream.avail_in == data.size();
    status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    consumed += inBefore - stream.avail_in;
    produced += outBefore - stream.avail_out;
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  output.resize(produced);
  return output;
}

std::optional<Data> inflated(DataView data, std::size_t limit) {
  if (data.empty()) return std::nullopt;
  InflateStream z(-15);
  if (!z.ready) return std::nullopt;

  // Output block: 64 bytes for short inputs, the input length up to 64 KiB.
  const std::size_t blockSize = std::clamp<std::size_t>(data.size(), 64, 65536);
  Data block(blockSize);
  Data output;
  std::size_t consumed = 0;
  for (;;) {
    z.stream.next_in = const_cast<Bytef*>(data.data() + consumed);
    z.stream.avail_in = chunk(data.size() - consumed);
    z.stream.next_out = block.data();
    z.stream.avail_out = static_cast<uInt>(block.size());
    const uInt inBefore = z.stream.avail_in;
    const int status = inflate(&z.stream, Z_NO_FLUSH);
    consumed += inBefore - z.stream.avail_in;
    const std::size_t written = block.size() - z.stream.avail_out;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return std::nullopt;
    if (written > limit - output.size()) {
      logRefused("inflate", limit);
      return std::nullopt;
    }
    output.insert(output.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(written));
    if (status == Z_STREAM_END) return output;
    // Room left in the block and no input left to fill it: the stream is cut off.
    if (z.stream.avail_out > 0 && consumed == data.size()) return std::nullopt;
    // No progress at all (cannot happen with room left and input pending).
    if (written == 0 && inBefore == z.stream.avail_in) return std::nullopt;
  }
}

}  // namespace Baselith
