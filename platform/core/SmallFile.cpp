#include "platform/core/SmallFile.h"

#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > maximumBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file may have grown since its size was read.
  if (in.bad() || bytes.size() > maximumBytes) return std::nullopt;
  return bytes;
}

}  // namespace platform
