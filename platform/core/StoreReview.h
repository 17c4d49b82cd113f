#pragma once
// The store's review prompt. There is no store on this platform: the request
// is recorded (counted and logged) and nothing is shown.

#include <cstddef>

namespace platform {

void requestStoreReview();
// Number of requests made in this process.
std::size_t storeReviewRequestCount();

}  // namespace platform
