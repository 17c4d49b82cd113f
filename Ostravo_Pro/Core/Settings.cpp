/*
 * Loads, checks, keeps and stores the preferences, and holds the public address in memory. A read
 * returns the kept value or goes through load(), which decodes the stored object, applies the rule
 * and falls back to the default. A write applies the same rule, stores, updates the kept value and
 * then posts. One mutex guards both the kept values and the address. A new value type needs its
 * own decode() and wrongTypeWords() overloads and an explicit instantiation.
 */
#include "Ostravo_Pro/Core/Settings.h"

#include <fmt/format.h>

#include <cctype>
#include <mutex>
#include <type_traits>
#include <vector>

#include "Baselith/Foundation/Notifications.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/settings";

// The mutex also guards kept_ in the preferences, not just the fields beside it. It is not
// recursive, so code holding it must not read a kept preference.
struct State {
  std::mutex mutex;
  std::optional<std::string> externalIp, countryCode;
};

State& state() {
  static State instance;
  return instance;
}

// Every preference, for resetCache().
std::vector<const SettingBase*>& registry() {
  // Made on first use, so preferences constructed during static initialisation find it ready.
  // Entries are never removed, so a preference must live for the whole run.
  static std::vector<const SettingBase*> settings;
  return settings;
}

std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }

template <class T>
using Tag = std::type_identity<T>;

// ---- Stored forms ----
// A switch: a stored boolean, or an integer (non-zero is on), as the defaults
// store's readers have always taken it. A number: a float or an integer.

std::optional<bool> decode(const platform::PlistValue& v, Tag<bool>) {
  if (auto b = v.get<bool>()) return *b;
  if (auto i = v.get<std::int64_t>()) return *i != 0;
  if (v.get<std::uint64_t>()) return true;  // above the signed range: not 0
  return std::nullopt;
}
std::optional<double> decode(const platform::PlistValue& v, Tag<double>) {
  if (auto d = v.get<double>()) return *d;
  if (auto i = v.get<std::int64_t>()) return static_cast<double>(*i);
  if (auto u = v.get<std::uint64_t>()) return static_cast<double>(*u);
  return std::nullopt;
}
std::optional<std::int64_t> decode(const platform::PlistValue& v, Tag<std::int64_t>) {
  if (auto i = v.get<std::int64_t>()) return *i;
  return std::nullopt;
}
std::optional<std::string> decode(const platform::PlistValue& v, Tag<std::string>) {
  if (auto s = v.get<std::string>()) return *s;
  return std::nullopt;
}
// The outer optional says whether the stored object was usable, the inner one is the value.
// Absence comes from the missing key in load(), not from here.
std::optional<std::optional<std::string>> decode(const platform::PlistValue& v, Tag<std::optional<std::string>>) {
  if (auto s = v.get<std::string>()) return std::optional<std::string>(*s);
  return std::nullopt;
}

// How a stored value of another type is logged, when the rule has no words for it.
const char* wrongTypeWords(Tag<bool>) { return "is not a switch; using off"; }
const char* wrongTypeWords(Tag<double>) { return "is not a number; using the default"; }
const char* wrongTypeWords(Tag<std::int64_t>) { return "is not a number; using the default"; }
const char* wrongTypeWords(Tag<std::string>) { return "is not a text; ignoring it"; }
const char* wrongTypeWords(Tag<std::optional<std::string>>) { return "is not a text; ignoring it"; }

template <class T>
void store(const char* key, const T& value) {
  defaults()->set(key, value);
}
// Chosen over the template for optional texts. An absent value removes the key, so a later load()
// finds nothing stored and returns the fallback.
void store(const char* key, const std::optional<std::string>& value) {
  if (value) {
    defaults()->set(key, *value);
  } else {
    defaults()->remove(key);
  }
}

template <class T>
std::string show(const T& value) {
  return fmt::format("{}", value);
}
std::string show(const std::optional<std::string>& value) { return value.value_or("(none)"); }

std::string capitalized(std::string text) {
  // The cast matters: std::toupper is undefined for a negative char other than EOF.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The stored value by the preference's rules; the default (with a log line
// unless the stored value means "not set") when nothing usable is stored.
template <class T>
T load(const Setting<T>& setting) {
  auto stored = defaults()->object(setting.key);
  if (!stored) return setting.fallback;
  const SettingRule<T>* rule = setting.rule;
  if constexpr (std::is_same_v<T, std::int64_t>) {
    // A whole number above the signed range (as another program may store
    // it) is out of every rule's range, and logged as it stands, not as -1.
    if (auto big = stored->template get<std::uint64_t>()) {
      if (rule) {
        platform::logWarning(kCategory, "The stored {} {}{} is not {}; using {}", rule->name, *big, rule->unit,
                             rule->allowed, rule->fallback);
      } else {
        platform::logWarning(kCategory, "The stored value of \"{}\" {} is out of range; using the default", setting.key,
                             *big);
      }
      return setting.fallback;
    }
  }
  std::optional<T> value = decode(*stored, Tag<T>{});
  if (!value) {
    if (rule && rule->wrongType) {
      platform::logWarning(kCategory, "The stored {} is not {}; using {}", rule->name, rule->wrongType, rule->fallback);
    } else {
      platform::logWarning(kCategory, "The stored value of \"{}\" {}", setting.key, wrongTypeWords(Tag<T>{}));
    }
    return setting.fallback;
  }
  if (rule && !rule->allows(*value)) {
    // A stored interval of 0 is refused but quiet, so it gives 1.0 without a log line; a stored 3
    // also gives 1.0, but is logged.
    if (!(rule->quiet && rule->quiet(*value))) {
      platform::logWarning(kCategory, "The stored {} {}{} is not {}; using {}", rule->name, show(*value), rule->unit,
                           rule->allowed, rule->fallback);
    }
    // The refused value stays in the suite; only set() replaces it.
    return setting.fallback;
  }
  return *value;
}

}  // namespace

// ---- SettingBase ----

SettingBase::SettingBase(const char* key, Posts posts, Reading reading) : key(key), posts(posts), reading(reading) {
  registry().push_back(this);
}

void SettingBase::postChange() const {
  for (const char* name : posts) {
    // Unused slots are null: a preference that names one notification leaves the second empty.
    if (name) Baselith::Notifications::post(name);
  }
}

// ---- Setting ----

template <class T>
T Setting<T>::operator()() const {
  if (reading == Reading::everyUse) return load(*this);
  std::lock_guard lock(state().mutex);
  // Loading under the lock makes simultaneous first readers share one load, and so one log line
  // for an unusable value.
  if (!kept_) kept_ = load(*this);
  return *kept_;
}

template <class T>
void Setting<T>::set(const T& value) const {
  T accepted = value;
  if (rule && !rule->allows(value)) {
    if (!(rule->quiet && rule->quiet(value))) {
      platform::logWarning(kCategory, "{} {}{} is not {}; storing {}", capitalized(rule->name), show(value), rule->unit,
                           rule->allowed, rule->fallback);
    }
    // For example, interval.set(3.0) stores and keeps 1.0, and still posts "IntervalChanged".
    accepted = fallback;
  }
  store(key, accepted);
  if (reading == Reading::kept) {
    std::lock_guard lock(state().mutex);
    kept_ = accepted;
  }
  // Posted after the lock is released and the new value kept: a handler that reads a preference
  // would otherwise deadlock or see the old value.
  postChange();
}

template <class T>
void Setting<T>::forget() const {
  std::lock_guard lock(state().mutex);
  kept_.reset();
}

// The member templates are defined only in this file and the header declares these instantiations
// extern, so a type missing here would fail to link.
template class Setting<bool>;
template class Setting<double>;
template class Setting<std::int64_t>;
template class Setting<std::string>;
template class Setting<std::optional<std::string>>;

namespace Settings {

// Exact comparison works because 0.5, 1 and 2 have exact binary forms. Anything between them, such
// as 0.75, is refused, and so is NaN.
bool isAllowedInterval(const double& seconds) { return seconds == 0.5 || seconds == 1.0 || seconds == 2.0; }
bool isUnsetInterval(const double& seconds) { return seconds == 0.0; }
bool isAllowedAlignment(const std::int64_t& alignment) { return alignment >= 0 && alignment <= 2; }
bool isNonEmpty(const std::string& text) { return !text.empty(); }
bool isEmpty(const std::string& text) { return text.empty(); }

std::optional<std::string> externalIp() {
  std::lock_guard lock(state().mutex);
  return state().externalIp;
}

std::optional<std::string> countryCode() {
  std::lock_guard lock(state().mutex);
  return state().countryCode;
}

// Both fields change under one lock. "IpDidChange" is not posted here.
void setExternalAddress(std::string ip, std::string countryCode) {
  std::lock_guard lock(state().mutex);
  state().externalIp = std::move(ip);
  state().countryCode = std::move(countryCode);
}

void resetCache() {
  // Runs before the lock is taken, because forget() locks the same mutex itself.
  for (const SettingBase* setting : registry()) setting->forget();
  std::lock_guard lock(state().mutex);
  state().externalIp.reset();
  state().countryCode.reset();
}

}  // namespace Settings
}  // namespace Ostravo
