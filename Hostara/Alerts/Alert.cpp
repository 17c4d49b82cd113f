#include "Hostara/Alerts/Alert.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <memory>

#include "Hostara/Resources.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"

namespace Hostara {
namespace {

QPointer<QMessageBox> shown;

QString localized(const char* key) { return QString::fromStdString(bundle().localizedString(key)); }

// A box with the texts and the buttons in the order given; the first is the
// default, the one at `escape` the Escape answer (also of closing the box).
// Its colours are the application's appearance, as the program's windows'
// are, not Qt's palette (light in a dark desktop without a Qt theme).
std::unique_ptr<QMessageBox> makeBox(QMessageBox::Icon icon, const std::string& message, const std::string& information,
                                     const QList<QString>& titles, QWidget* parent = nullptr, int escape = 0) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setPalette(platform::HostingView::paletteFor(platform::applicationAppearance()));
  // A box for the whole application comes above its floating windows
  // (About, the overlay), which would otherwise hide it while it waits.
  if (!parent) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  QList<QObject*> buttons;
  box->setIcon(icon);
  box->setText(QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(information));
  int n = 0;
  for (const QString& title : titles) {
    // The roles keep the order added on every desktop's button layout.
    auto* button = box->addButton(title, n == 0 ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    button->setObjectName(QStringLiteral("alertButton%1").arg(n));
    buttons.append(button);
    if (n == 0) box->setDefaultButton(button);
    if (n == escape) box->setEscapeButton(button);
    ++n;
  }
  box->setProperty("alertButtons", QVariant::fromValue(buttons));
  return box;
}

// The n-th button of a box, in the order added (kept by the box).
QAbstractButton* buttonAt(const QMessageBox& box, int n) {
  const QVariant v = box.property("alertButtons");
  const auto list = v.value<QList<QObject*>>();
  if (n < 0 || n >= list.size()) return nullptr;
  return static_cast<QPushButton*>(list[n]);
}

bool answeredWith(QMessageBox& box, int n) {
  return box.clickedButton() != nullptr && box.clickedButton() == buttonAt(box, n);
}

}  // namespace

QMessageBox* Alert::current() { return shown.data(); }

QAbstractButton* Alert::currentButton(int n) { return shown ? buttonAt(*shown, n) : nullptr; }

void Alert::showInformation(const std::string& message, const std::string& information) {
  auto box = makeBox(QMessageBox::Warning, message, information, {QStringLiteral("OK")});
  shown = box.get();
  box->exec();
}

bool Alert::confirm(const std::string& message, const std::string& information) {
  auto box = makeBox(QMessageBox::Warning, message, information, {localized("NO"), localized("YES")});
  shown = box.get();
  box->exec();
  return answeredWith(*box, 1);
}

void Alert::confirmSheet(QWidget* window, const std::string& message, const std::string& information,
                         std::function<void(bool)> completion) {
  auto answer = std::make_shared<std::function<void(bool)>>(std::move(completion));
  // Delivered from the loop, so never during this call, and only once.
  auto deliver = [answer](bool yes) {
    if (!*answer) return;
    auto call = std::move(*answer);
    *answer = nullptr;
    platform::mainRunLoop().post([call = std::move(call), yes] { call(yes); });
  };
  if (!window) {
    deliver(false);
    return;
  }
  auto* box =
      makeBox(QMessageBox::Information, message, information, {localized("NO"), localized("YES")}, window).release();
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, deliver] { deliver(answeredWith(*box, 1)); });
  // The window (and with it the box) went away unanswered.
  QObject::connect(box, &QObject::destroyed, [deliver] { deliver(false); });
  shown = box;
  box->open();
}

std::size_t Alert::choose(const std::string& message, const std::string& information,
                          const std::vector<std::string>& titles) {
  QList<QString> texts;
  for (const auto& title : titles) texts.append(QString::fromStdString(title));
  if (texts.isEmpty()) texts.append(localized("OK"));
  const int last = int(texts.size()) - 1;
  auto box = makeBox(QMessageBox::Information, message, information, texts, nullptr, last);
  shown = box.get();
  box->exec();
  for (int n = 0; n < last; ++n) {
    if (answeredWith(*box, n)) return std::size_t(n);
  }
  return std::size_t(last);
}

void Alert::requestText(const std::string& message, const std::string& information,
                        const std::optional<std::string>& defaultText,
                        const std::function<void(const std::string&, bool)>& completion) {
  // "OK" is the default, "CANCEL" the answer of Escape and of closing the box.
  auto box =
      makeBox(QMessageBox::NoIcon, message, information, {localized("OK"), localized("CANCEL")}, nullptr, /*escape=*/1);
  // "OK" answers with the text: its role is the accepting one here.
  auto* field = new QLineEdit(QString::fromStdString(defaultText.value_or("")));
  field->setObjectName(QStringLiteral("alertTextField"));
  box->setProperty("alertTextField", QVariant::fromValue<QObject*>(field));
  field->setFixedSize(192, 21);
  field->setFrame(true);
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  // The field sits below the texts, in the box's own grid.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addWidget(field, grid->rowCount(), 1, 1, grid->columnCount() - 1);
  }
  shown = box.get();
  box->exec();
  if (completion) completion(field->text().toStdString(), answeredWith(*box, 0));
}

}  // namespace Hostara
