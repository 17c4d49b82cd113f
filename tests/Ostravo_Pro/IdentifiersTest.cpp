/*
 * Checks the six traffic counters, the two graph aliases and the two colours. The counter test
 * walks a table of factory functions and compares what each one returns with the expected key,
 * name, icon, category and history. The alias test puts a download rate and both aliases into a
 * local DataStore and looks them up by alias key. The counter factories return the same object at
 * each call, so the tests only read it and build an identifier of their own where an unset value
 * matters.
 */
#include <gtest/gtest.h>

#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Ostravo_Pro/Core/Identifiers.h"

using namespace Ostravo;

namespace {

struct CounterRow {
  const Identifiers::Counter& (*make)();
  const char* key;
  const char* name;
  const char* symbol;
};

TEST(TrafficIdentifiers, CountersAreSizesWithNameIconAndNoValue) {
  const CounterRow rows[] = {
      {Identifiers::N_TD_DL, "N_TD_DL", "Download Today", "cloud.fill"},
      {Identifiers::N_TD_UL, "N_TD_UL", "Upload Today", "cloud.fill"},
      {Identifiers::N_TM_DL, "N_TM_DL", "Download This Month", "calendar"},
      {Identifiers::N_TM_UL, "N_TM_UL", "Upload This Month", "calendar"},
      {Identifiers::N_TT_DL, "N_TT_DL", "Total Download", "network"},
      {Identifiers::N_TT_UL, "N_TT_UL", "Total Upload", "network"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const auto& identifier = row.make();
    EXPECT_EQ(identifier.get(), row.make().get());  // made once
    EXPECT_EQ(identifier->identifier(), row.key);
    EXPECT_EQ(identifier->name(), row.name);
    // ASSERT ends the test here, because the next line would dereference a null icon.
    ASSERT_NE(identifier->icon(), nullptr);
    EXPECT_EQ(identifier->icon()->name(), row.symbol);
    EXPECT_EQ(identifier->value().category(), Baselith::IdentifierCategory::size);
    EXPECT_EQ(identifier->history().size(), 60u);
  }
  // A fresh counter shows "-" until the controller sets it; then a size.
  auto fresh = Baselith::NumberIdentifier::make("N_TD_DL", {.category = Baselith::IdentifierCategory::size});
  EXPECT_EQ(fresh->description(), "-");
}

TEST(TrafficIdentifiers, GraphAliasesResolveToTheRatesThroughAStore) {
  Baselith::DataStore store;
  // This key is the one N_G_DL wraps, so looking up "N_G_DL" below must end at this very object
  // and not at the alias.
  auto downloadRate = std::make_shared<Baselith::StringIdentifier>("N_S_DL", "Download", "1 KB/s");
  store.add(downloadRate);
  store.add(Identifiers::N_G_DL());
  store.add(Identifiers::N_G_UL());
  EXPECT_EQ(Identifiers::N_G_DL()->wrappedIdentifier(), "N_S_DL");
  EXPECT_EQ(Identifiers::N_G_UL()->wrappedIdentifier(), "N_S_UL");
  EXPECT_EQ(Identifiers::N_G_DL()->name(), "Download Graph");
  EXPECT_EQ(Identifiers::N_G_DL()->icon()->name(), "chart.bar.xaxis");
  EXPECT_EQ(store.identifier("N_G_DL"), downloadRate);
  EXPECT_EQ(store.identifier("N_G_UL"), nullptr);  // no upload rate published yet
}

TEST(TrafficIdentifiers, Colors) {
  // Channels are fractions of 255: 30 / 255.0 is about 0.118. An integer division would give 0.
  EXPECT_EQ(Colors::download(), platform::Color::rgba(30 / 255.0, 190 / 255.0, 155 / 255.0));
  EXPECT_EQ(Colors::upload(), platform::Color::rgba(230 / 255.0, 75 / 255.0, 60 / 255.0));
}

}  // namespace
