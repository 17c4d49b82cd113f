#pragma once
// Resources compiled into the program, one bundle per module (named like
// "Baselith_Baselith"). Files keep their paths below the module's resources
// folder, e.g. "en.lproj/Localizable.strings" or "symbols/network.svg".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class ResourceBundle {
 public:
  ResourceBundle(std::string name, std::vector<std::pair<std::string_view, std::string_view>> files);

  const std::string& name() const { return name_; }
  // The bytes of a file, or absent.
  std::optional<std::string_view> data(std::string_view path) const;
  std::vector<std::string> paths() const;

  // The text for a key from "<language>.lproj/<table>.strings" of the current
  // language, then English; the key itself when neither has it.
  std::string localizedString(std::string_view key, std::string_view table = "Localizable") const;
  std::string localizedString(std::string_view key, std::string_view table, std::string_view language) const;

 private:
  const std::map<std::string, std::string>* table(std::string_view language, std::string_view table) const;

  std::string name_;
  std::map<std::string, std::string_view, std::less<>> files_;
  mutable std::map<std::string, std::map<std::string, std::string>, std::less<>> tables_;
};

// The program's own bundle (the application's resources; "the main bundle").
// The application installs its module bundle at start; until then, and in the
// libraries' tests, it is an empty bundle named "main".
const ResourceBundle& mainBundle();
void setMainBundle(const ResourceBundle& bundle);

// Parses a strings file: lines of "key" = "value"; with C-style comments and
// the escapes \" \\ \n \t. Malformed entries are skipped.
std::map<std::string, std::string> parseStringsFile(std::string_view text);

}  // namespace platform

// Declares the accessor of a module's compiled-in bundle (see
// ostravo_embed_resources in cmake/Ostravo.cmake).
#define OSTRAVO_DECLARE_RESOURCES(module) const platform::ResourceBundle& ostravo_resources_##module()

// Gives a module its bundle in one line, in a header of the module:
//   OSTRAVO_MODULE_BUNDLE(Sondex)   // declares Sondex::bundle()
// with ostravo_module_bundle(Sondex) in the module's CMakeLists.txt, which
// compiles <module>/resources/ in. The bundle is built on first use, once,
// also when the first uses come from several threads at the same time.
#define OSTRAVO_MODULE_BUNDLE(module)                                                          \
  OSTRAVO_DECLARE_RESOURCES(module);                                                           \
  namespace module {                                                                           \
  inline const ::platform::ResourceBundle& bundle() { return ::ostravo_resources_##module(); } \
  }                                                                                            \
  static_assert(true, "")
