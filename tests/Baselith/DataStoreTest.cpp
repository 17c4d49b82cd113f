/*
 * Checks a keyed store of shared identifier objects by writing values through it and reading them
 * back as text, raw numbers, extremes and histories. The store hands back the same objects it was
 * given, so many tests keep their own pointer and use it to see what a store call did. Reads
 * follow a wrapped identifier to its target, while writes and removals stay with the key they are
 * given. Values only reach an identifier that is already in the store, so the tests add first and
 * set afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/DataProvider/WrappedIdentifier.h"

using namespace Baselith;
using platform::Number;

namespace {
// The key also fills the second constructor argument, and text is left empty unless a test passes
// one. An identifier made without text reads as "-" through the store.
std::shared_ptr<StringIdentifier> stringId(const std::string& key, std::optional<std::string> text = std::nullopt) {
  return std::make_shared<StringIdentifier>(key, key, std::move(text));
}
// The target is just a key, not a pointer, so an alias can be built for an entry that does not
// exist or is itself an alias.
std::shared_ptr<WrappedIdentifier> alias(const std::string& key, const std::string& target) {
  return std::make_shared<WrappedIdentifier>(key, key, target);
}
}  // namespace

TEST(DataStore, AddsAndLooksUpAtOnceWithTheStoresHistorySize) {
  DataStore store;
  auto id = NumberIdentifier::make("CPU_T");
  // The 5 puts a nonzero sample at stake before the add. The zero expected at the back of the
  // history below shows that add replaces the samples and does not just change their number.
  id->setValue(5);
  store.setHistorySize(10);
  store.add(id);
  EXPECT_EQ(store.identifier("CPU_T"), id);
  EXPECT_EQ(store.typedIdentifier<NumberIdentifier>("CPU_T"), id);
  // A key that exists under another type gives null, the same answer as a missing key.
  EXPECT_EQ(store.typedIdentifier<StringIdentifier>("CPU_T"), nullptr);
  EXPECT_EQ(store.history("CPU_T")->size(), 10u);  // refilled with zeros on add
  EXPECT_EQ(store.history("CPU_T")->back().doubleValue(), 0.0);

  auto replacement = NumberIdentifier::make("CPU_T");
  store.add(replacement);
  EXPECT_EQ(store.identifier("CPU_T"), replacement);
  EXPECT_EQ(id->rawValue()->longLongValue(), 5);  // the replaced one keeps its contents

  EXPECT_EQ(store.identifier("missing"), nullptr);
  EXPECT_FALSE(store.contains("missing"));
  EXPECT_EQ(store.stringValue("missing"), "-");
  EXPECT_FALSE(store.rawValue("missing"));
}

TEST(DataStore, KeysCompareAsUnicodeText) {
  DataStore store;
  // The bytes C3 A9 are é as one code point, while the lookups below use a plain e followed by CC
  // 81, the combining acute accent. A map comparing raw bytes would miss the entry.
  store.add(stringId("caf\xC3\xA9", "composed"));
  EXPECT_TRUE(store.contains("cafe\xCC\x81"));
  EXPECT_EQ(store.stringValue("cafe\xCC\x81"), "composed");
  EXPECT_FALSE(store.contains("CAF\xC3\x89"));  // case matters
  store.add(stringId("", "empty key"));
  EXPECT_EQ(store.stringValue(""), "empty key");
}

TEST(DataStore, WrappedIdentifiersResolveOneLevel) {
  DataStore store;
  auto rate = stringId("N_S_UL");
  store.add(rate);
  store.setStringWithRawValue("N_S_UL", "1 KB/s", Number::fromUInt64(1024));
  store.add(alias("N_G_UL", "N_S_UL"));
  store.add(alias("DANGLING", "NOTHING"));
  // CHAIN points at N_G_UL, which points at N_S_UL. Lookup takes one step, so it returns the
  // N_G_UL alias object and not the text identifier behind it.
  store.add(alias("CHAIN", "N_G_UL"));

  EXPECT_EQ(store.identifier("N_G_UL"), rate);
  EXPECT_EQ(store.stringValue("N_G_UL"), "1 KB/s");
  EXPECT_EQ(store.rawValue("N_G_UL")->doubleValue(), 1024.0);
  EXPECT_EQ(store.history("N_G_UL")->back().doubleValue(), 1024.0);
  EXPECT_EQ(store.max("N_G_UL")->doubleValue(), 1024.0);
  EXPECT_TRUE(store.hasHistory("N_G_UL"));
  EXPECT_TRUE(store.contains("N_G_UL"));
  EXPECT_TRUE(store.contains("N_S_UL"));

  EXPECT_EQ(store.identifier("DANGLING"), nullptr);
  EXPECT_EQ(store.stringValue("DANGLING"), "-");
  // contains asks about the key itself, so a dangling alias counts as present even though
  // identifier returns null for it.
  EXPECT_TRUE(store.contains("DANGLING"));
  EXPECT_FALSE(store.hasHistory("DANGLING"));

  auto second = store.identifier("CHAIN");
  ASSERT_NE(std::dynamic_pointer_cast<WrappedIdentifier>(second), nullptr);  // not resolved further
  EXPECT_EQ(store.stringValue("CHAIN"), "-");
  EXPECT_FALSE(store.rawValue("CHAIN"));

  // Setters do not go through aliases, neither to the alias nor its target.
  store.setString("N_G_UL", "changed");
  store.setStringWithRawValue("N_G_UL", "changed", Number::fromInt(1));
  // Checked on the object itself, because a read through the store could not tell an ignored write
  // from one that landed on the wrong entry.
  EXPECT_EQ(rate->description(), "1 KB/s");

  store.removeForKey("N_G_UL");  // removes the alias itself
  EXPECT_FALSE(store.contains("N_G_UL"));
  EXPECT_TRUE(store.contains("N_S_UL"));
}

TEST(DataStore, AnswersByIdentifierKind) {
  DataStore store;
  auto number = NumberIdentifier::make("M_F", {.category = IdentifierCategory::size});
  auto text = stringId("IP");
  store.add(number);
  store.add(text);
  EXPECT_FALSE(store.rawValue("M_F"));
  EXPECT_EQ(store.stringValue("M_F"), "-");
  EXPECT_EQ(store.stringValue("IP"), "-");
  store.setValue("M_F", std::uint64_t{1536});
  store.setString("IP", "192.0.2.1");
  // The size category formats in steps of 1024: 1536 / 1024 = 1.5.
  EXPECT_EQ(store.stringValue("M_F"), "1.5 KB");
  EXPECT_EQ(store.stringValue("IP"), "192.0.2.1");
  // Plain text carries no number, so raw value and minimum stay empty until setStringWithRawValue
  // supplies one.
  EXPECT_FALSE(store.rawValue("IP"));
  EXPECT_FALSE(store.min("IP"));
  store.setStringWithRawValue("IP", "x", Number::fromInt(42));
  EXPECT_EQ(store.valueAs<std::int32_t>("IP"), 42);
  EXPECT_EQ(store.min("IP")->doubleValue(), 42.0);
}

TEST(DataStore, MergeSharesTheIdentifierObjects) {
  DataStore a, b;
  auto k1 = NumberIdentifier::make("k1");
  auto k2b = NumberIdentifier::make("k2");
  auto k2a = NumberIdentifier::make("k2");
  auto k3 = NumberIdentifier::make("k3");
  b.add(k1);
  b.add(k2b);
  a.add(k2a);
  a.add(k3);
  // Set on the object after it joined b, so its size differs from the stores' own. The merge must
  // bring it over without the refill that add performs.
  k1->setHistorySize(5);
  a.merge(b);
  EXPECT_EQ(a.identifier("k1"), k1);
  // On a key present in both stores the incoming object wins, replacing k2a.
  EXPECT_EQ(a.identifier("k2"), k2b);
  EXPECT_EQ(a.identifier("k3"), k3);
  EXPECT_EQ(a.history("k1")->size(), 5u);  // sizes are not touched
  // Both stores now hold the same object, so a write through b is visible through a.
  b.setValue("k1", 9);
  EXPECT_EQ(a.valueAs<std::int64_t>("k1"), 9);
  a.merge(a);  // merging a store into itself changes nothing
  EXPECT_EQ(a.data().count(), 3u);
}

TEST(DataStore, HistorySizeAlwaysRefillsEveryHistory) {
  DataStore store;
  auto number = NumberIdentifier::make("n");
  auto text = stringId("s");
  store.add(number);
  store.add(text);
  store.add(alias("w", "n"));
  store.setValue("n", 3);
  store.setStringWithRawValue("s", "t", Number::fromInt(4));
  // 60 is already the size in use. The call still has to wipe the 3 and the 4 set above, so
  // skipping the work for an unchanged size would break this.
  store.setHistorySize(60);  // same size: still zeros
  EXPECT_EQ(number->history().back().doubleValue(), 0.0);
  EXPECT_EQ(text->history().back().doubleValue(), 0.0);
  store.setHistorySize(3);
  EXPECT_EQ(store.historySize(), 3);
  EXPECT_EQ(number->history().size(), 3u);
  EXPECT_EQ(text->history().size(), 3u);
  store.removeAll();
  EXPECT_EQ(store.historySize(), 3);
  // Removing the entries does not reach into the objects: a caller's pointer keeps its history,
  // and the store keeps its configured size for later adds.
  EXPECT_EQ(number->history().size(), 3u);
}

TEST(DataStore, RemoveAllRightAfterAddLeavesItEmpty) {
  DataStore store;
  auto id = NumberIdentifier::make("k");
  store.add(id);
  store.removeAll();
  EXPECT_FALSE(store.contains("k"));
  store.add(id);
  // The argument serves only for its key. This is a new object that was never added, yet the
  // stored one goes.
  store.remove(*NumberIdentifier::make("k"));  // whatever object is stored under the key
  EXPECT_FALSE(store.contains("k"));
}

TEST(DataStore, TypedSettersAndAdders) {
  DataStore store;
  auto counter = NumberIdentifier::make("N_TT_DL", {.category = IdentifierCategory::size});
  store.add(counter);
  store.add(stringId("s"));
  store.add(alias("w", "N_TT_DL"));

  store.addValue("N_TT_DL", std::uint64_t{500});  // no first value yet: nothing
  EXPECT_FALSE(counter->rawValue());
  store.setValue("N_TT_DL", std::uint64_t{1000});
  EXPECT_EQ(counter->history().size(), 60u);
  EXPECT_EQ(counter->history().back().doubleValue(), 1000.0);
  store.addValue("N_TT_DL", std::uint64_t{500});
  EXPECT_EQ(store.valueAs<std::uint64_t>("N_TT_DL"), 1500u);
  EXPECT_EQ(counter->max()->doubleValue(), 1500.0);

  store.addValue("w", std::uint64_t{1});  // aliases and other kinds are left alone
  store.setValue("w", 7);
  store.setValue("s", 7);
  store.addValue("s", 7);
  EXPECT_EQ(store.valueAs<std::uint64_t>("N_TT_DL"), 1500u);
  EXPECT_EQ(store.valueAs<std::uint64_t>("w"), 1500u);  // reads do resolve aliases
  EXPECT_FALSE(store.rawValue("s"));

  // Counters saturate instead of wrapping.
  store.addValue("N_TT_DL", std::numeric_limits<std::uint64_t>::max());
  // 1500 plus the largest 64-bit value would wrap to 1499.
  EXPECT_EQ(store.valueAs<std::uint64_t>("N_TT_DL"), std::numeric_limits<std::uint64_t>::max());
  store.setValue("N_TT_DL", std::uint16_t{65000});
  store.addValue("N_TT_DL", std::uint16_t{1000});
  // 65000 + 1000 = 66000 does not fit in 16 bits. Wrapping would give 464, so the sum stops at
  // 65535.
  EXPECT_EQ(store.valueAs<std::uint16_t>("N_TT_DL"), 65535);
  store.setValue("N_TT_DL", std::int32_t{-5});
  store.addValue("N_TT_DL", std::int32_t{std::numeric_limits<std::int32_t>::min()});
  // Saturation also works downwards: the minimum minus 5 would wrap to a large positive number.
  EXPECT_EQ(store.valueAs<std::int32_t>("N_TT_DL"), std::numeric_limits<std::int32_t>::min());
  store.setValue("N_TT_DL", 1.5f);
  store.addValue("N_TT_DL", 0.25f);
  // The sum keeps the kind of the value that was set and is not widened to double. 1.5, 0.25 and
  // 1.75 are exact in binary, so plain equality is fine.
  EXPECT_EQ(store.rawValue("N_TT_DL")->kind(), platform::NumberKind::Float);
  EXPECT_EQ(store.valueAs<float>("N_TT_DL"), 1.75f);
  store.setValue("N_TT_DL", Number::fromInt(0));  // the word-sized member
  EXPECT_EQ(store.rawValue("N_TT_DL")->kind(), platform::NumberKind::Int);

  // An empty optional clears the value and leaves the history one sample shorter, 59 instead of
  // 60. Text then falls back to "-" and typed reads to 0.
  store.setValue("N_TT_DL", std::optional<std::uint64_t>());
  EXPECT_EQ(counter->history().size(), 59u);
  EXPECT_EQ(store.stringValue("N_TT_DL"), "-");
  EXPECT_EQ(store.valueAs<double>("N_TT_DL"), 0.0);
}

TEST(DataStore, TypedHistoriesAndValues) {
  DataStore store;
  store.add(NumberIdentifier::make("n"));
  store.setValue("n", 0.1);
  store.setValue("n", 300.0);
  auto asDouble = store.historyAs<double>("n");
  ASSERT_EQ(asDouble.size(), 60u);
  // New samples go to the back: after two writes into 60 slots, 0.1 sits at index 58 and 300 at
  // 59.
  EXPECT_EQ(asDouble[58], 0.1);
  // This view passes through float, so 0.1 comes back with float rounding and does not equal the
  // double 0.1.
  EXPECT_EQ(store.historyAsCGFloat("n")[58], static_cast<double>(0.1f));
  // Only the low eight bits survive: 300 - 256 = 44.
  EXPECT_EQ(store.historyAs<std::uint8_t>("n").back(), 44);  // 300 through the 8-bit view
  EXPECT_EQ(store.historyAs<std::int64_t>("n").back(), 300);
  EXPECT_TRUE(store.historyAs<float>("missing").empty());
  EXPECT_EQ(store.valueAs<std::int8_t>("n"), 44);
  EXPECT_EQ(store.valueAs<std::int64_t>("missing"), 0);
}
