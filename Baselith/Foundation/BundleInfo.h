#pragma once
// A bundle's information dictionary and the application name and version
// read from it.
//
// The main bundle's dictionary holds what the build recorded: the CMake
// project's name under "CFBundleName", its version (project(... VERSION))
// under "CFBundleShortVersionString" and the copyright line (the cache
// variable OSTRAVO_COPYRIGHT) under "NSHumanReadableCopyright". CMake writes them into a generated
// source file of the Baselith library (Foundation/BuildInfo.cpp.in), so
// changing the version rebuilds only that file.

#include <any>
#include <map>
#include <string>

namespace Baselith {

using InfoDictionary = std::map<std::string, std::any>;

struct BundleKeys {
  static constexpr const char* name = "CFBundleName";
  static constexpr const char* shortVersion = "CFBundleShortVersionString";
  static constexpr const char* copyright = "NSHumanReadableCopyright";
};

// The information dictionary of the running program.
const InfoDictionary& mainBundleInfo();

// The entry under BundleKeys::name when it is text, otherwise "Unknown App".
std::string appName(const InfoDictionary& info = mainBundleInfo());
// The entry under BundleKeys::shortVersion when it is text, otherwise
// "Unknown Version".
std::string appVersion(const InfoDictionary& info = mainBundleInfo());

}  // namespace Baselith
