#pragma once
// The maker's other applications: a catalogue in JSON on the maker's file
// host ("<host>/files/apps.json"), fetched on demand and shown as a window of
// tiles (OtherAppsWindow.h).
//
// The document is one object with the member "apps", an array of objects
// with six text members: "bundleIdentifier", "name", "german", "english",
// "iconUrl", "storeUrl" (keys compared exactly; other keys are ignored).
// Decoding is strict: a missing member, a member of another type, malformed
// JSON or text that is not UTF-8 fails the whole document. Outside data is
// capped too: a document larger than kMaximumDocumentBytes, more than
// kMaximumEntries entries or a text longer than kMaximumTextBytes fails it.
//
// Fetching never reports an error: a failed request, an answer whose status
// is not 2xx, an oversized or undecodable body all give OtherApps::emptyList
// (normally empty). On Linux there is no application store: an entry's
// store address is the maker's web page for the application, opened with
// the desktop's handler (http, https and mailto only).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Baselith/Foundation/WebRequest.h"

namespace Vistel {

class OtherAppsViewController;

struct OtherApp {
  std::string bundleIdentifier;  // only used to leave an entry out
  std::string name;              // the tile's title
  std::string german;            // one-line description for German
  std::string english;           // one-line description otherwise
  std::string iconUrl;
  std::string storeUrl;  // the application's web page

  // The description for a language code: the German one for exactly "de"
  // (any letter case), the English one for every other code.
  const std::string& description(std::string_view languageCode) const;

  friend bool operator==(const OtherApp&, const OtherApp&) = default;
};

struct OtherApps {
  static constexpr std::size_t kMaximumDocumentBytes = 512 * 1024;
  static constexpr std::size_t kMaximumEntries = 256;
  static constexpr std::size_t kMaximumTextBytes = 2048;

  std::vector<OtherApp> apps;

  // The document's entries in file order; absent when it fails (see above).
  static std::optional<OtherApps> decode(std::string_view json);
  // The document with the members in the order above.
  std::string encoded() const;

  // The result of a failed fetch; settable, empty at first. Main thread only.
  static std::vector<OtherApp>& emptyList();

  friend bool operator==(const OtherApps&, const OtherApps&) = default;
};

// The entries without those whose identifier equals the one given (exact
// comparison), in their order; all of them when none is given.
std::vector<OtherApp> leavingOut(std::vector<OtherApp> apps, const std::optional<std::string>& identifier);

struct Marketing {
  // The maker's file host; a product constant. Tests point the catalogue at
  // a local server with setCatalogueHost.
  static constexpr const char* defaultCatalogueHost = "https://ostravo.example";
  static constexpr const char* cataloguePath = "/files/apps.json";
  // The maker's page that lists all its applications.
  static constexpr const char* developerPage = "https://ostravo.example/apps/";
  // The largest icon download.
  static constexpr std::size_t kMaximumIconBytes = 1024 * 1024;

  // The host the catalogue and its icons are fetched from ("scheme://host[:port]").
  static std::string catalogueHost();
  // Takes an https host, or an http one on a loopback address; false (and
  // nothing changes) for anything else. An empty text restores the default.
  static bool setCatalogueHost(const std::string& host);
  static std::string catalogueUrl();
  // Whether the address may be fetched: https, or http to a loopback host.
  static bool isFetchableUrl(const std::string& address);

  // Opens the developer page with the desktop's handler.
  static void openDeveloperPage();
  // A new catalogue window's controller from the scene "OtherApps"; null when
  // the scene's initial controller is of another class.
  static std::unique_ptr<OtherAppsViewController> makeOtherAppsViewController();

  // Fetches the catalogue and leaves out the identifier. `done` runs once,
  // on the web worker's thread (at once on the caller's when the host cannot
  // be used), with the entries or, on any failure, with a copy of emptyList
  // taken when the fetch started.
  using FetchCompletion = std::function<void(std::vector<OtherApp>)>;
  static void fetchOtherApps(const std::optional<std::string>& leaveOut, FetchCompletion done);
  // The entries an answer gives (the fetch's rule), or `fallback`.
  static std::vector<OtherApp> entriesFromAnswer(const Baselith::WebResult<Baselith::DataAndResponse>& answer,
                                                 const std::optional<std::string>& leaveOut,
                                                 const std::vector<OtherApp>& fallback);
};

}  // namespace Vistel
