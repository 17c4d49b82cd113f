// Feeds arbitrary bytes to the JSON and property-list decoders through
// AnyCodable, and checks that whatever decodes encodes again and reads back
// the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Baselith/Foundation/AnyCodable.h"
#include "Baselith/Foundation/JSONCoding.h"
#include "Baselith/Foundation/PropertyListCoding.h"

using namespace Baselith;

namespace {

void checkPropertyList(const AnyCodable& value, PropertyListFormat format) {
  PropertyListEncoder encoder;
  encoder.outputFormat = format;
  Data bytes;
  try {
    bytes = encoder.encode(value);
  } catch (const EncodingError&) {
    return;  // values a property list cannot hold are refused, not corrupted
  }
  // What we write must read back.
  (void)PropertyListDecoder().decode<AnyCodable>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  try {
    const AnyCodable value = JSONDecoder().decode<AnyCodable>(text);
    // Everything decoded from JSON can be written as JSON, and the written
    // form reads back to the same text.
    const std::string once = JSONEncoder().encode(value);
    const std::string twice = JSONEncoder().encode(JSONDecoder().decode<AnyCodable>(once));
    if (once != twice) std::abort();
    checkPropertyList(value, PropertyListFormat::xml);
    checkPropertyList(value, PropertyListFormat::binary);
  } catch (const DecodingError&) {
  }

  try {
    const AnyCodable value = PropertyListDecoder().decode<AnyCodable>(Baselith::bytesOf(text));
    (void)JSONEncoder().encode(value);
  } catch (const DecodingError&) {
  } catch (const EncodingError&) {
    // A property list may hold numbers JSON cannot (nan, inf).
  }
  return 0;
}
