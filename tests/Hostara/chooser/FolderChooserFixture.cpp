// Shows a window and asks for a folder with the folder permissions' chooser.
// Arguments: <defaults folder> <start folder> <picture file>. Prints
// "SHOWN <window id>" once the chooser is up (after taking a picture of the
// screen), then "CHOSEN <path>" or "NONE", and "COUNT <n>", and ends.

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "Hostara/Permissions/FolderPermissions.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Window.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  QApplication app(argc, argv);
  platform::UserDefaults::setRootFolder(argv[1]);
  platform::Window window(platform::Rect::make(0, 0, 300, 200));
  window.setTitle("Folder chooser fixture");
  window.show();

  Hostara::FolderPermissions permissions(platform::UserDefaults::suite("chooser"));
  permissions.requestAccess(&window, argv[2], [&](std::optional<std::filesystem::path> granted) {
    std::printf("%s %s\n", granted ? "CHOSEN" : "NONE", granted ? granted->c_str() : "");
    std::printf("COUNT %ld\n", permissions.count());
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QApplication::quit);
  });
  std::string picture = argv[3];
  QTimer::singleShot(1500, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(picture));
      std::printf("SHOWN %llu\n", static_cast<unsigned long long>(dialog->winId()));
      std::fflush(stdout);
    }
  });
  return app.exec();
}
