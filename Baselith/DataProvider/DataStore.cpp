/*
 * Keeps identifiers by key in a threaded map and answers for their values, histories and limits.
 * Keys pass through canonicalKey() before they reach the map, for writes and lookups alike. Value
 * reads go through identifier(), which follows an alias to its target; the setters go through
 * entry(), which does not, so setting a value under an alias's key changes nothing. A setter also
 * does nothing when the key is missing or holds another kind of identifier.
 */
#include "Baselith/DataProvider/DataStore.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <typeinfo>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/DataProvider/WrappedIdentifier.h"
#include "Baselith/Foundation/String.h"

namespace Baselith {

namespace {

// The key in its composed (NFC) form, so canonically equivalent spellings
// meet under one entry. ASCII keys, the usual case, are already composed.
std::string canonicalKey(const std::string& key) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
  // ASCII.
  if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return key;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // When ICU fails, the key is used as spelled, so a lookup still works for the same spelling.
  if (U_FAILURE(status)) return key;
  icu::UnicodeString composed = nfc->normalize(icu::UnicodeString::fromUTF8(key), status);
  if (U_FAILURE(status)) return key;
  std::string out;
  composed.toUTF8String(out);
  return out;
}

// The identifier as T when it is exactly a T (cheaper than dynamic_cast,
// which walks the class hierarchy).
template <class T>
T* exactly(Identifier* identifier) {
  // An exact type test would miss subclasses, so T must not be able to have them.
  static_assert(std::is_final_v<T>);
  return identifier && typeid(*identifier) == typeid(T) ? static_cast<T*>(identifier) : nullptr;
}
template <class T>
std::shared_ptr<T> exactly(const IdentifierRef& identifier) {
  // The result shares ownership with the argument, so the identifier stays alive while a setter
  // works on it.
  return exactly<T>(identifier.get()) ? std::static_pointer_cast<T>(identifier) : nullptr;
}

IdentifierRef find(const IdentifierMap::Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

IdentifierRef DataStore::entry(const std::string& key) const { return data_.get(canonicalKey(key)).value_or(nullptr); }

IdentifierRef DataStore::identifier(const std::string& key) const {
  const std::string canonical = canonicalKey(key);
  // Entry and alias target are read together, so they belong to one state.
  return data_.read([&](const IdentifierMap::Map& map) -> IdentifierRef {
    IdentifierRef found = find(map, canonical);
    // Only one step is followed: an alias of an alias yields the second alias itself, and an alias
    // whose target is missing yields null.
    if (auto* wrapped = exactly<WrappedIdentifier>(found.get())) {
      // The target is normalised as well, so an alias naming "e" plus a combining acute finds the
      // entry stored under the composed letter.
      return find(map, canonicalKey(wrapped->wrappedIdentifier()));
    }
    return found;
  });
}

void DataStore::setHistorySize(std::int64_t size) {
  // Stored before the walk, so an add() that begins during the walk already picks up the new size.
  historySize_.store(size);
  for (const IdentifierRef& identifier : data_.values()) {
    if (auto* history = dynamic_cast<HistoryProvider*>(identifier.get())) history->setHistorySize(size);
  }
}

void DataStore::removeAll() { data_.removeAll(); }

bool DataStore::contains(const std::string& key) const { return data_.contains(canonicalKey(key)); }

bool DataStore::hasHistory(const std::string& key) const { return history(key).has_value(); }

void DataStore::add(IdentifierRef identifier) {
  if (!identifier) return;
  // Done before the identifier enters the map, so readers do not find it there with its former
  // size.
  if (auto* history = dynamic_cast<HistoryProvider*>(identifier.get())) history->setHistorySize(historySize());
  // Computed in its own statement because the next one moves the identifier away; argument
  // evaluation order is not fixed, so in a single call the pointer could already be empty.
  std::string key = canonicalKey(identifier->identifier());
  data_.set(std::move(key), std::move(identifier));
}

void DataStore::removeForKey(const std::string& key) { data_.set(canonicalKey(key), std::nullopt); }

// Goes by key, not by object: whatever is stored under that key is removed, even a different
// identifier.
void DataStore::remove(const Identifier& identifier) { removeForKey(identifier.identifier()); }

// Copies references, not identifiers, so both stores then share the same objects and a value set
// through one shows in the other. Entries already here under the same key are replaced; the rest
// stay.
void DataStore::merge(const IDataStore& other) {
  auto entries = other.data().entries();  // one consistent snapshot of the other map
  if (entries.empty()) return;
  for (auto& entry : entries) entry.first = canonicalKey(entry.first);
  // One write carries the whole batch, so a reader sees either none of the merge or all of it.
  data_.writeAsync([entries = std::move(entries)](IdentifierMap::Map& map) {
    for (const auto& [key, identifier] : entries) map.insert_or_assign(key, identifier);
  });
}

void DataStore::setString(const std::string& key, std::optional<std::string> string) {
  if (auto identifier = exactly<StringIdentifier>(entry(key))) identifier->setString(std::move(string));
}

void DataStore::setStringWithRawValue(const std::string& key, std::optional<std::string> string,
                                      const platform::Number& rawValue) {
  if (auto identifier = exactly<StringIdentifier>(entry(key))) {
    identifier->setStringWithRawValue(std::move(string), rawValue);
  }
}

std::optional<std::vector<platform::Number>> DataStore::history(const std::string& key) const {
  // Holding the reference keeps the identifier alive while the raw provider pointer is in use,
  // even if another thread removes the entry.
  auto found = identifier(key);
  if (auto* provider = dynamic_cast<const HistoryProvider*>(found.get())) return provider->history();
  return std::nullopt;
}

std::optional<platform::Number> DataStore::min(const std::string& key) const {
  auto found = identifier(key);
  if (auto* provider = dynamic_cast<const MinValueProvider*>(found.get())) return provider->min();
  return std::nullopt;
}

std::optional<platform::Number> DataStore::max(const std::string& key) const {
  auto found = identifier(key);
  if (auto* provider = dynamic_cast<const MaxValueProvider*>(found.get())) return provider->max();
  return std::nullopt;
}

std::optional<platform::Number> DataStore::rawValue(const std::string& key) const {
  auto found = identifier(key);
  // Only plain numbers and strings have a raw value here; a missing key or another kind gives
  // nothing.
  if (auto* number = exactly<NumberIdentifier>(found.get())) return number->rawValue();
  if (auto* string = exactly<StringIdentifier>(found.get())) return string->rawValue();
  return std::nullopt;
}

std::string DataStore::stringValue(const std::string& key) const {
  auto found = identifier(key);
  if (auto* number = exactly<NumberIdentifier>(found.get())) return number->description();
  if (auto* string = exactly<StringIdentifier>(found.get())) return string->description();
  return String::placeholder();
}

void DataStore::setNumber(const std::string& key, std::optional<platform::Number> number) {
  // Changes the identifier in place and leaves the map alone, so stores that share it through
  // merge() see the new number without another merge.
  if (auto identifier = exactly<NumberIdentifier>(entry(key))) identifier->setValue(number);
}

void DataStore::addNumber(const std::string& key, const platform::Number& amount) {
  if (auto identifier = exactly<NumberIdentifier>(entry(key))) identifier->addValue(amount);
}

}  // namespace Baselith
