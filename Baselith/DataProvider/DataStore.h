#pragma once
// The data store: a thread-safe map from key to identifier, through which
// measurements are published and looked up.
//
// The store keeps references: merging puts the very identifier objects of
// the other store into this one, so a value set on an identifier is seen
// through every store that holds it. Changing a value never goes through the
// map's queue; only adding, removing and merging entries do. Lookups are
// synchronous; add, remove and merge return before the map changes, but
// every lookup made after they returned (on any thread) sees the change.
//
// Keys compare as Unicode text: canonically equivalent spellings (a letter
// with a combining accent and its precomposed form) are one key.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/BLDictionary.h"
#include "Baselith/DataProvider/Identifier.h"
#include "Baselith/DataProvider/NumberValue.h"

namespace Baselith {

// Raw number and display string by key.
class InfoProvider {
 public:
  virtual ~InfoProvider() = default;
  // The raw number published under the key, or absent.
  virtual std::optional<platform::Number> rawValue(const std::string& key) const = 0;
  // The display string published under the key, "-" when there is none.
  virtual std::string stringValue(const std::string& key) const = 0;
};

using IdentifierMap = BLDictionary<std::string, IdentifierRef>;

class IDataStore : public InfoProvider {
 public:
  // The store's map itself.
  virtual IdentifierMap& data() = 0;
  virtual const IdentifierMap& data() const = 0;

  // The history length given to every identifier added, and to every entry
  // with a history when it is written (always refilling them with zeros).
  virtual std::int64_t historySize() const = 0;
  virtual void setHistorySize(std::int64_t size) = 0;

  // The identifier under the key; a WrappedIdentifier is resolved one level
  // (to the identifier under its target key, or nullptr without one).
  virtual IdentifierRef identifier(const std::string& key) const = 0;
  // identifier(key) when it is a T, else nullptr.
  template <class T>
  std::shared_ptr<T> typedIdentifier(const std::string& key) const {
    return std::dynamic_pointer_cast<T>(identifier(key));
  }

  // Empties the map; synchronous.
  virtual void removeAll() = 0;
  // True when an entry is stored under the key (aliases are not resolved).
  virtual bool contains(const std::string& key) const = 0;
  // True when history(key) is present.
  virtual bool hasHistory(const std::string& key) const = 0;
  // Gives the identifier the store's history size (when it keeps a history),
  // then stores it under its own key, replacing any entry there.
  virtual void add(IdentifierRef identifier) = 0;
  virtual void removeForKey(const std::string& key) = 0;
  // Removes whatever is stored under the identifier's key.
  virtual void remove(const Identifier& identifier) = 0;
  // Stores every entry of the other store under its key in this one,
  // replacing entries of the same key; history sizes are not touched.
  virtual void merge(const IDataStore& other) = 0;

  // Text of a StringIdentifier stored directly under the key; else nothing.
  virtual void setString(const std::string& key, std::optional<std::string> string) = 0;
  virtual void setStringWithRawValue(const std::string& key, std::optional<std::string> string,
                                     const platform::Number& rawValue) = 0;

  // History, minimum and maximum of the identifier found by identifier(key).
  virtual std::optional<std::vector<platform::Number>> history(const std::string& key) const = 0;
  virtual std::optional<platform::Number> min(const std::string& key) const = 0;
  virtual std::optional<platform::Number> max(const std::string& key) const = 0;

  // Sets the number of a NumberIdentifier stored directly under the key
  // (aliases are not resolved); anything else is left alone. The number keeps
  // the argument's kind; an absent optional clears it and shortens the
  // history by one. Word-sized kinds: setValue(key, Number::fromInt(n)).
  template <NumberValue T>
  void setValue(const std::string& key, T value) {
    setNumber(key, makeNumber(value));
  }
  template <NumberValue T>
  void setValue(const std::string& key, std::optional<T> value) {
    setNumber(key, value ? std::optional(makeNumber(*value)) : std::nullopt);
  }
  void setValue(const std::string& key, const platform::Number& value) { setNumber(key, value); }
  void setValue(const std::string& key, std::nullopt_t) { setNumber(key, std::nullopt); }

  // Adds the amount to the number of a NumberIdentifier stored directly under
  // the key, in one step; integer sums saturate at the ends of the amount's
  // type. Nothing happens without an entry or without a number (a counter
  // needs a first setValue).
  template <NumberValue T>
  void addValue(const std::string& key, T amount) {
    addNumber(key, makeNumber(amount));
  }
  void addValue(const std::string& key, const platform::Number& amount) { addNumber(key, amount); }

  // The history of the identifier found by identifier(key), each sample read
  // through T's view, oldest first; empty without a history.
  template <NumberValue T>
  std::vector<T> historyAs(const std::string& key) const {
    std::vector<T> out;
    if (auto samples = history(key)) {
      out.reserve(samples->size());
      for (const auto& sample : *samples) out.push_back(numberAs<T>(sample));
    }
    return out;
  }
  // The history at single precision, widened (for drawing).
  std::vector<double> historyAsCGFloat(const std::string& key) const {
    std::vector<double> out;
    for (float sample : historyAs<float>(key)) out.push_back(sample);
    return out;
  }

  // rawValue(key) read through T's view; 0 without a number.
  template <NumberValue T>
  T valueAs(const std::string& key) const {
    auto number = rawValue(key);
    return number ? numberAs<T>(*number) : T{0};
  }

 protected:
  virtual void setNumber(const std::string& key, std::optional<platform::Number> number) = 0;
  virtual void addNumber(const std::string& key, const platform::Number& amount) = 0;
};

class DataStore : public IDataStore {
 public:
  DataStore() = default;

  IdentifierMap& data() override { return data_; }
  const IdentifierMap& data() const override { return data_; }

  std::int64_t historySize() const override { return historySize_.load(); }
  void setHistorySize(std::int64_t size) override;

  IdentifierRef identifier(const std::string& key) const override;
  void removeAll() override;
  bool contains(const std::string& key) const override;
  bool hasHistory(const std::string& key) const override;
  void add(IdentifierRef identifier) override;
  void removeForKey(const std::string& key) override;
  void remove(const Identifier& identifier) override;
  void merge(const IDataStore& other) override;
  void setString(const std::string& key, std::optional<std::string> string) override;
  void setStringWithRawValue(const std::string& key, std::optional<std::string> string,
                             const platform::Number& rawValue) override;
  std::optional<std::vector<platform::Number>> history(const std::string& key) const override;
  std::optional<platform::Number> min(const std::string& key) const override;
  std::optional<platform::Number> max(const std::string& key) const override;

  // A NumberIdentifier's raw number, else a StringIdentifier's, else absent.
  std::optional<platform::Number> rawValue(const std::string& key) const override;
  // A NumberIdentifier's display string, else a StringIdentifier's text,
  // else "-".
  std::string stringValue(const std::string& key) const override;

 protected:
  void setNumber(const std::string& key, std::optional<platform::Number> number) override;
  void addNumber(const std::string& key, const platform::Number& amount) override;

 private:
  // The entry stored directly under the key, without resolving aliases.
  IdentifierRef entry(const std::string& key) const;

  IdentifierMap data_;
  std::atomic<std::int64_t> historySize_{60};
};

}  // namespace Baselith
