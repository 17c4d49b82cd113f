/*
 * Connects the refresh container to the network, processor and helper providers and keeps traffic
 * counters for the current interface. On each refresh the bytes read go both to the database's
 * cache and to the day, month and total counters in the store, and then the observers are told.
 * The counters are seeded from the cache at start, when the interface or date changes, and when
 * the history is read later, so seeding and adding have to stay in step. start() must have run
 * before anything else is used.
 */
#include "Ostravo_Pro/Core/Controller.h"

#include <algorithm>
#include <cmath>

#include "Baselith/Foundation/BundleInfo.h"
#include "Baselith/Foundation/Notifications.h"
#include "Baselith/Foundation/String.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/controller";

// The counters in the order the tick adds to them.
const char* const kDownloadCounters[] = {Identifiers::todayDownloadKey, Identifiers::monthDownloadKey,
                                         Identifiers::totalDownloadKey};
const char* const kUploadCounters[] = {Identifiers::todayUploadKey, Identifiers::monthUploadKey,
                                       Identifiers::totalUploadKey};

}  // namespace

std::shared_ptr<Controller> Controller::make(Dependencies dependencies) {
  // start() calls shared_from_this(), which needs a shared_ptr that already owns the object, so
  // this work can't be done in the constructor.
  std::shared_ptr<Controller> controller(new Controller(std::move(dependencies)));
  controller->start();
  return controller;
}

Controller::Controller(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

Controller::~Controller() {
  if (saveTimer_) saveTimer_->invalidate();
}

void Controller::start() {
  // Set before the counters are registered, since seeding them reads day_.
  day_ = today();
  container_ = std::make_unique<Baselith::DataProviderContainer>(Settings::interval());
  auto& given = dependencies_;
  network_ = given.network ? given.network : std::make_shared<Sondex::NetworkController>();
  network_->setUseBits(Settings::bitMode());
  network_->setHistorySize(60);
  helper_ = given.helper ? given.helper : std::make_shared<HelperBridge>();
  processor_ = given.processor ? given.processor : std::make_shared<Sondex::ProcessorController>();
  connections_ = given.connections ? given.connections : std::make_shared<Sondex::ConnectionsController>();
  container_->add(network_);
  container_->add(processor_);
  container_->add(helper_);
  autoStart_ = given.autoStart
                   ? given.autoStart
                   : std::make_shared<Hostara::LoginItemAutoStartController>(bundleIdentifier, starterIdentifier);
  database_ = given.database ? given.database : Database::shared();
  auto lookup = given.addressLookup;
  if (!lookup) {
    lookup = [](Sondex::Ip::Completion completion) {
      Sondex::Ip::fetchExternalIp(Baselith::appName(), Baselith::appVersion(), std::move(completion));
    };
  }
  addressTracker_ = std::make_unique<Sondex::ExternalIpTracker>(std::move(lookup));

  // Set before the first update below, so that the interface it picks can reach adapterChanged().
  // Until starting_ is cleared, that method notes the interface without looking up the address.
  network_->setDelegate(shared_from_this());
  container_->setDelegate(shared_from_this());
  container_->store().add(Identifiers::N_G_UL());
  container_->store().add(Identifiers::N_G_DL());

  // Picks the current interface.
  network_->update(0);
  lastReading_ = platform::clock().monotonic();
  // Comes after the first update so that seeding already knows the interface. An earlier
  // adapterChanged() doesn't seed, as countersRegistered_ is not yet set.
  registerTrafficCounters();

  if (auto chosen = Settings::customAdapter()) {
    auto adapters = network_->adapters();
    auto found = std::find_if(adapters.begin(), adapters.end(),
                              [&](const Sondex::NetworkAdapterRef& a) { return a && a->identifier() == *chosen; });
    if (found != adapters.end()) {
      network_->selectAdapter(*found);
    } else {
      platform::logInfo(kCategory, "The chosen interface {} is not present; following the default route",
                        platform::loggable(*chosen));
    }
  }
  // One public-address lookup per start, once the interface is settled.
  starting_ = false;
  startAddressLookup();
  autoStart_->handleApplicationLaunch();
  processor_->setCollectProcessInformation(!Settings::disableProcesses());
  observeSettings();

  // Held weakly so that the repeating timer doesn't keep the controller alive.
  std::weak_ptr<Controller> weak = weak_from_this();
  saveTimer_ = platform::mainRunLoop().scheduleRepeating(saveInterval, [weak] {
    if (auto self = weak.lock()) self->saveHistory();
  });
}

void Controller::observeSettings() {
  // These handlers capture this, so the registrations must not outlive the controller.
  settingsObservations_.observe(NotificationNames::refresh, [this] { network_->setUseBits(Settings::bitMode()); });
  settingsObservations_.observe(NotificationNames::didChangeProcessSettings,
                                [this] { processor_->setCollectProcessInformation(!Settings::disableProcesses()); });
}

// ---- Observers ----

void Controller::addObserver(Baselith::Observer* observer) { observers_.push_back(observer); }

// Removes every entry for this pointer, even if it was added twice. The list holds plain pointers,
// so an observer must be removed before it is destroyed.
void Controller::removeObserver(Baselith::Observer* observer) { std::erase(observers_, observer); }

void Controller::trafficHistoryChanged() {
  if (countersRegistered_) seedTrafficCounters();
}

// ---- Traffic counters ----

void Controller::registerTrafficCounters() {
  auto& store = container_->store();
  store.add(Identifiers::N_TD_DL());
  store.add(Identifiers::N_TD_UL());
  store.add(Identifiers::N_TM_DL());
  store.add(Identifiers::N_TM_UL());
  store.add(Identifiers::N_TT_DL());
  store.add(Identifiers::N_TT_UL());
  countersRegistered_ = true;
  seedTrafficCounters();
}

void Controller::seedDayCounters(const CalendarDay& day) {
  TrafficTotals totals;
  // Without an interface the counters get the default totals. The values are set, not added, so
  // seeding again replaces what was there.
  if (countersIdentifier_) totals = database_->cache().dayTotal(*countersIdentifier_, day.day, day.month, day.year);
  auto& store = container_->store();
  store.setValue(Identifiers::todayUploadKey, totals.upload);
  store.setValue(Identifiers::todayDownloadKey, totals.download);
}

void Controller::seedMonthCounters(const CalendarDay& day) {
  TrafficTotals totals;
  if (countersIdentifier_) totals = database_->cache().monthTotal(*countersIdentifier_, day.month, day.year);
  auto& store = container_->store();
  store.setValue(Identifiers::monthUploadKey, totals.upload);
  store.setValue(Identifiers::monthDownloadKey, totals.download);
}

void Controller::seedTrafficCounters() {
  // Must come first, as both seeding methods below read it. adapterChanged() also compares against
  // it to skip a reseed for the same interface.
  countersIdentifier_ = adapter_ ? std::optional(adapter_->identifier()) : std::nullopt;
  CalendarDay day = day_.value_or(CalendarDay{});
  seedDayCounters(day);
  seedMonthCounters(day);
  TrafficTotals total;
  if (countersIdentifier_) total = database_->cache().total(*countersIdentifier_);
  auto& store = container_->store();
  store.setValue(Identifiers::totalUploadKey, total.upload);
  store.setValue(Identifiers::totalDownloadKey, total.download);
}

// ---- The tick ----

void Controller::containerDidRefresh(double) {
  // Traffic is counted before the observers run, so they draw this tick's values.
  const bool dateChanged = countTraffic();
  if (countingConnections()) countConnections();

  // Iterates over a copy, so an observer may add or remove entries from its update(). One removed
  // midway is still called in this tick and must live until the loop ends.
  auto observers = observers_;
  for (auto* observer : observers) observer->update();

  if (dateChanged) {
    // After the tick, so that the tick itself never waits for the file.
    std::weak_ptr<Controller> weak = weak_from_this();
    platform::mainRunLoop().post([weak] {
      if (auto self = weak.lock()) self->saveHistory();
    });
  }
}

void Controller::countConnections() {
  auto& store = container_->store();
  if (!store.identifier(Sondex::Network::connections)) store.add(Identifiers::CONNECTIONS());
  // Counted from the socket tables without making rows (no names looked up).
  store.setValue(Sondex::Network::connections, std::int64_t(connections_->count()));
}

void Controller::takeLastReading() {
  // Covers the part of an interval since the last tick: 1.2 seconds after it, 1.2 is passed as the
  // elapsed time. countTraffic() then adds that reading to the cache and counters.
  network_->update(platform::clock().monotonic() - lastReading_);
  countTraffic();
}

std::optional<CalendarDay> Controller::today() {
  const double now = platform::clock().now();
  if (!std::isfinite(now)) return std::nullopt;
  const double minute = std::floor(now / 60);
  std::string zone = platform::currentTimeZoneId();
  // The date is worked out again only when the minute or the time zone changes. Times 125 and 170
  // both fall in minute 2 and share one result; 180 starts minute 3.
  if (!todayOfMinute_ || todayOfMinute_->minute != minute || todayOfMinute_->zone != zone) {
    todayOfMinute_ = DayOfMinute{minute, std::move(zone), CalendarDay::of(now)};
  }
  return todayOfMinute_->day;
}

bool Controller::countTraffic() {
  lastReading_ = platform::clock().monotonic();
  auto today = this->today();
  bool dateChanged = today && day_ && *today != *day_;
  if (dateChanged) {
    // Reseeding must come before the cache takes this tick's bytes. Seeded afterwards, the
    // counters would already contain them and the loop below would add them a second time. The
    // first tick after midnight counts wholly towards the new day.
    seedDayCounters(*today);
    // From 14 to 15 March only the day is reseeded; from 31 January to 1 February the month is
    // too.
    if (today->month != day_->month || today->year != day_->year) seedMonthCounters(*today);
  }
  // An unreadable clock leaves the last known day in place, so a date change is still noticed at
  // the next good reading.
  if (today) day_ = today;

  if (adapter_) {
    auto& store = container_->store();
    const auto download = store.valueAs<std::uint64_t>(Sondex::Network::downloadBytes);
    const auto upload = store.valueAs<std::uint64_t>(Sondex::Network::uploadBytes);
    // Without a date the cache is skipped, while the counters below still grow.
    if (today) database_->cache().add(adapter_->identifier(), today->day, today->month, today->year, download, upload);
    for (int i = 0; i < 3; ++i) {
      store.addValue(kDownloadCounters[i], download);
      store.addValue(kUploadCounters[i], upload);
    }
  }
  return dateChanged;
}

void Controller::saveHistory() {
  // Read before save(), because the check below looks for a change from waiting to open during
  // that call.
  const bool waiting = database_->status() == Database::Status::waiting;
  database_->save();
  // A history read only now holds the days before this run: the counters
  // show them from here on.
  if (waiting && database_->status() == Database::Status::open) seedTrafficCounters();
}

// ---- Interface and public address ----

void Controller::adapterChanged(const Sondex::NetworkAdapterRef& adapter) {
  // With a null interface, counting stops and the counters keep their values. If the same
  // interface then returns, they carry on without a reseed.
  adapter_ = adapter;
  if (!starting_) startAddressLookup();
  if (countersRegistered_ && adapter_ && countersIdentifier_ != adapter_->identifier()) seedTrafficCounters();
}

void Controller::startAddressLookup() {
  if (!addressTracker_) return;
  addressTracker_->refresh([](const Sondex::ExternalIp& result) {
    // A failed lookup stores the placeholder, so the previous address doesn't stay on show.
    std::string ip = result.ip.value_or(Baselith::String::placeholder());
    std::string country = result.countryCode.value_or(Baselith::String::placeholder());
    // Captures only the two strings, not the controller, so a late answer doesn't depend on its
    // lifetime. The settings are written before the post so that listeners read the new address.
    platform::runOnMain([ip = std::move(ip), country = std::move(country)] {
      Settings::setExternalAddress(ip, country);
      Baselith::Notifications::post(NotificationNames::ipDidChange);
    });
  });
}

}  // namespace Ostravo
