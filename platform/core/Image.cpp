/*
 * Builds images from SVG or PNG bytes, working out their size from the header text or bytes
 * without decoding the picture, and makes altered copies of existing images. The SVG path cuts
 * attributes out of the root tag, parses their leading numbers and falls back step by step to a
 * default size, so it always yields an image. The PNG path returns null when its header checks
 * fail. The copying methods leave the receiver untouched, which matters because images are shared.
 */
#include "platform/core/Image.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr double defaultSvgSize = 16;

// Also filters out the "inf" and "nan" that strtod accepts as numbers.
bool isPositiveFinite(double v) { return std::isfinite(v) && v > 0; }

// The value of an attribute of the root <svg> element, or absent.
std::optional<std::string_view> svgAttribute(std::string_view svg, std::string_view attribute) {
  size_t start = svg.find("<svg");
  if (start == std::string_view::npos) return std::nullopt;
  size_t end = svg.find('>', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view tag = svg.substr(start, end - start);
  for (size_t at = tag.find(attribute); at != std::string_view::npos; at = tag.find(attribute, at + 1)) {
    // The name must stand alone: preceded by a blank, followed by "=".
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    // A longer name such as "stroke-width" does not match "width", because the character before
    // the match is a hyphen. The search then goes on one character further.
    size_t i = at + attribute.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    char quote = tag[i];
    size_t close = tag.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return tag.substr(i + 1, close - i - 1);
  }
  return std::nullopt;
}

// The numbers at the start of each blank- or comma-separated field.
std::vector<double> numbers(std::string_view text) {
  std::vector<double> out;
  // strtod needs a terminating NUL, which a string_view does not promise, hence the copy.
  std::string copy(text);
  const char* p = copy.c_str();
  while (*p) {
    while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
    if (!*p) break;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // Text that is not a number ends the parse, and the numbers found so far are kept. "24px, 10"
    // gives 24 and 10.
    if (end == p) break;
    out.push_back(v);
    p = end;
    // Skip a unit such as "px".
    while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ',') ++p;
  }
  return out;
}

std::uint32_t bigEndian32(std::string_view bytes, size_t at) {
  // Each byte is widened as unsigned before shifting, so high bytes keep their value: 00 00 01 00
  // gives 256. The caller must make sure that four bytes exist at `at`.
  return (std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         std::uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

}  // namespace

ImageRef Image::fromSvg(std::string name, std::string data, bool isTemplate) {
  double width = defaultSvgSize;
  double height = defaultSvgSize;
  auto viewBox = svgAttribute(data, "viewBox");
  auto box = viewBox ? numbers(*viewBox) : std::vector<double>{};
  // A viewBox lists x, y, width and height, and wins over the attributes: "0 0 24 12" gives 24 x
  // 12 even beside width="48".
  if (box.size() == 4 && isPositiveFinite(box[2]) && isPositiveFinite(box[3])) {
    width = box[2];
    height = box[3];
  } else {
    auto w = svgAttribute(data, "width");
    auto h = svgAttribute(data, "height");
    auto wn = w ? numbers(*w) : std::vector<double>{};
    auto hn = h ? numbers(*h) : std::vector<double>{};
    // Both attributes must be usable; with only one of them the default square stays.
    if (!wn.empty() && !hn.empty() && isPositiveFinite(wn[0]) && isPositiveFinite(hn[0])) {
      width = wn[0];
      height = hn[0];
    }
  }
  return std::make_shared<Image>(std::move(name), std::move(data), Encoding::Svg, width, height, isTemplate);
}

ImageRef Image::fromPng(std::string name, std::string data) {
  // Signature, then the IHDR chunk (length 13) with width and height, then its CRC.
  static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  // 33 bytes are the signature (8), the chunk's length and type (4 + 4), its data (13) and its CRC
  // (4), so the fixed offsets below stay in bounds.
  if (data.size() < 33 || std::string_view(data).substr(0, 8) != signature) return nullptr;
  if (bigEndian32(data, 8) != 13 || std::string_view(data).substr(12, 4) != "IHDR") return nullptr;
  std::uint32_t width = bigEndian32(data, 16);
  std::uint32_t height = bigEndian32(data, 20);
  // PNG limits each dimension to 2^31 - 1 and forbids zero.
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return nullptr;
  return std::make_shared<Image>(std::move(name), std::move(data), Encoding::Png, width, height, false);
}

ImageRef Image::tinted(const Color& color) const {
  auto copy = std::make_shared<Image>(*this);
  copy->tint_ = color;
  copy->isTemplate_ = false;
  return copy;
}

ImageRef Image::asTemplate() const {
  auto copy = std::make_shared<Image>(*this);
  copy->isTemplate_ = true;
  return copy;
}

ImageRef Image::configured(const SymbolConfiguration& configuration) const {
  auto copy = std::make_shared<Image>(*this);
  copy->configuration_ = configuration;
  // The configuration is stored even when its point size is unusable. Otherwise a 20 x 10 image at
  // point size 15 becomes 30 x 15; the height test prevents a division by zero.
  if (isPositiveFinite(configuration.pointSize) && height_ > 0) {
    copy->width_ = width_ * configuration.pointSize / height_;
    copy->height_ = configuration.pointSize;
  }
  return copy;
}

}  // namespace platform
