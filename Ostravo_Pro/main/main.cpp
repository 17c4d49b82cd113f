// Ostravo: the network monitor in the desktop's status area.
//
//   Ostravo [--bar-window] [--screenshot FILE] [--describe-windows FILE]
//           [--screenshot-interval SECONDS]
//
// Start-up: one instance per user (a second one says so and ends), then the
// Qt application with its run loop, the desktop's light or dark appearance
// and the desktop's notification service, then the application delegate.
// SIGTERM, SIGINT and SIGHUP end the program as the menu's quit does, which
// saves the traffic history; web requests still open are cancelled then, so
// quitting never waits for them.

#include <QApplication>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Hostara/Alerts/Alert.h"
#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/SingleInstance.h"
#include "Ostravo_Pro/main/RowScreenshots.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UrlSession.h"
#include "platform/core/UserNotifications.h"
#include "platform/kernel/proc/TerminationSignals.h"
#include "platform/qt/DBusNotificationCenter.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/DesktopAppearance.h"
#include "platform/ui/IconTheme.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WindowDescription.h"

namespace {

// The running application delegate, for the exit handler; null once it quit.
Ostravo::AppDelegate* liveDelegate = nullptr;

constexpr const char* kUsage =
    "Usage: Ostravo [options]\n"
    "\n"
    "Shows the network's upload and download rates and traffic in the desktop's\n"
    "status area (a tray icon, or a small bar window at the top right of the\n"
    "screen where the desktop has no tray).\n"
    "\n"
    "Options:\n"
    "  --bar-window                 show the widget row in the bar window even where\n"
    "                               the desktop has a tray (a tray's square slot\n"
    "                               shrinks a wide row)\n"
    "  --screenshot FILE            write a picture of the widget row to FILE (PNG)\n"
    "                               every few seconds and log the rates it shows\n"
    "  --describe-windows FILE      write what the open windows show (texts and their\n"
    "                               places on the screen) to FILE as often\n"
    "  --screenshot-interval SECS   seconds between two pictures or descriptions\n"
    "                               (default 3)\n"
    "  -h, --help                   show this text\n"
    "\n"
    "Qt's own options (-platform, -display, ...) are accepted as well.\n";

struct Options {
  bool help = false;
  bool barWindow = false;
  std::optional<std::string> screenshot;
  std::optional<std::string> describeWindows;
  double screenshotInterval = 3;
  // Everything that is not ours, for Qt (the program's name first).
  std::vector<char*> rest;
};

// Qt's own command-line options that Ostravo lets through: those that take
// a value (as the next argument or after "="), and those that do not.
constexpr std::string_view kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name"};
constexpr std::string_view kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments a Qt option takes at argv[i] (1 or 2); 0 when it is none.
int qtOptionLength(int argc, char** argv, int i) {
  std::string_view arg = argv[i];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  arg.remove_prefix(arg.compare(0, 2, "--") == 0 ? 2 : 1);
  auto equals = arg.find('=');
  std::string_view name = arg.substr(0, equals);
  for (std::string_view option : kQtValueOptions) {
    if (name != option) continue;
    if (equals != std::string_view::npos) return 1;
    return i + 1 < argc ? 2 : 0;
  }
  for (std::string_view option : kQtFlagOptions) {
    if (arg == option) return 1;
  }
  return 0;
}

std::optional<double> seconds(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, error] = std::from_chars(text, end, value);
  if (error != std::errc() || ptr != end || !(value >= 0.5) || value > 3600) return std::nullopt;
  return value;
}

// Reads our options; the error text when the command line cannot be used.
std::optional<std::string> parse(int argc, char** argv, Options& options) {
  options.rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--bar-window") {
      options.barWindow = true;
    } else if (arg == "--screenshot") {
      const char* file = value();
      if (!file || !*file) return "--screenshot needs a file name";
      options.screenshot = file;
    } else if (arg == "--describe-windows") {
      const char* file = value();
      if (!file || !*file) return "--describe-windows needs a file name";
      options.describeWindows = file;
    } else if (arg == "--screenshot-interval") {
      const char* text = value();
      auto parsed = text ? seconds(text) : std::nullopt;
      if (!parsed) return "--screenshot-interval needs a number of seconds from 0.5 to 3600";
      options.screenshotInterval = *parsed;
    } else if (int length = qtOptionLength(argc, argv, i)) {
      for (int k = 0; k < length; ++k) options.rest.push_back(argv[i + k]);
      i += length - 1;
    } else {
      return "unknown option " + arg;
    }
  }
  return std::nullopt;
}

// Whether Qt can show anything: a display, or a platform named in the
// environment or on the command line (such as offscreen).
bool hasDisplay(const Options& options) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (const char* arg : options.rest) {
    if (arg && std::strcmp(arg, "-platform") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  static Options options;
  if (auto error = parse(argc, argv, options)) {
    std::fprintf(stderr, "Ostravo: %s\n\n%s", error->c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  if (!hasDisplay(options)) {
    std::fputs(
        "Ostravo: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it on a desktop,\n"
        "or with scripts/run.sh, which runs it on a virtual X server and writes pictures of its widget row.\n",
        stderr);
    return 1;
  }

  auto instance = Ostravo::SingleInstance::acquire();
  if (!instance.mayStart()) return 1;

  static int qtArgc = static_cast<int>(options.rest.size());
  options.rest.push_back(nullptr);
  QApplication app(qtArgc, options.rest.data());
  if (qtArgc > 1) {  // what Qt did not take after all
    std::fprintf(stderr, "Ostravo: unknown option %s\n\n%s", options.rest[1], kUsage);
    return 2;
  }
  QApplication::setApplicationName("Ostravo");
  QApplication::setQuitOnLastWindowClosed(false);
  // The desktop entry the windows belong to: the application's identifier on
  // Wayland; on X11 the entry's StartupWMClass names the windows' class,
  // which is the application's name. The windows' icon is the entry's.
  QGuiApplication::setDesktopFileName(Ostravo::Controller::bundleIdentifier);

  platform::setMainBundle(Ostravo::bundle());
  if (auto svg = Ostravo::bundle().data(Ostravo::kApplicationIconResource)) {
    platform::IconTheme::setApplicationIcon(
        Ostravo::kApplicationIconName,
        *platform::Image::fromSvg(Ostravo::kApplicationIconName, std::string(*svg), false));
  }
  platform::installQtMainRunLoop();
  platform::followDesktopAppearance();
  platform::setUserNotificationCenter(std::make_shared<platform::DBusNotificationCenter>());
  // An address nothing could open (no xdg-open, no desktop portal) is
  // shown to the user, who can open it by hand.
  platform::Workspace::setCannotOpenHandler([](const std::string& url) {
    std::string information = platform::mainBundle().localizedString("CANNOT_OPEN_ADDRESS_INFO");
    if (auto at = information.find("%@"); at != std::string::npos) information.replace(at, 2, url);
    Hostara::Alert::showInformation(platform::mainBundle().localizedString("CANNOT_OPEN_ADDRESS"), information);
  });
  if (options.barWindow) platform::StatusBar::preferBarWindow();

  std::unique_ptr<Ostravo::AppDelegate> delegate;
  platform::kernel::TerminationSignals::install([&delegate](int signal) {
    platform::logInfo("Ostravo/app", "Signal {} received; quitting", signal);
    if (delegate) {
      delegate->quit();
    } else {
      QCoreApplication::quit();
    }
  });

  delegate = std::make_unique<Ostravo::AppDelegate>();
  std::unique_ptr<Ostravo::RowScreenshots> screenshots;
  QTimer descriptions;
  QTimer::singleShot(0, [&] {
    delegate->applicationDidFinishLaunching();
    // Qt ends the program with exit() when the connection to the X server is
    // lost (the desktop session went away first): the history is saved then
    // too. Registered after launching, so it runs before anything made during
    // launching is destroyed.
    liveDelegate = delegate.get();
    std::atexit([] {
      if (!liveDelegate) return;
      platform::UrlSession::cancelAllTasks();
      liveDelegate->applicationWillTerminate();
      platform::endMainRunLoop();
    });
    if (options.screenshot) {
      screenshots = std::make_unique<Ostravo::RowScreenshots>(*options.screenshot, options.screenshotInterval,
                                                              delegate->menuBarController().mainItem()->item(),
                                                              delegate->controller());
      platform::logInfo("Ostravo/screenshot", "A picture of the widget row goes to {} every {} s", *options.screenshot,
                        options.screenshotInterval);
      screenshots->start();
    }
    if (options.describeWindows) {
      // Written beside the file under a new name and renamed over it, so a
      // reader never sees half a description.
      QObject::connect(&descriptions, &QTimer::timeout, [] {
        if (!platform::writeFileAtomically(*options.describeWindows, platform::describeWindows())) {
          platform::logWarning("Ostravo/screenshot", "Cannot write the description of the windows to {}",
                               *options.describeWindows);
        }
      });
      descriptions.start(static_cast<int>(options.screenshotInterval * 1000));
    }
  });
  QApplication::exec();

  // The orderly end: first the work that would answer later is stopped (web
  // requests in flight are cancelled, their answers dropped), then the
  // history is saved, what was posted runs, everything the delegate owns
  // goes (its timers, monitors and watches stop with it), and the loop ends:
  // whatever a thread still posts is dropped instead of reaching the
  // application object, which goes last.
  platform::UrlSession::cancelAllTasks();
  delegate->applicationWillTerminate();
  // What was posted for the loop's next turn still runs, while everything it
  // may release is alive: a window closed on the way out is released there,
  // with the pages that hold the controller. Left to the application's
  // destructor, the controller would stop its timers after Qt's own objects
  // were gone.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  platform::kernel::TerminationSignals::uninstall();
  screenshots.reset();
  liveDelegate = nullptr;
  delegate.reset();
  platform::endMainRunLoop();
  return 0;
}
