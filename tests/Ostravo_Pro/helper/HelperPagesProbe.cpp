// Shows a helper page on the display it is given, with the real helper
// program on the session bus it runs in, and tells the test what it shows.
//
//   helper_pages_probe ARTIFACT_DIR processes MOVER_PROGRAM NAME:SENT:RECEIVED...
//     starts the installed helper, opens the main window on the processes
//     page, starts a paced mover for each NAME (a copy of MOVER_PROGRAM of
//     that name beside it) that sends SENT and receives RECEIVED bytes a turn
//     and lets them move until one refresh shows all of them sending; then
//     stops the refresh, so the rows stay, and prints
//     "ready X0 Y0 X1 Y1 X2 Y2 X3 Y3" (the header sections' centres on the
//     screen). For every line "report NAME" on its input it saves NAME.png
//     and prints "state index=I ascending=A order=N1,N2,..." (the movers'
//     rows in table order), and writes what the windows show into NAME.txt
//     (platform/ui/WindowDescription.h); "dark" turns the appearance dark.
//   helper_pages_probe ARTIFACT_DIR settings
//     shows the helper settings page and prints "ready X Y" (the switch's
//     box on the screen), then "switch=S enabled=E running=R" whenever what
//     it shows changes and "announced started" / "announced stopped" when
//     the helper says so; "report NAME" saves NAME.png.
//
// Ends when its input ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/MainWindowPages.h"
#include "Ostravo_Pro/Windows/ProcessesViewController.h"
#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"
#include "platform/core/Locale.h"
#include "platform/core/Resources.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/WindowDescription.h"
#include "tests/support/Subprocess.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Subprocess;

void say(const std::string& line) { std::cout << line << std::endl; }

bool pumpUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void save(QWidget* window, const std::string& folder, const std::string& name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot = screen->grabWindow(0);
  if (shot.isNull()) shot = window->grab();
  shot.save(QString::fromStdString(folder + "/" + name + ".png"));
}

// Calls the handler with every line of standard input; quits at its end.
void readInput(std::function<void(const std::string&)> handler) {
  auto* notifier = new QSocketNotifier(0, QSocketNotifier::Read, qApp);
  auto buffer = std::make_shared<std::string>();
  QObject::connect(notifier, &QSocketNotifier::activated, [notifier, buffer, handler] {
    char chunk[256];
    ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n <= 0) {
      notifier->setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    buffer->append(chunk, static_cast<std::size_t>(n));
    for (auto end = buffer->find('\n'); end != std::string::npos; end = buffer->find('\n')) {
      std::string line = buffer->substr(0, end);
      buffer->erase(0, end + 1);
      handler(line);
    }
  });
}

struct Mover {
  std::string name;
  std::size_t sent = 0, received = 0;
  std::unique_ptr<Subprocess> process;
  int connection = -1;
};

int listenLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, 8);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

bool moveOnce(Mover& m) {
  if (!m.process->writeLine("go")) return false;
  std::string buffer(65536, 'r');
  for (std::size_t left = m.sent; left > 0;) {
    ssize_t n = ::read(m.connection, buffer.data(), std::min(left, buffer.size()));
    if (n <= 0) return false;
    left -= static_cast<std::size_t>(n);
  }
  for (std::size_t left = m.received; left > 0;) {
    ssize_t n = ::write(m.connection, buffer.data(), std::min(left, buffer.size()));
    if (n <= 0) return false;
    left -= static_cast<std::size_t>(n);
  }
  return m.process->readLine() == std::optional<std::string>("moved");
}

int processes(const std::string& folder, const std::vector<std::string>& specs, const fs::path& moverProgram) {
  Auxilo::SentrelAgent::launch();
  if (!pumpUntil([] { return Auxilo::SentrelAgent::isRunning(); })) {
    say("error the helper did not start");
    return 1;
  }
  Ostravo::Settings::interval.set(2.0);
  Ostravo::Controller::Dependencies parts;
  parts.database = std::make_shared<Ostravo::Database>(fs::path(std::getenv("XDG_DATA_HOME")) / "Persistence.sqlite");
  parts.addressLookup = [](Sondex::Ip::Completion) {};
  auto controller = Ostravo::Controller::make(std::move(parts));
  Ostravo::MainWindowPages::registerScenes();
  Ostravo::MainWindow main;
  main.open(controller);
  QWidget* window = main.windowController()->window();
  window->resize(900, 600);
  window->move(0, 0);
  auto* split = main.windowController()->splitViewController();
  split->sideBar().select(Ostravo::PageTitles::processes());
  auto* page = dynamic_cast<Ostravo::ProcessesViewController*>(split->contentPane().currentViewController().get());
  if (!page) {
    say("error no processes page");
    return 1;
  }

  std::uint16_t port = 0;
  int listener = listenLoopback(port);
  std::vector<Mover> movers;
  for (const auto& spec : specs) {
    Mover m;
    auto a = spec.find(':'), b = spec.rfind(':');
    m.name = spec.substr(0, a);
    m.sent = std::stoull(spec.substr(a + 1, b - a - 1));
    m.received = std::stoull(spec.substr(b + 1));
    m.process = std::make_unique<Subprocess>(
        (moverProgram.parent_path() / m.name).string(),
        std::vector<std::string>{std::to_string(port), std::to_string(m.sent), std::to_string(m.received)});
    m.connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m.process->readLine() != std::optional<std::string>("connected")) {
      say("error a mover did not connect");
      return 1;
    }
    movers.push_back(std::move(m));
  }
  auto rowOf = [&](const Mover& m) -> Sondex::SDProcessRef {
    for (const auto& p : page->model().processes()) {
      if (p->pid == m.process->pid()) return p;
    }
    return nullptr;
  };
  auto allSeen = [&] {
    for (const auto& m : movers) {
      auto found = controller->helper().trafficItems().find(m.name);
      if (found == controller->helper().trafficItems().end() ||
          !found->second->baselines.count(static_cast<std::uint64_t>(m.process->pid())))
        return false;
      if (!rowOf(m)) return false;
    }
    return true;
  };
  if (!pumpUntil(allSeen)) {
    say("error the movers were not seen");
    return 1;
  }
  // Move until one refresh shows every mover sending, then keep those rows.
  bool frozen = false;
  for (int round = 0; round < 10 && !frozen; ++round) {
    for (auto& m : movers) {
      if (!moveOnce(m)) {
        say("error a mover did not move");
        return 1;
      }
    }
    const std::uint64_t answers = dynamic_cast<Ostravo::HelperBridge&>(controller->helper()).answers();
    // The answer to the next request, then the page's reload after it.
    pumpUntil([&] { return dynamic_cast<Ostravo::HelperBridge&>(controller->helper()).answers() > answers; });
    const std::uint64_t folded = dynamic_cast<Ostravo::HelperBridge&>(controller->helper()).answers();
    pumpUntil([&] { return dynamic_cast<Ostravo::HelperBridge&>(controller->helper()).answers() > folded; });
    bool all = true;
    for (const auto& m : movers) {
      auto r = rowOf(m);
      all = all && r && r->sent > 0;
    }
    if (all) {
      controller->container().setInterval(std::nullopt);
      frozen = true;
    }
  }
  if (!frozen) {
    say("error no refresh showed every mover sending");
    return 1;
  }
  QHeaderView* header = page->tableView->horizontalHeader();
  std::string ready = "ready";
  for (int i = 0; i < 4; ++i) {
    QPoint centre(header->sectionViewportPosition(i) + header->sectionSize(i) / 2, header->height() / 2);
    QPoint global = header->viewport()->mapToGlobal(centre);
    ready += " " + std::to_string(global.x()) + " " + std::to_string(global.y());
  }
  QCoreApplication::processEvents();
  say(ready);
  readInput([&](const std::string& line) {
    if (line == "dark") {
      platform::setApplicationAppearance(platform::AppearanceName::dark);
      pumpUntil([] { return false; }, 500);
      say("dark");
      return;
    }
    if (line.rfind("report ", 0) != 0) return;
    QCoreApplication::processEvents();
    save(window, folder, line.substr(7));
    std::ofstream(folder + "/" + line.substr(7) + ".txt") << platform::describeWindows();
    std::string order;
    for (const auto& p : page->model().processes()) {
      for (const auto& m : movers) {
        if (p->pid == m.process->pid()) order += (order.empty() ? "" : ",") + m.name;
      }
    }
    say("state index=" + std::to_string(page->currentSortIndex()) +
        " ascending=" + std::to_string(page->currentlyAscending() ? 1 : 0) + " order=" + order);
  });
  QApplication::exec();
  for (auto& m : movers) {
    m.process->closeInput();
    m.process->wait();
    ::close(m.connection);
  }
  ::close(listener);
  Auxilo::SentrelAgent::terminate();
  QCoreApplication::processEvents();
  return 0;
}

int settings(const std::string& folder) {
  auto window = std::make_unique<platform::Window>(platform::Rect::make(0, 0, 480, 200));
  window->setContentViewController(std::make_unique<Ostravo::ServerSettingsViewController>());
  auto* page = dynamic_cast<Ostravo::ServerSettingsViewController*>(window->contentViewController());
  window->move(0, 0);
  window->show();
  page->viewDidAppear();
  pumpUntil([&] { return window->isVisible() && page->statusSwitch->isVisible(); });
  QCoreApplication::processEvents();
  // The box of the switch, on the screen.
  QStyleOptionButton option;
  option.initFrom(page->statusSwitch);
  QRect box = page->statusSwitch->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, page->statusSwitch);
  QPoint global = page->statusSwitch->mapToGlobal(box.center());
  std::string last;
  auto tell = [&] {
    std::string now = "switch=" + std::to_string(page->statusSwitch->isChecked() ? 1 : 0) +
                      " enabled=" + std::to_string(page->statusSwitch->isEnabled() ? 1 : 0) +
                      " running=" + std::to_string(Auxilo::SentrelAgent::isRunning() ? 1 : 0);
    if (now != last) say(now);
    last = now;
  };
  // The helper's announcements, as they arrive.
  Hostara::DistributedNotifications::addObserver(
      &last, [&](const auto&) { say("announced started"); }, Auxilo::HelperNotifications::helperStarted());
  Hostara::DistributedNotifications::addObserver(
      &last, [&](const auto&) { say("announced stopped"); }, Auxilo::HelperNotifications::helperStopped());
  say("ready " + std::to_string(global.x()) + " " + std::to_string(global.y()));
  tell();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, tell);
  poll.start(100);
  readInput([&](const std::string& line) {
    if (line.rfind("report ", 0) == 0) {
      QCoreApplication::processEvents();
      save(window.get(), folder, line.substr(7));
      say("saved");
    }
  });
  QApplication::exec();
  Hostara::DistributedNotifications::removeObserver(&last, std::nullopt);
  Auxilo::SentrelAgent::terminate();
  QCoreApplication::processEvents();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QApplication app(argc, argv);
  platform::setMainBundle(Ostravo::bundle());
  platform::setCurrentLocale("en_US");
  platform::installQtMainRunLoop();
  Ostravo::Settings::resetCache();
  const std::string folder = argv[1];
  const std::string mode = argv[2];
  if (mode == "settings") return settings(folder);
  if (mode != "processes" || argc < 4) return 2;
  std::vector<std::string> specs(argv + 4, argv + argc);
  return processes(folder, specs, argv[3]);
}
