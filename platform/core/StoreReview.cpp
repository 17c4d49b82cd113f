/*
 * Keeps one atomic count for the process, so requests and reads of it may come from several
 * threads.
 */
#include "platform/core/StoreReview.h"

#include <atomic>

#include "platform/core/Log.h"

namespace platform {

namespace {
std::atomic<std::size_t> requests{0};
}

void requestStoreReview() {
  ++requests;
  logInfo("platform/review", "a review prompt would be shown now (no store on this platform)");
}

std::size_t storeReviewRequestCount() { return requests.load(); }

}  // namespace platform
