/*
 * Loads images by name from bundles and always has something to draw, putting a placeholder where
 * a name cannot be resolved. Symbols come from Baselith's bundle through symbol(), which keeps
 * each result in a cache guarded by cacheMutex; the tinted and configured variants start from that
 * cached image and are not cached themselves. named() reads the program's own bundle instead, and
 * does so afresh on each call.
 */
#include "Baselith/Foundation/Images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "Baselith/Foundation/Resources.h"
#include "platform/core/Log.h"

namespace Baselith {

namespace {

constexpr std::string_view symbolFolder = "symbols/";
constexpr std::string_view symbolExtension = ".svg";
// Lies outside symbolFolder, so symbolNames does not list it.
constexpr std::string_view placeholderPath = "placeholder/symbol.svg";

std::mutex cacheMutex;

// Symbol images are immutable, so one image per name serves every caller; an
// unknown name is logged once and keeps its placeholder.
std::map<std::string, platform::ImageRef, std::less<>>& symbolCache() {
  // std::less<> lets find take a string_view without building a string first. Access the map only
  // while holding cacheMutex.
  static std::map<std::string, platform::ImageRef, std::less<>> cache;
  return cache;
}

platform::ImageRef placeholder(std::string name) {
  return platform::Image::fromSvg(std::move(name), Images::placeholderData(), true);
}

}  // namespace

// symbol() reaches this through placeholder() with cacheMutex held, so it must not call symbol()
// itself: the mutex is not recursive.
const std::string& Images::placeholderData() {
  static const std::string data = [] {
    if (auto bytes = bundle().data(placeholderPath)) return std::string(*bytes);
    // Only a broken build lacks the file; an empty square keeps drawing going.
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"/>)");
  }();
  return data;
}

platform::ImageRef Images::symbol(std::string_view name) {
  // Held while loading too, so two threads asking for the same new name cannot both load it or
  // both log it as missing.
  std::lock_guard lock(cacheMutex);
  auto& cache = symbolCache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string path = std::string(symbolFolder) + std::string(name) + std::string(symbolExtension);
  platform::ImageRef image;
  if (auto bytes = bundle().data(path)) {
    image = platform::Image::fromSvg(std::string(name), std::string(*bytes), true);
  } else {
    platform::logWarning("Baselith/images", "no symbol image named \"{}\"; showing a placeholder", name);
    image = placeholder(std::string(name));
  }
  cache.emplace(std::string(name), image);
  return image;
}

platform::ImageRef Images::configuredSymbol(std::string_view name, double pointSize, double weight) {
  // Only decides on the log line; the size is passed on unchanged. The negated isfinite also
  // catches not-a-number, which would slip through the comparison with 0.
  if (!std::isfinite(pointSize) || pointSize <= 0) {
    platform::logWarning("Baselith/images", "symbol \"{}\" asked for at point size {}; keeping its own size", name,
                         pointSize);
  }
  return symbol(name)->configured({pointSize, weight});
}

platform::ImageRef Images::tintedSymbol(std::string_view name, const platform::Color& color) {
  return tinted(symbol(name), color);
}

platform::ImageRef Images::tintedConfiguredSymbol(std::string_view name, const platform::Color& color, double pointSize,
                                                  double weight) {
  return tinted(symbol(name), color)->configured({pointSize, weight});
}

platform::ImageRef Images::named(std::string_view name) {
  const auto& main = platform::mainBundle();
  std::string base = "images/" + std::string(name);
  if (auto bytes = main.data(base + ".png")) {
    // A null image means the PNG could not be read. The placeholder then follows at once, even if
    // an SVG of that name exists.
    if (auto image = platform::Image::fromPng(std::string(name), std::string(*bytes))) return image;
    platform::logWarning("Baselith/images", "image \"{}\" of bundle {} is not a readable PNG; showing a placeholder",
                         name, main.name());
    return placeholder(std::string(name));
  }
  if (auto bytes = main.data(base + ".svg"))
    return platform::Image::fromSvg(std::string(name), std::string(*bytes), false);
  platform::logWarning("Baselith/images", "no image named \"{}\" in bundle {}; showing a placeholder", name,
                       main.name());
  return placeholder(std::string(name));
}

std::vector<std::string> Images::symbolNames() {
  std::vector<std::string> names;
  for (const auto& path : bundle().paths()) {
    std::string_view p = path;
    if (p.starts_with(symbolFolder) && p.ends_with(symbolExtension)) {
      p.remove_prefix(symbolFolder.size());
      p.remove_suffix(symbolExtension.size());
      // "symbols/star.svg" yields "star"; a path with a further folder below symbols/ is left out.
      if (p.find('/') == std::string_view::npos) names.emplace_back(p);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color) {
  // A null image passes through as null.
  if (!image || !image->isTemplate()) return image;
  return image->tinted(color);
}

}  // namespace Baselith
