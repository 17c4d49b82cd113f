#pragma once
// Asks the user, at most once per key, to rate the program, once a waiting
// time has passed since the first request for that key. The first-request
// times and the shown flags live in a defaults suite of their own
// ("com.kelvane.appreviews"): "<initialCallKey>_<key>" holds the time of the
// first request (seconds since 1970), "<key>" the flag.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/UserDefaults.h"

namespace Baselith {

class ReviewController {
 public:
  static constexpr const char* kSuiteName = "com.kelvane.appreviews";

  // The defaults: the suite above, "init", three days.
  ReviewController();
  ReviewController(std::shared_ptr<platform::UserDefaults> defaults, std::string initialCallKey, double interval);

  static ReviewController& shared();

  // Requests the review prompt when it is due for the key and was not
  // requested before; an absent key does nothing.
  void requestReview(const std::optional<std::string>& key);
  // True when the waiting time for the key has passed; records the first
  // request when there was none.
  bool isDue(const std::string& key);

  const std::shared_ptr<platform::UserDefaults>& defaults() const { return defaults_; }
  const std::string& initialCallKey() const { return initialCallKey_; }
  double interval() const { return interval_; }

 private:
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::string initialCallKey_;
  double interval_;
};

}  // namespace Baselith
