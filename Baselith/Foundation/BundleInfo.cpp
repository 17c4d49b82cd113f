/*
 * Builds the program's information dictionary from build constants and reads text entries with a
 * fallback.
 */
#include "Baselith/Foundation/BundleInfo.h"

namespace Baselith {

namespace buildinfo {
// Defined in the generated BuildInfo.cpp.
extern const char* const projectName;
extern const char* const projectVersion;
extern const char* const projectCopyright;
}  // namespace buildinfo

namespace {
std::string textOr(const InfoDictionary& info, const char* key, const char* fallback) {
  auto it = info.find(key);
  if (it != info.end()) {
    // The cast gives null for an entry that isn't a std::string, so a wrong type falls back just
    // like a missing key.
    if (auto* text = std::any_cast<std::string>(&it->second)) return *text;
  }
  return fallback;
}
}  // namespace

const InfoDictionary& mainBundleInfo() {
  // Built once, on the first call, and shared afterwards. The constants are wrapped in std::string
  // because textOr would not recognise a const char* entry.
  static const InfoDictionary info = {
      {BundleKeys::name, std::string(buildinfo::projectName)},
      {BundleKeys::shortVersion, std::string(buildinfo::projectVersion)},
      {BundleKeys::copyright, std::string(buildinfo::projectCopyright)},
  };
  return info;
}

std::string appName(const InfoDictionary& info) { return textOr(info, BundleKeys::name, "Unknown App"); }
std::string appVersion(const InfoDictionary& info) { return textOr(info, BundleKeys::shortVersion, "Unknown Version"); }

}  // namespace Baselith
