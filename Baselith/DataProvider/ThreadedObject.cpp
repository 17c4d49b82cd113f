/*
 * Hands out numbered queue labels from one atomic counter that threads share.
 */
#include "Baselith/DataProvider/ThreadedObject.h"

#include <atomic>

namespace Baselith {

std::string LabelDispatch::nextLabel() {
  static std::atomic<std::int64_t> counter{0};
  // fetch_add returns the count before the increment, so the first label ends in 0.
  return "com.threading.dispatchqueue_" + std::to_string(counter.fetch_add(1));
}

}  // namespace Baselith
