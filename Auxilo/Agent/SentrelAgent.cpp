/*
 * Finds, starts and version-checks a separate helper program without keeping any state: each
 * static call consults the desktop entry, the session bus or the address setting afresh. Launching
 * and the installed version both go through desktopFile(), so they agree with isInstalled() on
 * what counts as installed. An update check runs from the address setting through a size-limited
 * request, the status test and JSON decoding to a numeric comparison with the entry's version.
 * Request failures travel in the result's error, while an unusable published version travels as a
 * successful "0.0.0", so completions must test value before reading it.
 */
#include "Auxilo/Agent/SentrelAgent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <memory>

#include "Auxilo/Shared/HelperNotifications.h"
#include "Baselith/Foundation/JSONCoding.h"
#include "Baselith/Foundation/Version.h"
#include "Hostara/Apps/Apps.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/UrlSession.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/DesktopEntry.h"
#include "platform/qt/RunningApplications.h"
#include "platform/qt/Workspace.h"

namespace Auxilo {

using Baselith::WebResult;
using platform::UrlError;
using platform::UrlErrorCode;

namespace {

constexpr const char* kCategory = "Auxilo/helper";

// The address stored under the key when it keeps the rule, else the default.
std::string addressSetting(const char* key, const char* fallback, bool loopbackHttp) {
  // A missing defaults store and a missing key both lead to the fallback silently; only a value
  // that is present and breaks the rule is logged.
  auto defaults = platform::UserDefaults::standard();
  auto value = defaults ? defaults->stringValue(key) : std::nullopt;
  if (!value) return fallback;
  auto parts = platform::urlSchemeAndHost(*value);
  // Only scheme and host are judged, not the path. With loopbackHttp false, an "http" address is
  // refused even for a loopback host; an "ftp" address is refused either way.
  bool ok = parts && (parts->first == "https" ||
                      (loopbackHttp && parts->first == "http" && platform::isLoopbackHost(parts->second)));
  if (!ok) {
    platform::logWarning(kCategory, "setting {} is not an acceptable address; using {}", key, fallback);
    return fallback;
  }
  return *value;
}

}  // namespace

std::optional<ServerVersion> ServerVersion::decode(std::string_view json) {
  Baselith::CodingNode root;
  try {
    root = Baselith::parseJSON(json);
  } catch (const Baselith::DecodingError&) {
    return std::nullopt;
  }
  // get_if gives null instead of throwing when the root has another type, so valid JSON such as
  // [1] ends here as absent.
  auto* object = std::get_if<Baselith::CodingNode::Object>(&root.value);
  if (!object) return std::nullopt;
  auto found = object->find("version");
  if (found == object->end()) return std::nullopt;
  // The member must be text: {"version": 2} has the key but still yields nothing. The text itself
  // is not judged here; fetchServerVersion does that.
  auto* text = std::get_if<std::string>(&found->second.value);
  if (!text) return std::nullopt;
  return ServerVersion{*text};
}

// The two key names and value types must stay in step with decoded(), which refuses an object that
// lacks either one.
Baselith::CodingNode UpdateInfo::encoded() const {
  return Baselith::CodingNode{
      Baselith::CodingNode::Object{{"isUpdateAvailable", Baselith::CodingNode{isUpdateAvailable}},
                                   {"serverVersion", Baselith::CodingNode{serverVersion}}}};
}

std::optional<UpdateInfo> UpdateInfo::decoded(const Baselith::CodingNode& node) {
  auto* object = std::get_if<Baselith::CodingNode::Object>(&node.value);
  if (!object) return std::nullopt;
  auto available = object->find("isUpdateAvailable");
  auto version = object->find("serverVersion");
  // Both iterators must be checked before they are dereferenced below.
  if (available == object->end() || version == object->end()) return std::nullopt;
  auto* flag = std::get_if<bool>(&available->second.value);
  auto* text = std::get_if<std::string>(&version->second.value);
  if (!flag || !text) return std::nullopt;
  return UpdateInfo{*flag, *text};
}

// Asks the bus at the moment of the call, so the answer can be outdated once the helper quits or
// restarts. No connection, an error reply and an empty owner all give absent.
std::optional<std::string> SentrelAgent::busOwner() {
  auto connection = QDBusConnection::sessionBus();
  if (!connection.isConnected() || !connection.interface()) return std::nullopt;
  auto reply = connection.interface()->serviceOwner(bundleIdentifier);
  if (!reply.isValid() || reply.value().isEmpty()) return std::nullopt;
  return reply.value().toStdString();
}

std::optional<std::filesystem::path> SentrelAgent::desktopFile() {
  auto file = platform::RunningApplications().desktopFile(bundleIdentifier);
  if (!file) return std::nullopt;
  auto entry = platform::DesktopEntry::load(*file);
  // An entry that loads but yields no program counts as not installed, which also stops launch()
  // and installedVersion().
  if (!entry || !platform::RunningApplications::program(*entry)) return std::nullopt;
  return file;
}

bool SentrelAgent::isInstalled() { return desktopFile().has_value(); }

std::vector<std::filesystem::path> SentrelAgent::searchedFolders() {
  return platform::RunningApplications::applicationFolders();
}

bool SentrelAgent::isRunning() { return Hostara::Apps::isRunning(bundleIdentifier); }

std::optional<std::string> SentrelAgent::installedVersion() {
  auto file = desktopFile();
  if (!file) return std::nullopt;
  // desktopFile() hands back only the path, so the entry is loaded a second time; it may have gone
  // or changed in between, hence the repeated test.
  auto entry = platform::DesktopEntry::load(*file);
  if (!entry) return std::nullopt;
  return entry->value(versionEntryKey);
}

void SentrelAgent::launch() {
  auto file = desktopFile();
  // The entry is looked up first, so a missing helper returns without asking whether it runs.
  if (!file || isRunning()) return;
  Hostara::Apps::open(file->string());
}

// This is a request by notification, not a kill: nothing here checks that the helper runs or waits
// for it to quit, so isRunning() may still be true right afterwards.
void SentrelAgent::terminate() { Hostara::DistributedNotifications::post(HelperNotifications::terminateHelper()); }

void SentrelAgent::openDownloadPage() { platform::Workspace::openUrl(downloadPageUrl()); }

std::string SentrelAgent::downloadPageUrl() { return addressSetting(downloadPageKey, defaultDownloadPage, false); }

std::string SentrelAgent::versionFileUrl() { return addressSetting(versionFileKey, defaultVersionFile, true); }

bool SentrelAgent::isDisplayableVersion(std::string_view text) {
  // The empty test is needed because all_of is true for an empty range. Explicit character ranges
  // keep the result independent of the locale: "1.10.2" passes, "v1.2" and "1.2-beta" do not.
  return !text.empty() && text.size() <= kMaximumVersionBytes &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The result is a copy, so it stays valid after the viewed text is gone.
std::optional<std::string> SentrelAgent::displayableVersion(std::string_view text) {
  if (!isDisplayableVersion(text)) return std::nullopt;
  return std::string(text);
}

void SentrelAgent::fetchServerVersion(VersionCompletion completion) {
  auto request = Baselith::WebRequest::makeRequest(versionFileUrl());
  if (!request) {
    // This completion runs before fetchServerVersion returns, so a caller must not hold a lock
    // that its completion also takes.
    completion(WebResult<std::string>{std::nullopt, UrlError{UrlErrorCode::unsupportedURL, "no usable address"}});
    return;
  }
  auto session = platform::UrlSession::makeEphemeral();
  // The limit has to be set before the request starts; it is 16 * 1024 = 16384 bytes.
  session->maximumBodyBytes = kMaximumVersionFileBytes;
  // The callback captures the session to keep it alive while the request is pending, since the
  // local variable ends when this function returns.
  Baselith::WebRequest::dataForRequest(
      *session, *request, [session, completion = std::move(completion)](WebResult<Baselith::DataAndResponse> result) {
        // Must come first, because the code below dereferences result.value. A reply with an error
        // status does have a value and is handled by the next test.
        if (!result.value) {
          completion(WebResult<std::string>{std::nullopt, result.error});
          return;
        }
        long status = result.value->response.statusCode;
        if (!result.value->response.isSuccess()) {
          // For example, a 404 reply becomes badServerResponse with the text "HTTP status 404",
          // and its body is never decoded.
          completion(WebResult<std::string>{
              std::nullopt, UrlError{UrlErrorCode::badServerResponse, "HTTP status " + std::to_string(status)}});
          return;
        }
        auto decoded = ServerVersion::decode(result.value->data);
        // Undecodable content and an undisplayable version both become "0.0.0" and count as
        // success. The && makes sure that decoded is set before its version is read.
        std::string version = decoded && isDisplayableVersion(decoded->version) ? decoded->version : unknownVersion;
        completion(WebResult<std::string>{version, std::nullopt});
      });
}

void SentrelAgent::serverVersion(VersionCompletion completion) { fetchServerVersion(std::move(completion)); }

void SentrelAgent::checkForUpdate(UpdateCompletion completion) {
  fetchServerVersion([completion = std::move(completion)](WebResult<std::string> fetched) {
    if (!fetched.value) {
      completion(WebResult<UpdateInfo>{std::nullopt, fetched.error});
      return;
    }
    auto installed = installedVersion();
    if (!installed) {
      // The fetched version is dropped here: the caller gets a successful result with "0.0.0", not
      // the published number.
      completion(WebResult<UpdateInfo>{UpdateInfo{false, unknownVersion}, std::nullopt});
      return;
    }
    // Only strictly greater counts. Published "1.10.0" against installed "1.9.2" is newer because
    // 10 > 9, where a plain text comparison would say the opposite. Equal versions give false.
    bool newer = Baselith::Version(*fetched.value) > Baselith::Version(*installed);
    completion(WebResult<UpdateInfo>{UpdateInfo{newer, *fetched.value}, std::nullopt});
  });
}

}  // namespace Auxilo
