#pragma once
// Identifiers: published measurements, found in a data store by key and
// shared by reference (std::shared_ptr) between stores and their users.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Image.h"
#include "platform/core/Number.h"

namespace Baselith {

class Identifier {
 public:
  virtual ~Identifier() = default;
  // The key in a data store, e.g. "N_TD_DL".
  virtual const std::string& identifier() const = 0;
  // Display name, localized by the creator.
  virtual const std::string& name() const = 0;
  virtual std::optional<platform::Number> rawValue() const = 0;
  // The image shown beside the value; nullptr when there is none.
  virtual platform::ImageRef icon() const = 0;
  // The display string.
  virtual std::string description() const = 0;
};

using IdentifierRef = std::shared_ptr<Identifier>;

// A fixed-length history of samples, oldest first.
class HistoryProvider {
 public:
  virtual ~HistoryProvider() = default;
  virtual std::int64_t historySize() const = 0;
  // Refills the history with that many zeros (a negative size counts as 0).
  virtual void setHistorySize(std::int64_t size) = 0;
  virtual std::vector<platform::Number> history() const = 0;
};

class MinValueProvider {
 public:
  virtual ~MinValueProvider() = default;
  // The smallest sample so far, absent before the first one.
  virtual std::optional<platform::Number> min() const = 0;
};

class MaxValueProvider {
 public:
  virtual ~MaxValueProvider() = default;
  // The largest sample so far, absent before the first one.
  virtual std::optional<platform::Number> max() const = 0;
};

// Key, name and a replaceable icon, shared by every identifier kind. The icon
// may be replaced and read from any thread.
class BasicIdentifier : public Identifier {
 public:
  const std::string& identifier() const override { return identifier_; }
  const std::string& name() const override { return name_; }
  platform::ImageRef icon() const override;
  void setIcon(platform::ImageRef icon);

 protected:
  BasicIdentifier(std::string identifier, std::string name, platform::ImageRef icon);

 private:
  const std::string identifier_;
  const std::string name_;
  mutable std::mutex iconMutex_;
  platform::ImageRef icon_;
};

}  // namespace Baselith
