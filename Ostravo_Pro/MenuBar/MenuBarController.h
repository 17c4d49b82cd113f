#pragma once
// The model of the status item's widget row. It is made once, when the
// controller is built: it parses the layout string into widget views, keeps
// them (it owns them) in status-bar order, answers the row's width and
// writes the layout string back after every change a user makes.
//
// Layout string: widget entries separated by ";", fields by ","; field 0 is
// the kind ("0" to "6", compared exactly), the rest are data-store keys.
// The string is the user's data, so the parse never fails and never writes
// the setting:
// - an entry of an unknown kind (also an empty entry) is skipped;
// - missing or surplus keys fall back to the defaults below;
// - a string that yields no widget at all (empty, or nothing but garbage)
//   shows the default row "1,N_S_UL,N_S_DL";
// - rows are cut after maxWidgets widgets;
// each with a log line (at most loggedMistakes lines for each kind of
// mistake, then one line counting the rest). The setting is only rewritten by a later change of
// the row (saveLayout), which writes the row as it stands.
//
// The row keeps measured what it shows of what is measured only on request:
// while one of its widgets shows the task count ("TASKS"), it holds a task
// request of the processor controller it was given, and while one shows the
// connection count ("CONNECTIONS") a request of the connection counter it
// was given; each is taken when the layout comes to show the count and
// released when it no longer does.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/MenuBar/IMenuBarController.h"
#include "Ostravo_Pro/MenuBar/Widget.h"
#include "Sondex/System/ProcessorController.h"

namespace Ostravo {

class MenuBarController final : public IMenuBarController, public IMenuBarWidgetDelegate {
 public:
  // More widgets than fit any screen's bar are cut off at this count.
  static constexpr std::size_t maxWidgets = 64;
  // Log lines of one kind of mistake in a layout string.
  static constexpr std::size_t loggedMistakes = 10;

  // Parses Settings::menuBarString().
  MenuBarController();
  // Parses the given layout string (the setting is not read).
  explicit MenuBarController(const std::string& layout);
  ~MenuBarController() override;
  MenuBarController(const MenuBarController&) = delete;
  MenuBarController& operator=(const MenuBarController&) = delete;

  // IMenuBarController
  const std::vector<IMenuBarWidget*>& widgets() const override { return widgets_; }
  const std::vector<platform::View*>& views() const override { return views_; }
  double width() const override;
  std::string serialize() const override;
  void removeWidget(std::size_t index) override;
  void insertWidget(const std::string& kind, std::size_t index) override;
  void swapWidgets(std::size_t from, std::size_t to) override;

  // IMenuBarWidgetDelegate: stores serialize() as the layout setting.
  void saveLayout() override;

  void setProcessor(std::weak_ptr<Sondex::IProcessorController> processor) override;
  bool holdsTaskRequest() const override { return static_cast<bool>(tasks_); }
  void setConnectionCounter(std::function<Sondex::SamplingRequest()> request) override;
  bool holdsConnectionRequest() const override { return static_cast<bool>(connections_); }
  // Whether a widget of the row shows the key.
  bool shows(const std::string& key) const;

  // The widgets of a layout string, with the rules above.
  static std::vector<std::unique_ptr<IMenuBarWidget>> parse(const std::string& layout);
  // The widget of one entry: its kind and the fields after it. Null for a
  // kind outside the seven.
  static std::unique_ptr<IMenuBarWidget> makeWidget(const std::string& kind,
                                                    const std::vector<std::string>& parameters);
  // The widget of a whole entry as serialize() writes it ("1,N_S_UL,N_S_DL"):
  // makeWidget of its first field and the rest. Null for an unknown kind.
  static std::unique_ptr<IMenuBarWidget> makeEntryWidget(const std::string& entry);
  // The widget a drop from the palette inserts; null for an unknown kind.
  static std::unique_ptr<IMenuBarWidget> makeDefaultWidget(const std::string& kind);

 private:
  void refreshLists();
  // Takes or releases the task and connection requests as the row now stands.
  void followShownKeys();

  std::vector<std::unique_ptr<IMenuBarWidget>> owned_;
  std::vector<IMenuBarWidget*> widgets_;
  std::vector<platform::View*> views_;
  std::weak_ptr<Sondex::IProcessorController> processor_;
  Sondex::SamplingRequest tasks_;
  std::function<Sondex::SamplingRequest()> connectionCounter_;
  Sondex::SamplingRequest connections_;
};

}  // namespace Ostravo
