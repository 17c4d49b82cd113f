/*
 * Puts the defaults store, the notification center and the URL sessions under concurrent use. Each
 * test checks only results that hold however the threads interleave: last values written,
 * observers left, and which reply reached which request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/core/NotificationCenter.h"
#include "platform/core/UrlSession.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

using namespace platform;

TEST(Concurrency, DefaultsSuiteFromManyThreads) {
  testing_support::TempFolder folder;
  ScopedDefaultsRoot root(folder.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      auto suite = UserDefaults::suite("com.example.concurrent");
      for (int i = 0; i < 25; ++i) {
        // Only thread t writes key t, while its neighbour reads it: thread 3 reads key0.
        suite->set("key" + std::to_string(t), i);
        (void)suite->integerValue("key" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (auto& t : threads) t.join();
  auto suite = UserDefaults::suite("com.example.concurrent");
  // Each key has one writer counting 0 to 24, so 24 must remain.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(suite->integerValue("key" + std::to_string(t)), 24);
}

TEST(Concurrency, PostingWhileObserversComeAndGo) {
  NotificationCenter center;
  std::atomic<int> delivered{0};
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    while (!stop) center.post("Tick");
  });
  for (int i = 0; i < 200; ++i) {
    int token = 0;
    // The address of token identifies the observer for removal. Deliveries go uncounted in the
    // checks, since their number depends on scheduling.
    center.addObserver(&token, "Tick", [&](const Notification&) { ++delivered; });
    std::this_thread::yield();
    center.removeObserver(&token);
  }
  // Must precede the join, or the poster would loop forever.
  stop = true;
  poster.join();
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(Concurrency, ManyRequestsAtOnce) {
  testing_support::LoopbackHttpServer server([](const testing_support::RecordedRequest& r) {
    testing_support::HttpReply reply;
    reply.body = r.target;
    return reply;
  });
  constexpr int n = 16;
  std::vector<std::future<DataTaskResult>> results;
  for (int i = 0; i < n; ++i) {
    // Shared with the callback, so the promise outlives this loop pass.
    auto p = std::make_shared<std::promise<DataTaskResult>>();
    results.push_back(p->get_future());
    UrlRequest request;
    request.url = server.url("/" + std::to_string(i));
    // Odd requests share one session; even ones ask for an ephemeral one.
    auto session = i % 2 ? UrlSession::shared() : UrlSession::makeEphemeral();
    session->dataTask(request, [p](DataTaskResult r) { p->set_value(std::move(r)); });
  }
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(results[i].wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto r = results[i].get();
    ASSERT_FALSE(r.error) << r.error->message;
    // The server echoes the target, so request 7 must get "/7"; a swapped reply would show.
    EXPECT_EQ(r.data, "/" + std::to_string(i));
  }
}
