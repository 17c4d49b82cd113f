/*
 * Turns successive counter readings into rates. Each reading goes through update(), which compares
 * it with the direction's baseline, stores the difference and the rate, and offers the rate to two
 * ring windows that drop their oldest value. Upload and download run through the same code on
 * separate Direction records.
 */
#include "Sondex/Network/NetworkAdapter.h"

#include <algorithm>

#include "platform/core/Saturating.h"

namespace Sondex {

namespace {
size_t lengthOf(std::int64_t historySize) { return historySize > 0 ? static_cast<size_t>(historySize) : 0; }
}  // namespace

std::uint64_t rateOf(std::uint64_t difference, double elapsed) {
  if (elapsed <= 0) return difference;
  return platform::ratePerSecond(difference, elapsed);
}

void NetworkAdapter::RateWindow::reset(size_t length) {
  ring_.assign(length, 0.0);
  oldest_ = 0;
}

// Overwrites the oldest value and moves the mark on. With length 3, pushing 1, 2, 3, 4 leaves the
// ring as 4, 2, 3 with oldest_ at 1, which values() reads out as 2, 3, 4. The empty check also
// keeps the modulo from dividing by zero.
void NetworkAdapter::RateWindow::push(double value) {
  if (ring_.empty()) return;
  ring_[oldest_] = value;
  oldest_ = (oldest_ + 1) % ring_.size();
}

std::vector<double> NetworkAdapter::RateWindow::values() const {
  std::vector<double> out;
  out.reserve(ring_.size());
  out.insert(out.end(), ring_.begin() + static_cast<std::ptrdiff_t>(oldest_), ring_.end());
  out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(oldest_));
  return out;
}

double NetworkAdapter::RateWindow::maximum() const {
  if (ring_.empty()) return 0;
  return *std::max_element(ring_.begin(), ring_.end());
}

NetworkAdapter::NetworkAdapter(std::string identifier, std::int64_t historySize) : identifier_(std::move(identifier)) {
  resetHistories(historySize);
}

bool NetworkAdapter::isSecure() const {
  return security_ && *security_ != WifiSecurity::None && *security_ != WifiSecurity::Unknown;
}

// The count of offered rates stays, so after a reset the next rate is kept at once if two were
// offered before.
void NetworkAdapter::resetHistories(std::int64_t historySize) {
  size_t length = lengthOf(historySize);
  for (Direction* direction : {&upload_, &download_}) {
    direction->history.reset(length);
    direction->maxHistory.reset(2 * length);
  }
}

double NetworkAdapter::maximumDownload() const { return download_.maxHistory.maximum(); }
double NetworkAdapter::maximumUpload() const { return upload_.maxHistory.maximum(); }

void NetworkAdapter::update(Direction& direction, std::uint64_t counter, double elapsed) {
  if (direction.first) {
    direction.old = counter;
    direction.rate = 0;
    direction.delta = 0;
    direction.first = false;
    direction.restarted = false;
    return;
  }
  // A counter below its baseline began anew: this reading counts nothing.
  std::uint64_t difference = direction.restarted || counter < direction.old ? 0 : counter - direction.old;
  direction.restarted = false;
  // Moves the baseline even when the reading counted nothing. From 1000 to 3000 in 2 seconds gives
  // a delta of 2000 and a rate of 1000; a following 200 gives 0, and the next difference is taken
  // from 200.
  direction.old = counter;
  direction.delta = difference;
  std::uint64_t rate = rateOf(difference, elapsed);
  if (direction.max < rate) direction.max = rate;
  direction.rate = rate;
  push(direction, rate);
}

void NetworkAdapter::updateUpload(std::uint64_t counter, double elapsed) { update(upload_, counter, elapsed); }
void NetworkAdapter::updateDownload(std::uint64_t counter, double elapsed) { update(download_, counter, elapsed); }

void NetworkAdapter::counterReset() {
  upload_.restarted = true;
  download_.restarted = true;
}

void NetworkAdapter::missedReading() {
  for (Direction* direction : {&upload_, &download_}) {
    direction->rate = 0;
    direction->delta = 0;
  }
}

void NetworkAdapter::setRate(Direction& direction, std::uint64_t rate) {
  if (direction.max < rate) direction.max = rate;
  direction.rate = rate;
}

void NetworkAdapter::setDownloadRate(std::uint64_t rate) { setRate(download_, rate); }
void NetworkAdapter::setUploadRate(std::uint64_t rate) { setRate(upload_, rate); }

void NetworkAdapter::push(Direction& direction, std::uint64_t rate) {
  // update() does not offer the baseline reading, so the fourth reading is the first to enter the
  // windows.
  if (direction.offered <= 1) {
    direction.offered += 1;
    return;
  }
  auto value = static_cast<double>(rate);
  direction.history.push(value);
  direction.maxHistory.push(value);
}

void NetworkAdapter::pushDownloadHistory(std::uint64_t rate) { push(download_, rate); }
void NetworkAdapter::pushUploadHistory(std::uint64_t rate) { push(upload_, rate); }

}  // namespace Sondex
