// Feeds arbitrary bytes to the decoders of the fetch program's messages (the
// answer is what Ostravo reads from another process), and checks that
// whatever decodes encodes again to the very same bytes: a decoder takes
// one whole message in one form only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/FetchWire.h"

using namespace platform::fetchwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto answer = decodeAnswer(bytes); answer && encode(*answer) != bytes) std::abort();
  if (auto request = decodeRequest(bytes); request && encode(*request) != bytes) std::abort();
  return 0;
}
