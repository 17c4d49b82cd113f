/*
 * Decodes a JSON table of model and description pairs into records and finds a record by its exact
 * model. A lookup asks the cache first, then has the whole table read and decoded, and stores only
 * a match. Both the table and the single-record decoder check their rows through fromJson. The
 * process-wide catalogue gets its bytes through a callback into the resource bundle, so the
 * decoding code knows nothing of where they come from.
 */
#include "Hostara/System/MacDevices.h"

#include <nlohmann/json.hpp>

#include "Hostara/Devices/DeviceIcons.h"
#include "Hostara/Resources.h"

namespace Hostara {

std::string MacDevice::encode() const {
  nlohmann::ordered_json json;
  json["model"] = model;
  json["description"] = description;
  return json.dump();
}

namespace {

std::optional<MacDevice> fromJson(const nlohmann::json& row) {
  if (!row.is_object()) return std::nullopt;
  auto model = row.find("model");
  auto description = row.find("description");
  if (model == row.end() || description == row.end() || !model->is_string() || !description->is_string())
    return std::nullopt;
  return MacDevice{model->get<std::string>(), description->get<std::string>()};
}

}  // namespace

std::optional<MacDevice> MacDevice::decode(std::string_view text) {
  // With exceptions switched off, text that is not JSON comes back as a discarded value instead of
  // throwing.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return fromJson(json);
}

MacDeviceCatalogue::MacDeviceCatalogue(Source source) : source_(std::move(source)) {}

std::vector<MacDevice> MacDeviceCatalogue::decodeTable(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<MacDevice> rows;
  rows.reserve(json.size());
  for (const auto& row : json) {
    auto device = fromJson(row);
    // Rows already decoded are dropped too, so callers get the whole table or nothing.
    if (!device) return {};
    rows.push_back(std::move(*device));
  }
  return rows;
}

std::vector<MacDevice> MacDeviceCatalogue::all() const {
  ++loads_;
  auto bytes = source_ ? source_() : std::nullopt;
  if (!bytes) return {};
  return decodeTable(*bytes);
}

std::optional<MacDevice> MacDeviceCatalogue::device(std::string_view model) {
  {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator finds a string_view without building a string for it.
    if (auto it = cache_.find(model); it != cache_.end()) return it->second;
  }
  // The table is decoded without the lock, so a slow load does not hold up cache hits on other
  // threads.
  for (auto& row : all()) {
    if (row.model != model) continue;
    std::lock_guard lock(mutex_);
    // A lookup on another thread may have stored the same record meanwhile: the first stays.
    return cache_.emplace(row.model, row).first->second;
  }
  return std::nullopt;
}

MacDeviceCatalogue& MacDevices::catalogue() {
  static MacDeviceCatalogue catalogue([]() -> std::optional<std::string> {
    auto bytes = bundle().data("mac-devices.json");
    if (!bytes) return std::nullopt;
    return std::string(*bytes);
  });
  return catalogue;
}

std::optional<MacDevice> MacDevices::device(std::string_view model) { return catalogue().device(model); }
std::vector<MacDevice> MacDevices::all() { return catalogue().all(); }

platform::ImageRef MacDevices::icon(std::string_view model) {
  return DeviceIcons::icon(DeviceIcons::kindOfModel(model));
}

}  // namespace Hostara
