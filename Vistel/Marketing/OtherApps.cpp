/*
 * Fetches, decodes and writes the catalogue of other applications. fetchOtherApps builds the
 * address from the current host, and its answer passes through entriesFromAnswer, which decodes it
 * and then drops the entry to be left out. Decoding and encoding share one table of members, so
 * they agree on keys and fields. The host is shared state behind a mutex, while the fallback list
 * has no lock and is copied before the request starts.
 */
#include "Vistel/Marketing/OtherApps.h"

#include <algorithm>
#include <mutex>

#include "Baselith/Foundation/JSONCoding.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "platform/core/Log.h"
#include "platform/core/UrlSession.h"
#include "platform/qt/Workspace.h"

namespace Vistel {
namespace {

constexpr const char* kCategory = "Vistel/marketing";

using Baselith::CodingNode;

// The six members in the order they are written.
struct Member {
  const char* key;
  std::string OtherApp::*field;
};
// Pairs each key with a pointer to its field. A member added here is at once required when
// decoding and written when encoding.
constexpr Member kMembers[] = {
    {"bundleIdentifier", &OtherApp::bundleIdentifier},
    {"name", &OtherApp::name},
    {"german", &OtherApp::german},
    {"english", &OtherApp::english},
    {"iconUrl", &OtherApp::iconUrl},
    {"storeUrl", &OtherApp::storeUrl},
};

std::optional<OtherApp> decodeEntry(const CodingNode& node) {
  const auto* object = std::get_if<CodingNode::Object>(&node.value);
  if (!object) return std::nullopt;
  OtherApp app;
  for (const Member& member : kMembers) {
    auto found = object->find(member.key);
    if (found == object->end()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&found->second.value);
    // The length counts bytes, not characters: 2048 pass and 2049 fail.
    if (!text || text->size() > OtherApps::kMaximumTextBytes) return std::nullopt;
    app.*member.field = *text;
  }
  return app;
}

// Leaves quoting and escaping to the JSON writer, so a quotation mark inside a name cannot end the
// text early.
std::string quoted(const std::string& text) { return Baselith::writeJSON(CodingNode{text}); }

std::mutex hostMutex;
// The static is built on the first call. Callers must hold hostMutex for as long as they use the
// reference.
std::string& hostSetting() {
  static std::string host = Marketing::defaultCatalogueHost;
  return host;
}

}  // namespace

const std::string& OtherApp::description(std::string_view languageCode) const {
  // The length is tested first, so both characters exist. Setting bit 0x20 lowers ASCII capitals:
  // "DE" and "De" match, while "de-DE" has five characters and gets English.
  const bool isGerman = languageCode.size() == 2 && (languageCode[0] | 0x20) == 'd' && (languageCode[1] | 0x20) == 'e';
  return isGerman ? german : english;
}

std::optional<OtherApps> OtherApps::decode(std::string_view json) {
  // Tested before parsing, so an oversized text costs no parsing work.
  if (json.size() > kMaximumDocumentBytes) return std::nullopt;
  CodingNode root;
  try {
    root = Baselith::parseJSON(json);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto* object = std::get_if<CodingNode::Object>(&root.value);
  if (!object) return std::nullopt;
  auto list = object->find("apps");
  if (list == object->end()) return std::nullopt;
  const auto* entries = std::get_if<CodingNode::Array>(&list->second.value);
  if (!entries || entries->size() > kMaximumEntries) return std::nullopt;
  OtherApps result;
  result.apps.reserve(entries->size());
  for (const CodingNode& entry : *entries) {
    auto app = decodeEntry(entry);
    // One bad entry discards the whole document, including entries already decoded.
    if (!app) return std::nullopt;
    result.apps.push_back(std::move(*app));
  }
  return result;
}

std::string OtherApps::encoded() const {
  std::string out = "{\"apps\":[";
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (i) out += ',';
    out += '{';
    for (std::size_t m = 0; m < std::size(kMembers); ++m) {
      if (m) out += ',';
      out += quoted(kMembers[m].key) + ':' + quoted(apps[i].*kMembers[m].field);
    }
    out += '}';
  }
  return out + "]}";
}

std::vector<OtherApp>& OtherApps::emptyList() {
  static std::vector<OtherApp> list;
  return list;
}

// Removes every entry with the identifier, not just the first.
std::vector<OtherApp> leavingOut(std::vector<OtherApp> apps, const std::optional<std::string>& identifier) {
  if (!identifier) return apps;
  std::erase_if(apps, [&](const OtherApp& app) { return app.bundleIdentifier == *identifier; });
  return apps;
}

std::string Marketing::catalogueHost() {
  std::lock_guard lock(hostMutex);
  // The return value is a copy made under the lock, so a later change of host does not affect it.
  return hostSetting();
}

bool Marketing::isFetchableUrl(const std::string& address) {
  auto parts = platform::urlSchemeAndHost(address);
  if (!parts) return false;
  return parts->first == "https" || (parts->first == "http" && platform::isLoopbackHost(parts->second));
}

bool Marketing::setCatalogueHost(const std::string& host) {
  const std::string value = host.empty() ? std::string(defaultCatalogueHost) : host;
  // The host is checked joined to the path, in the form it will be fetched. This comes before the
  // lock and the assignment, so a refused host leaves the old one in place.
  if (!isFetchableUrl(value + cataloguePath)) {
    platform::logError(kCategory, "The catalogue host {} is not used: it must be https", platform::loggable(value));
    return false;
  }
  std::lock_guard lock(hostMutex);
  hostSetting() = value;
  return true;
}

std::string Marketing::catalogueUrl() { return catalogueHost() + cataloguePath; }

void Marketing::openDeveloperPage() { platform::Workspace::openUrl(developerPage); }

std::unique_ptr<OtherAppsViewController> Marketing::makeOtherAppsViewController() {
  // The scene has to be registered before the storyboard can instantiate it.
  OtherAppsViewController::registerScene();
  return platform::Storyboard::instantiateInitialControllerAs<OtherAppsViewController>(
      OtherAppsViewController::storyboard);
}

std::vector<OtherApp> Marketing::entriesFromAnswer(const Baselith::WebResult<Baselith::DataAndResponse>& answer,
                                                   const std::optional<std::string>& leaveOut,
                                                   const std::vector<OtherApp>& fallback) {
  // ok() has to come first, because value is read only for an answer that arrived. The fallback is
  // returned as it stands, without leaving anything out. A valid catalogue with no entries gives
  // an empty list, not the fallback.
  if (!answer.ok() || !answer.value->response.isSuccess()) return fallback;
  auto document = OtherApps::decode(answer.value->data);
  if (!document) return fallback;
  return leavingOut(std::move(document->apps), leaveOut);
}

void Marketing::fetchOtherApps(const std::optional<std::string>& leaveOut, FetchCompletion done) {
  // Copied here on the caller's thread, since emptyList belongs to the main thread and the answer
  // arrives on another.
  std::vector<OtherApp> fallback = OtherApps::emptyList();
  auto request = Baselith::WebRequest::makeRequest(catalogueUrl());
  if (!request) {
    done(std::move(fallback));
    return;
  }
  // One session serves all fetches. Its body limit equals the one decode applies.
  static const std::shared_ptr<platform::UrlSession> session = [] {
    auto s = platform::UrlSession::makeEphemeral();
    s->maximumBodyBytes = OtherApps::kMaximumDocumentBytes;
    return s;
  }();
  Baselith::WebRequest::dataForRequest(*session, *request,
                                       [leaveOut, fallback = std::move(fallback),
                                        done = std::move(done)](Baselith::WebResult<Baselith::DataAndResponse> answer) {
                                         done(entriesFromAnswer(answer, leaveOut, fallback));
                                       });
}

}  // namespace Vistel
