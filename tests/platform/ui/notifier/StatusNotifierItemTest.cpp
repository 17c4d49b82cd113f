// Status items as status notifier items, against a panel double (watcher
// and host) on the test's private session bus.

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <set>

#include "platform/ui/DBusMenu.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/StatusNotifierItem.h"
#include "tests/platform/ui/notifier/PanelDouble.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;
using testing_support::MenuNode;
using testing_support::PanelDouble;
using testing_support::pumpUntil;
using testing_support::SignalCounter;

// A view painted in one flat colour, so that a pixel read back from the item's picture tells which
// view drew it.
class Swatch : public View {
 public:
  Swatch(const Rect& frame, Color color) : View(frame), color_(std::move(color)) {}
  void draw(GraphicsContext& c, const Rect&) override { c.fillRect(bounds(), color_); }
  // Asks for a redraw as well as storing the colour; the test that waits for NewIcon relies on
  // this request alone.
  void setColor(Color color) {
    color_ = std::move(color);
    setNeedsDisplay();
  }

 private:
  Color color_;
};

// The label the panel reads is these two joined by a space: "↑ 2 KB/s ↓ 1.05 MB/s".
const std::vector<std::string> kRates = {"↑ 2 KB/s", "↓ 1.05 MB/s"};
const std::string kGuide = "↑ 888.88 MB/s ↓ 888.88 MB/s";
// The same two rates as kRates, split into direction, value, decimals and unit, from which the
// small icons are drawn.
const std::vector<IconReading> kReadings = {{IconReading::Direction::Up, 2, 0, "KB/s", {}},
                                            {IconReading::Direction::Down, 1.05, 2, "MB/s", {}}};

// The panel and the runtime folder are shared by the whole suite, while each test makes its own
// item with makeItem(). The watcher outlives the single test, so each test takes its item off the
// status bar before it ends.
class StatusNotifierItemTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The named icons go to the runtime folder: the test's own.
    runtime_ = new testing_support::TempFolder();
    ::chmod(runtime_->path().c_str(), 0700);
    // Set before the application and the status bar are first used, so that nothing picks up the
    // real user's runtime folder. The mode 0700 is what the XDG rules ask of such a folder.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_->path().string()));
    testing_support::qtApplication();
    panel_ = new PanelDouble();
    ASSERT_TRUE(panel_->watcher().start());
    // The watcher is there before the bar is first used: the items become
    // status notifier items.
    ASSERT_EQ(StatusBar::system().mode(), StatusBar::Mode::Notifier);
  }
  static void TearDownTestSuite() {
    // The panel's destructor stops the watcher and closes its bus connection; the folder goes
    // after it.
    delete panel_;
    panel_ = nullptr;
    delete runtime_;
    runtime_ = nullptr;
  }

  // A status item hosting a red and a blue view, registered with the watcher.
  StatusItemRef makeItem() {
    StatusItemRef item = StatusBar::system().statusItem();
    // Red covers x from 0 to 39 and blue the 50 pixels from 40 on, so a pixel 10 in from either
    // end lies well inside one colour. The pointer is kept for tests that redraw or recolour the
    // view, which they do only before removing the item.
    red_ = new Swatch(Rect::make(0, 0, 40, 22), Color::rgba(1, 0, 0));
    item->button()->addSubview(red_);
    item->button()->addSubview(new Swatch(Rect::make(40, 0, 50, 22), Color::rgba(0, 0, 1)));
    item->setTexts(kRates, kGuide);
    item->setReadings(kReadings);
    // The bus name serves both as the address of the panel's calls and as the key in the watcher's
    // list. The watcher keeps a bus name as sent; a registration by path would be listed with the
    // caller's name in front and would not match.
    service_ = item->notifierItem()->serviceName();
    EXPECT_TRUE(pumpUntil([&] { return panel_->watcher().items.contains(service_); }));
    // A second wait is needed because the watcher lists the item before it sends its reply, so the
    // item can learn of its registration only later.
    EXPECT_TRUE(pumpUntil([&] { return item->notifierItem()->isRegistered(); }));
    // The first picture is rendered on the next turn of the event loop.
    EXPECT_TRUE(pumpUntil([&] { return !item->renderedImage().isNull(); }));
    return item;
  }

  static PanelDouble* panel_;
  static testing_support::TempFolder* runtime_;
  // Fresh for each test, since gtest builds a new fixture object every time; only the static
  // members above carry over.
  Swatch* red_ = nullptr;
  QString service_;
};

PanelDouble* StatusNotifierItemTest::panel_ = nullptr;
testing_support::TempFolder* StatusNotifierItemTest::runtime_ = nullptr;

// Every file below the folder.
std::set<std::string> filesBelow(const std::filesystem::path& folder) {
  // Paths are relative and sorted, so two snapshots compare with ==. A folder that cannot be
  // opened gives an empty set instead of an exception, so the check after removal holds whether
  // the item empties its folder or deletes it too.
  std::set<std::string> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) out.insert(std::filesystem::relative(it->path(), folder).string());
  }
  return out;
}

// Follows one icon from the properties to the files on disk, then through an unchanged tick, three
// changes and the item's removal.
TEST_F(StatusNotifierItemTest, HostsThatDrawANamedIconFindThePictureUnderTheThemePath) {
  StatusItemRef item = makeItem();
  QVariantMap p = panel_->properties(service_);
  const QString name = p.value("IconName").toString();
  const QString path = p.value("IconThemePath").toString();
  ASSERT_FALSE(name.isEmpty());
  ASSERT_FALSE(path.isEmpty());
  const std::filesystem::path folder = path.toStdString();
  // In the user's runtime folder, closed to others.
  EXPECT_EQ(folder.string().rfind(runtime_->path().string(), 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must be exactly read,
  // write and search for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The name resolves: beside the path, and in the theme's layout for each size.
  QImage flat(path + "/" + name + ".png");
  EXPECT_EQ(flat.size(), QSize(22, 22));
  // Counts nearly opaque pixels. Of the 22 x 22 = 484 there must be more than 40, so a blank or
  // barely visible picture fails.
  int ink = 0;
  for (int y = 0; y < flat.height(); ++y) {
    for (int x = 0; x < flat.width(); ++x) ink += flat.pixelColor(x, y).alpha() > 200;
  }
  EXPECT_GT(ink, 40);
  for (int side : {22, 32, 48}) {
    // For side 22 this is <path>/hicolor/22x22/apps/<name>.png; the second marker is filled in
    // twice.
    QImage sized(QString("%1/hicolor/%2x%2/apps/%3.png").arg(path).arg(side).arg(name));
    EXPECT_EQ(sized.size(), QSize(side, side)) << side;
  }

  // An unchanged tick writes nothing and names nothing new.
  const auto before = filesBelow(folder);
  SignalCounter counter;
  panel_->listen(service_, counter);
  testing_support::settle();
  // Signals left over from making the item have arrived by now and are dropped, so the counts
  // below belong to the tick alone.
  counter.counts.clear();
  item->setReadings(kReadings);
  item->setTexts(kRates, kGuide);
  // The view is drawn again in the same colour, so a redraw does take place but yields the same
  // picture. Only a change of content may lead to a new name.
  red_->setNeedsDisplay();
  item->renderNow();
  testing_support::settle();
  EXPECT_EQ(filesBelow(folder), before);
  EXPECT_EQ(counter.counts["NewIcon"], 0);
  EXPECT_EQ(panel_->properties(service_).value("IconName").toString(), name);

  // Each change names a new picture; only the latest two stay.
  for (double value : {3.0, 4.0, 5.0}) {
    // Starts from the original readings, whose value is 2, so 3, 4 and 5 each differ from the one
    // before and each calls for a new picture.
    auto readings = kReadings;
    readings[0].value = value;
    item->setReadings(readings);
  }
  const QString latest = panel_->properties(service_).value("IconName").toString();
  EXPECT_NE(latest, name);
  EXPECT_TRUE(QFile::exists(path + "/" + latest + ".png"));
  EXPECT_FALSE(QFile::exists(path + "/" + name + ".png"));
  // Two pictures of four files each: the flat one and those for 22, 32 and 48 pixels. After the
  // values 3, 4 and 5, the pictures for 4 and 5 are left.
  EXPECT_EQ(filesBelow(folder).size(), 2u * 4u);
  // A removed item takes its pictures along.
  StatusBar::system().removeStatusItem(item);
  // The test's own reference goes too, so the check does not depend on whether the files leave
  // with the removal or with the last reference.
  item.reset();
  EXPECT_TRUE(filesBelow(folder).empty());
}

// The property names come from the item's own introspection data, so a property declared there but
// missing from the list of required ones is asked for as well. Each must answer to Get and also
// appear in GetAll.
TEST_F(StatusNotifierItemTest, EveryPropertyOfTheInterfaceAnswers) {
  StatusItemRef item = makeItem();
  QDBusMessage xml = panel_->call(service_, "/StatusNotifierItem", "org.freedesktop.DBus.Introspectable", "Introspect");
  ASSERT_EQ(xml.type(), QDBusMessage::ReplyMessage) << xml.errorMessage().toStdString();
  QStringList names;
  // The raw string needs the delimiter "re" because the pattern itself contains )" and would
  // otherwise end there.
  QRegularExpression property(R"re(<property name="(\w+)")re");
  for (auto it = property.globalMatch(xml.arguments().value(0).toString()); it.hasNext();)
    names << it.next().captured(1);
  for (const char* required : {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "Menu", "ItemIsMenu",
                               "IconName", "IconPixmap", "OverlayIconName", "OverlayIconPixmap", "AttentionIconName",
                               "AttentionIconPixmap", "AttentionMovieName", "ToolTip"})
    EXPECT_TRUE(names.contains(required)) << required;
  const QVariantMap all = panel_->properties(service_);
  for (const QString& name : names) {
    QDBusMessage reply = panel_->call(service_, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                      {QString("org.kde.StatusNotifierItem"), name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << name.toStdString() << ": " << reply.errorMessage().toStdString();
    EXPECT_TRUE(all.contains(name)) << name.toStdString();
  }
  StatusBar::system().removeStatusItem(item);
}

TEST_F(StatusNotifierItemTest, RegistersAndOffersRowLabelGuideAndToolTip) {
  StatusItemRef item = makeItem();
  EXPECT_TRUE(item->notifierItem()->isRegistered());
  QVariantMap p = panel_->properties(service_);
  ASSERT_FALSE(p.isEmpty());
  EXPECT_EQ(p.value("Status").toString(), "Active");
  EXPECT_EQ(p.value("XAyatanaLabel").toString(), QString::fromUtf8("↑ 2 KB/s ↓ 1.05 MB/s"));
  EXPECT_EQ(p.value("XAyatanaLabelGuide").toString(), QString::fromStdString(kGuide));
  // The menu is given as an object path; the menu tests send their calls to this same path.
  EXPECT_EQ(qdbus_cast<QDBusObjectPath>(p.value("Menu")).path(), "/MenuBar");

  // The row at its own width (red left of blue), then square icons.
  auto pictures = PanelDouble::pictures(p.value("IconPixmap"));
  // The first picture is the wide row; at least one square icon must follow for hosts with a
  // square slot.
  ASSERT_GE(pictures.size(), 2u);
  const auto& row = pictures.front();
  EXPECT_EQ(row.width, item->renderedImage().width());
  EXPECT_EQ(row.height, item->renderedImage().height());
  EXPECT_GT(row.width, 2 * row.height);
  // Row 11 is about the middle of the 22 pixel height. The exact match also checks the byte order,
  // as at() reads alpha, red, green and blue in turn.
  EXPECT_EQ(row.at(10, 11), QColor(255, 0, 0, 255));
  EXPECT_EQ(row.at(row.width - 10, 11), QColor(0, 0, 255, 255));
  for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].width, pictures[i].height);

  auto [title, text] = PanelDouble::toolTip(p.value("ToolTip"));
  EXPECT_FALSE(title.isEmpty());
  EXPECT_TRUE(text.contains(QString::fromUtf8("↑ 2 KB/s"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("↓ 1.05 MB/s"))) << text.toStdString();

  // Hidden, the item is passive.
  item->setVisible(false);
  EXPECT_EQ(panel_->properties(service_).value("Status").toString(), "Passive");
  StatusBar::system().removeStatusItem(item);
}

TEST_F(StatusNotifierItemTest, OneNewLabelPerChangeAndNothingForAnUnchangedTick) {
  StatusItemRef item = makeItem();
  SignalCounter counter;
  panel_->listen(service_, counter);
  testing_support::settle();
  counter.counts.clear();

  // An unchanged tick: the same texts and a redraw of the same picture.
  item->setTexts(kRates, kGuide);
  red_->setNeedsDisplay();
  item->renderNow();
  // That a signal did not come can only be told after giving it time; reading the counts at once
  // would miss one still under way.
  testing_support::settle();
  EXPECT_EQ(counter.counts["XAyatanaNewLabel"], 0);
  EXPECT_EQ(counter.counts["NewIcon"], 0);

  // A rate changes: one label, carrying the new text and the same guide.
  item->setTexts({"↑ 3 KB/s", "↓ 1.05 MB/s"}, kGuide);
  ASSERT_TRUE(pumpUntil([&] { return counter.counts["XAyatanaNewLabel"] >= 1; }));
  // The wait above ends at the first signal. Settling lets a surplus second one arrive, so that
  // the count of exactly 1 means something.
  testing_support::settle();
  EXPECT_EQ(counter.counts["XAyatanaNewLabel"], 1);
  EXPECT_EQ(counter.lastArguments["XAyatanaNewLabel"].value(0), QString::fromUtf8("↑ 3 KB/s ↓ 1.05 MB/s"));
  EXPECT_EQ(panel_->properties(service_).value("XAyatanaLabel").toString(), QString::fromUtf8("↑ 3 KB/s ↓ 1.05 MB/s"));

  // The picture changes: one new icon.
  counter.counts.clear();
  // No renderNow() here: the new picture has to come from the redraw request and the event loop.
  red_->setColor(Color::rgba(0, 1, 0));
  ASSERT_TRUE(pumpUntil([&] { return counter.counts["NewIcon"] >= 1; }));
  testing_support::settle();
  EXPECT_EQ(counter.counts["NewIcon"], 1);
  auto row = PanelDouble::pictures(panel_->properties(service_).value("IconPixmap")).front();
  EXPECT_EQ(row.at(10, 11), QColor(0, 255, 0, 255));
  StatusBar::system().removeStatusItem(item);
}

// The labels of a layout's entries, submenus as "title > entry".
void collectLabels(const MenuNode& node, const QString& prefix, QStringList& out) {
  // Goes depth first and lists an entry before its children, so "Adapter" is followed by "Adapter
  // > eth0". A separator has no label to show and is listed as "-".
  for (const MenuNode& child : node.children) {
    QString label = child.properties.value("type").toString() == "separator"
                        ? QString("-")
                        : child.properties.value("label").toString();
    out << prefix + label;
    if (!child.children.empty()) collectLabels(child, prefix + label + " > ", out);
  }
}

// Searches depth first and returns the first match, or null. The pointer leads into the given tree
// and is valid only until that tree is destroyed or assigned anew. The label of the starting node
// itself is not compared.
const MenuNode* findLabel(const MenuNode& node, const QString& label) {
  for (const MenuNode& child : node.children) {
    if (child.properties.value("label").toString() == label) return &child;
    if (const MenuNode* found = findLabel(child, label)) return found;
  }
  return nullptr;
}

TEST_F(StatusNotifierItemTest, TheMenuListsEveryEntryAndAClickRunsItsAction) {
  StatusItemRef item = makeItem();
  auto menu = std::make_shared<Menu>();
  // Counts the refills and also goes into an entry's label, so a layout read by the panel shows
  // which refill it came from.
  int opened = 0;
  std::vector<std::string> ran;
  // Like the application's menu: filled afresh each time it opens.
  menu->menuNeedsUpdate = [&](Menu& m) {
    ++opened;
    m.removeAllItems();
    m.addItem("Open", [&](MenuItem&) { ran.push_back("Open"); });
    // The underscores test the escaping: a menu label on the bus uses a single one to mark the
    // access key, so literal ones must arrive doubled, as "Start__on__login".
    auto checked = m.addItem("Start_on_login", [&](MenuItem&) { ran.push_back("login"); });
    checked->setState(MenuItem::State::On);
    auto disabled = m.addItem("Busy", [&](MenuItem&) { ran.push_back("Busy"); });
    disabled->setEnabled(false);
    m.addItem(MenuItem::separator());
    auto sub = std::make_shared<Menu>();
    sub->addItem("eth0", [&](MenuItem&) { ran.push_back("eth0"); })->setState(MenuItem::State::On);
    sub->addItem("wlan0", [&](MenuItem&) { ran.push_back("wlan0"); });
    auto adapters = std::make_shared<MenuItem>("Adapter");
    adapters->setSubmenu(sub);
    m.addItem(adapters);
    // The count was raised before this, so the first fill says "opened 1". Having no action, the
    // entry is expected to be disabled.
    m.addItem("opened " + std::to_string(opened), nullptr);
    m.addItem(
        "Quit", [&](MenuItem&) { ran.push_back("Quit"); }, "Ctrl+Q");
  };
  item->setMenu(menu);

  // Id 0 is the root. A panel sends this before it shows the menu, which gives the item the chance
  // to refill it.
  QDBusMessage shown = panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0});
  ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
  // Asks for the root's layout at every depth (-1), with an empty list of names standing for all
  // properties.
  QDBusMessage reply =
      panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // The first value of the reply is the layout's revision; the root entry is the second.
  MenuNode root = testing_support::readMenuNode(reply.arguments().at(1).value<QDBusArgument>());
  QStringList labels;
  collectLabels(root, "", labels);
  // The expected label uses the current count, because the number of refills up to this point is
  // not fixed.
  EXPECT_THAT(labels, testing::ElementsAre("Open", "Start__on__login", "Busy", "-", "Adapter", "Adapter > eth0",
                                           "Adapter > wlan0", QString("opened %1").arg(opened), "Quit"));

  const MenuNode* login = findLabel(root, "Start__on__login");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->properties.value("toggle-type").toString(), "checkmark");
  EXPECT_EQ(login->properties.value("toggle-state").toInt(), 1);
  const MenuNode* busy = findLabel(root, "Busy");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->properties.value("enabled"), QVariant(false));
  const MenuNode* adapter = findLabel(root, "Adapter");
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->properties.value("children-display").toString(), "submenu");
  const MenuNode* status = findLabel(root, QString("opened %1").arg(opened));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->properties.value("enabled"), QVariant(false));  // no action
  const MenuNode* quit = findLabel(root, "Quit");
  ASSERT_TRUE(quit);
  // The protocol writes a shortcut as a list of key combinations, each a list of keys, with the
  // modifier spelled "Control"; "Ctrl+Q" becomes one combination of two keys.
  EXPECT_EQ(qdbus_cast<QList<QStringList>>(quit->properties.value("shortcut")), (QList<QStringList>{{"Control", "Q"}}));

  // A click on an entry of the submenu runs its action; a disabled one runs nothing.
  const MenuNode* wlan = findLabel(root, "wlan0");
  ASSERT_TRUE(wlan);
  // The arguments are the entry's id, the kind of event, a variant of data and a timestamp, which
  // must be unsigned to fit the method's signature.
  QDBusMessage clicked = panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                      {wlan->id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  ASSERT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
  panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "Event",
               {busy->id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  ASSERT_TRUE(pumpUntil([&] { return !ran.empty(); }));
  // Gives the click on the disabled entry time to show an effect, so that "wlan0" alone proves it
  // had none.
  testing_support::settle();
  EXPECT_THAT(ran, testing::ElementsAre("wlan0"));

  // Opening again brings the entries that change up to date, under the same ids.
  int before = opened;
  shown = panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0});
  EXPECT_GT(opened, before);
  reply = panel_->call(service_, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{}});
  // This replaces the tree that login, busy, wlan and the other pointers lead into, so none of
  // them may be used from here on.
  root = testing_support::readMenuNode(reply.arguments().at(1).value<QDBusArgument>());
  EXPECT_TRUE(findLabel(root, QString("opened %1").arg(opened)));
  StatusBar::system().removeStatusItem(item);
}

TEST_F(StatusNotifierItemTest, AfterAPanelRestartTheItemRegistersAgain) {
  StatusItemRef item = makeItem();
  // Taken as a baseline, so the test asks for exactly one registration more, whatever the count
  // was before.
  const int before = item->notifierItem()->registrations();
  panel_->watcher().stop();
  // The item has to notice that the watcher's name is gone before the watcher returns. stop() also
  // cleared the list, so finding the service there later proves a new registration.
  ASSERT_TRUE(pumpUntil([&] { return !item->notifierItem()->isRegistered(); }));
  ASSERT_TRUE(panel_->watcher().start());
  ASSERT_TRUE(pumpUntil([&] { return panel_->watcher().items.contains(service_); }));
  EXPECT_TRUE(pumpUntil([&] { return item->notifierItem()->registrations() == before + 1; }));
  // What the panel reads afterwards is the item's current state.
  EXPECT_EQ(panel_->properties(service_).value("XAyatanaLabel").toString(), QString::fromUtf8("↑ 2 KB/s ↓ 1.05 MB/s"));
  StatusBar::system().removeStatusItem(item);
  // A removed item leaves the bus.
  EXPECT_TRUE(pumpUntil([&] { return !panel_->bus().interface()->isServiceRegistered(service_).value(); }));
}

}  // namespace
