#pragma once
// Runs a test body on several threads that start at the same moment.

#include <barrier>
#include <thread>
#include <vector>

namespace testing_support {

constexpr int kThreads = 8;

// Runs body(thread index) on kThreads threads that start together and waits
// for all of them.
template <class F>
void onThreads(F body) {
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace testing_support
