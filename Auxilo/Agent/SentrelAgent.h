#pragma once
// The helper program as the application sees it: whether it is installed
// or runs, its version, starting it, asking it to quit, its download page
// and the check for a newer published version.
//
// The helper is the desktop application "com.kelvane.helper": installed
// when the applications folders hold "com.kelvane.helper.desktop" (not
// hidden) naming a program that exists. The folder of the running
// program's own prefix comes first (<prefix>/share/applications beside
// <prefix>/bin/Ostravo), so a build folder and an installed copy each find
// the helper built or installed with them, without an install into the
// desktop's folders. Its version is that entry's "X-Kelvane-Version" value;
// it runs while a program owns the bus name "com.kelvane.helper" or a
// process of this user executes the entry's program (Hostara::Apps).
//
// Two addresses are settings of the standard suite, each with a built-in
// default:
//   "com.kelvane.Ostravo.HelperDownloadURL"  the download page, https only;
//       default "https://helper.ostravo.example/"
//   "com.kelvane.Ostravo.HelperVersionURL"   the version file, a JSON object
//       whose text member "version" is the published version; https, or
//       plain http to a loopback host (as tests use);
//       default "https://ostravo.example/files/helper.json"
// A setting that breaks its rule is logged and the default is used.
//
// The version file is judged before it is read: a status outside 200-299
// fails the check (it is not "no update"), and so does a body larger than
// kMaximumVersionFileBytes. A published version that is not plain digits
// and dots of at most kMaximumVersionBytes counts as "0.0.0" (no update is
// offered); callers show version texts only through displayableVersion and
// never as a format string.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Baselith/Foundation/Coding.h"
#include "Baselith/Foundation/WebRequest.h"

namespace Auxilo {

// The version file's content.
struct ServerVersion {
  std::string version;
  // The object's "version" text; absent when the text is no JSON object or
  // "version" is missing or not text.
  static std::optional<ServerVersion> decode(std::string_view json);
};

struct UpdateInfo {
  bool isUpdateAvailable = false;
  std::string serverVersion;

  // "isUpdateAvailable" (Boolean) and "serverVersion" (text), both required.
  Baselith::CodingNode encoded() const;
  static std::optional<UpdateInfo> decoded(const Baselith::CodingNode& node);
  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

class SentrelAgent {
 public:
  SentrelAgent() = delete;

  static constexpr const char* bundleIdentifier = "com.kelvane.helper";
  static constexpr const char* versionEntryKey = "X-Kelvane-Version";
  static constexpr const char* unknownVersion = "0.0.0";
  static constexpr const char* downloadPageKey = "com.kelvane.Ostravo.HelperDownloadURL";
  static constexpr const char* versionFileKey = "com.kelvane.Ostravo.HelperVersionURL";
  static constexpr const char* defaultDownloadPage = "https://helper.ostravo.example/";
  static constexpr const char* defaultVersionFile = "https://ostravo.example/files/helper.json";
  static constexpr std::size_t kMaximumVersionFileBytes = 16 * 1024;
  static constexpr std::size_t kMaximumVersionBytes = 32;

  // The helper's desktop entry; absent when it is not installed.
  static std::optional<std::filesystem::path> desktopFile();
  static bool isInstalled();
  // The applications folders where the entry is looked for, in order.
  static std::vector<std::filesystem::path> searchedFolders();
  static bool isRunning();
  // The unique name of the program that owns the helper's bus name
  // ("com.kelvane.helper") on the session bus, absent when none does:
  // answers are to be taken only from this sender. A call to the bus.
  static std::optional<std::string> busOwner();
  // The installed version as its entry states it; absent when not
  // installed or the entry has none.
  static std::optional<std::string> installedVersion();
  // Starts the helper when it is installed and does not run; the outcome
  // is not followed.
  static void launch();
  // Posts "TerminateHelper".
  static void terminate();
  // Opens the download page in the default browser.
  static void openDownloadPage();

  static std::string downloadPageUrl();
  static std::string versionFileUrl();

  // The published version. Fails with the request's error, or with
  // badServerResponse for a status outside 200-299, or with
  // dataLengthExceedsMaximum for an oversized file; a file that does not
  // decode, or whose version is not displayable, gives "0.0.0". The
  // completion runs once, on the web worker's thread (at once on the
  // caller's when the address cannot be used).
  using VersionCompletion = std::function<void(Baselith::WebResult<std::string>)>;
  static void fetchServerVersion(VersionCompletion completion);
  static void serverVersion(VersionCompletion completion);

  // Fetches the published version first (its failure is the check's), then
  // reads the installed one: not installed (or no version) gives no update
  // with "0.0.0"; otherwise an update is available when the published
  // version is greater (numeric comparison of digit runs).
  using UpdateCompletion = std::function<void(Baselith::WebResult<UpdateInfo>)>;
  static void checkForUpdate(UpdateCompletion completion);

  // Whether a version text may be shown: 1 to kMaximumVersionBytes
  // characters, each a digit or a dot.
  static bool isDisplayableVersion(std::string_view text);
  static std::optional<std::string> displayableVersion(std::string_view text);
};

}  // namespace Auxilo
