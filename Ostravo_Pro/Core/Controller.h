#pragma once
// The application's core object. It builds and owns the data-provider
// container with its providers (network, processor, helper bridge), and on
// every refresh of the container its tick counts the current interface's
// traffic of that refresh into the traffic cache and into the store's
// today, month and all-time counters, then calls every registered observer.
//
// - The tick adds the bytes the network controller counted during the
//   refresh, as published in the store ("N_B_DL", "N_B_UL"), so totals do
//   not depend on the refresh interval.
// - The counters "N_TD_*", "N_TM_*" and "N_TT_*" are registered at start
//   whether or not an interface was found; they are seeded from the cache
//   for the current interface, and seeded again whenever the interface
//   changes. When the calendar date changes (any change, also a clock set
//   back), the day counters are seeded again for the new date, and the
//   month counters when the month or year changed. Sums saturate.
// - The traffic history is saved every five minutes and after every change
//   of date (besides the save at quit, which the application makes). The
//   tick itself never touches the file.
// - It follows the settings it applies: on "Refresh" the network controller
//   takes the bit-mode setting, on "DidChangeProcessSettings" the processor
//   controller samples processes unless they are switched off; both show
//   from the next tick on. (The refresh interval is the application
//   delegate's: it hands it to the container on "IntervalChanged".)
//
// Everything runs on the main thread. Make it with Controller::make.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataProviderContainer.h"
#include "Hostara/LoginItems/AutoStartController.h"
#include "Ostravo_Pro/Core/DataSource.h"
#include "Ostravo_Pro/Core/HelperBridge.h"
#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Database/Database.h"
#include "Sondex/Connections/ConnectionsController.h"
#include "Sondex/Network/Ip.h"
#include "Sondex/Network/NetworkController.h"
#include "Sondex/System/ProcessorController.h"
#include "platform/core/RunLoop.h"

namespace Ostravo {

// Login at start: the launcher's login item (see Hostara/LoginItems).
using IAutoStartController = Hostara::IAutoStartController;

// The controller as the pages that need more than the data see it.
class IController : public IDataSource {
 public:
  virtual Baselith::IDataProviderContainer& container() const = 0;
  virtual Sondex::INetworkController& network() const = 0;
  virtual Sondex::IConnectionsController& connections() const = 0;
  virtual IHelperBridge& helper() const = 0;
  virtual Sondex::IProcessorController& processor() const = 0;
  // The traffic history the counters are seeded from.
  virtual Database& database() const = 0;
  // Sets today's, this month's and the all-time counters from the history
  // again at once (after a part of the history was set to zero).
  virtual void trafficHistoryChanged() = 0;
  // Asks for the number of open connections ("CONNECTIONS" in the store,
  // with its history and maximum), for as long as the returned request is
  // held: the first request counts at once, and every tick counts again
  // while one is held. Without a request no tick reads the socket tables.
  virtual Sondex::SamplingRequest requestConnectionCount() = 0;
};

class Controller final : public IController,
                         public Baselith::DataProviderContainerDelegate,
                         public Sondex::NetworkDelegate,
                         public std::enable_shared_from_this<Controller> {
 public:
  // The application's bundle identifier, and the launcher's: the login item
  // that starts the application at login.
  static constexpr const char* bundleIdentifier = "com.kelvane.Mac.Ostravo";
  static constexpr const char* starterIdentifier = "com.kelvane.OstravoLauncher";
  // Seconds between two saves of the traffic history.
  static constexpr double saveInterval = 300;

  // What the controller is built from; everything left empty is made as the
  // application makes it (the kernel's interfaces, processes and sockets,
  // the shared traffic history, the public-address services, ...). Tests
  // give their own.
  struct Dependencies {
    std::shared_ptr<Sondex::INetworkController> network;
    std::shared_ptr<Database> database;
    std::shared_ptr<Sondex::IProcessorController> processor;
    std::shared_ptr<Sondex::IConnectionsController> connections;
    std::shared_ptr<IHelperBridge> helper;
    std::shared_ptr<IAutoStartController> autoStart;
    // Looks the public address up; the completion may run on any thread.
    std::function<void(Sondex::Ip::Completion)> addressLookup;
  };

  // Builds the controller and starts it: the container's timer runs from
  // here on, the interfaces are sampled once, the counters are registered
  // and seeded, and one public-address lookup starts (later ones follow
  // changes of the interface).
  static std::shared_ptr<Controller> make(Dependencies dependencies = {});
  ~Controller() override;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // IDataSource
  const Baselith::IDataStore& store() const override { return container_->store(); }

  // IController
  Baselith::IDataProviderContainer& container() const override { return *container_; }
  Sondex::INetworkController& network() const override { return *network_; }
  Sondex::IConnectionsController& connections() const override { return *connections_; }
  IHelperBridge& helper() const override { return *helper_; }
  Sondex::IProcessorController& processor() const override { return *processor_; }
  Sondex::NetworkAdapterRef adapter() const override { return adapter_; }
  void addObserver(Baselith::Observer* observer) override;
  void removeObserver(Baselith::Observer* observer) override;

  // How many observers are registered now (a page that forgot to remove
  // itself shows here).
  std::size_t observerCount() const { return observers_.size(); }
  IAutoStartController& autoStart() const { return *autoStart_; }
  Database& database() const override { return *database_; }
  void trafficHistoryChanged() override;
  Sondex::SamplingRequest requestConnectionCount() override { return connectionRequests_.make(); }
  // Whether a tick counts the connections now.
  bool countingConnections() const { return connectionRequests_.held() > 0; }

  // The tick, called by the container after every refresh.
  void containerDidRefresh(double elapsed) override;
  // Reads the interfaces once more and counts what they carried since the
  // last tick, without calling the observers: the quit's last reading,
  // right before the final save, so the part of a second before the quit is
  // not lost.
  void takeLastReading();
  // Called by the network controller whenever the current interface changes.
  void adapterChanged(const Sondex::NetworkAdapterRef& adapter) override;

 private:
  explicit Controller(Dependencies dependencies);
  void start();
  void observeSettings();
  void registerTrafficCounters();
  // Sets the counters to the cache's totals of the interface (0 without one).
  void seedDayCounters(const CalendarDay& day);
  void seedMonthCounters(const CalendarDay& day);
  void seedTrafficCounters();
  void startAddressLookup();
  void saveHistory();
  // The counting half of the tick; true when the calendar date changed.
  bool countTraffic();
  // The calendar day of now. Worked out (a calendar in the time zone) only
  // when the minute or the time zone changed since the previous call: the
  // offsets of today's time zones are whole minutes, so no day ends within
  // a minute, and a tick does not build a calendar every second.
  std::optional<CalendarDay> today();
  // Publishes the number of open connections now (registering it first).
  void countConnections();

  Dependencies dependencies_;
  std::vector<Baselith::Observer*> observers_;
  std::shared_ptr<IAutoStartController> autoStart_;
  std::unique_ptr<Baselith::DataProviderContainer> container_;
  std::shared_ptr<Sondex::INetworkController> network_;
  std::shared_ptr<IHelperBridge> helper_;
  std::shared_ptr<Sondex::IProcessorController> processor_;
  std::shared_ptr<Sondex::IConnectionsController> connections_;
  std::shared_ptr<Database> database_;
  std::unique_ptr<Sondex::ExternalIpTracker> addressTracker_;
  std::shared_ptr<platform::Timer> saveTimer_;
  // The calendar date seen by the previous tick.
  std::optional<CalendarDay> day_;
  // The day today() worked out, for the minute (since 1970) and the zone it did so in.
  struct DayOfMinute {
    double minute = 0;
    std::string zone;
    std::optional<CalendarDay> day;
  };
  std::optional<DayOfMinute> todayOfMinute_;
  // When the interfaces were last read (monotonic clock).
  double lastReading_ = 0;
  Sondex::NetworkAdapterRef adapter_;
  // The interface the counters were last seeded for.
  std::optional<std::string> countersIdentifier_;
  bool countersRegistered_ = false;
  NotificationRegistrations settingsObservations_;
  // While start() runs: interface changes start no lookup of their own.
  bool starting_ = true;
  // Last, so that requests still held elsewhere go inert before the rest.
  Sondex::SamplingRequests connectionRequests_{[this] { countConnections(); }, {}};
};

}  // namespace Ostravo
