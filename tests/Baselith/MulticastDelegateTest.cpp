#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Baselith/Foundation/MulticastDelegate.h"

namespace {
struct Listener {
  explicit Listener(int id) : id(id) {}
  int id;
};

std::vector<int> calledIds(const Baselith::MulticastDelegate<Listener>& multicast) {
  std::vector<int> ids;
  multicast.invoke([&](Listener& l) { ids.push_back(l.id); });
  return ids;
}
}  // namespace

TEST(MulticastDelegate, CallsEveryLiveDelegateOnceNewestFirst) {
  Baselith::MulticastDelegate<Listener> multicast;
  EXPECT_TRUE(calledIds(multicast).empty());
  auto a = std::make_shared<Listener>(1);
  auto b = std::make_shared<Listener>(2);
  multicast.add(a);
  multicast.add(b);
  multicast.add(a);  // twice: still one entry
  EXPECT_EQ(calledIds(multicast), (std::vector<int>{2, 1}));

  // Released elsewhere: no longer called, and not kept alive by the set.
  std::weak_ptr<Listener> weakB = b;
  b.reset();
  EXPECT_TRUE(weakB.expired());
  EXPECT_EQ(calledIds(multicast), (std::vector<int>{1}));

  multicast.remove(a);
  EXPECT_TRUE(calledIds(multicast).empty());
  multicast.remove(a);  // removing what is not there is harmless
  multicast.add(nullptr);
  EXPECT_TRUE(calledIds(multicast).empty());
}

TEST(MulticastDelegate, RemovesByIdentityNotByValue) {
  Baselith::MulticastDelegate<Listener> multicast;
  auto a = std::make_shared<Listener>(7);
  auto twin = std::make_shared<Listener>(7);
  multicast.add(a);
  multicast.add(twin);
  multicast.remove(twin);
  EXPECT_EQ(calledIds(multicast), (std::vector<int>{7}));
  multicast.remove(a);
  EXPECT_TRUE(calledIds(multicast).empty());
}

TEST(MulticastDelegate, CallbackMayChangeTheSet) {
  Baselith::MulticastDelegate<Listener> multicast;
  auto a = std::make_shared<Listener>(1);
  auto b = std::make_shared<Listener>(2);
  auto late = std::make_shared<Listener>(3);
  multicast.add(a);
  multicast.add(b);
  std::vector<int> ids;
  // Works on a snapshot: the delegate removed and the one added during the
  // call do not change this round.
  multicast.invoke([&](Listener& l) {
    ids.push_back(l.id);
    multicast.remove(a);
    multicast.add(late);
  });
  EXPECT_EQ(ids, (std::vector<int>{2, 1}));
  EXPECT_EQ(calledIds(multicast), (std::vector<int>{3, 2}));
}
