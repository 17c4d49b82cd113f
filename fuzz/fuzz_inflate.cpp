// Feeds arbitrary bytes to the inflate helpers (gzip/zlib and raw DEFLATE)
// and checks that raw DEFLATE round-trips them.
#include <cstdint>
#include <cstdlib>

#include "Baselith/Foundation/Compression.h"
#include "platform/core/Log.h"

namespace {
constexpr std::size_t limit = std::size_t{1} << 20;
void discard(platform::LogLevel, std::string_view, std::string_view, void*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Refused inputs are logged; keep the fuzzer's output readable.
  platform::setLogSink(&discard, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const Baselith::DataView input(bytes, size);
  const bool gzipped = Baselith::isGzipped(input);
  if (gzipped != (size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B)) std::abort();

  if (auto out = Baselith::gunzipped(input, limit); out && out->size() > limit) std::abort();
  if (auto out = Baselith::inflated(input, limit); out && out->size() > limit) std::abort();

  auto packed = Baselith::deflated(input);
  if (size == 0) {
    if (packed) std::abort();
    return 0;
  }
  if (!packed) std::abort();
  auto back = Baselith::inflated(*packed, size);
  if (!back || !std::equal(back->begin(), back->end(), input.begin(), input.end())) std::abort();
  return 0;
}
