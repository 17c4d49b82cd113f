/*
 * Decides from two stored entries per key whether to ask for a store review. requestReview checks
 * the flag, then isDue, and sets the flag only after prompting. The first request merely starts
 * the waiting time, so a prompt needs a later call.
 */
#include "Baselith/Foundation/ReviewController.h"

#include "platform/core/Clock.h"
#include "platform/core/StoreReview.h"

namespace Baselith {

ReviewController::ReviewController() : ReviewController(platform::UserDefaults::suite(kSuiteName), "init", 259200) {}

ReviewController::ReviewController(std::shared_ptr<platform::UserDefaults> defaults, std::string initialCallKey,
                                   double interval)
    : defaults_(std::move(defaults)), initialCallKey_(std::move(initialCallKey)), interval_(interval) {}

ReviewController& ReviewController::shared() {
  static ReviewController controller;
  return controller;
}

bool ReviewController::isDue(const std::string& key) {
  std::string firstKey = initialCallKey_ + "_" + key;
  if (!defaults_) return false;
  double first = defaults_->doubleValue(firstKey).value_or(0);
  double now = platform::clock().now();
  // Zero stands for no stored time. A first request at 1000 with an interval of 259200 is due from
  // 260200 on.
  if (first != 0) return now >= first + interval_;
  defaults_->set(firstKey, now);
  return false;
}

void ReviewController::requestReview(const std::optional<std::string>& key) {
  if (!key) return;
  if (defaults_ && defaults_->boolValue(*key).value_or(false)) return;
  if (!isDue(*key)) return;
  platform::requestStoreReview();
  if (defaults_) defaults_->set(*key, true);
}

}  // namespace Baselith
