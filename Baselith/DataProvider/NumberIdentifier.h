#pragma once
// The identifier for numbers: a Value with its display rules, a history of
// samples, and the smallest and largest sample seen. Safe to read and change
// from any thread: every access takes the identifier's own lock.

#include <memory>

#include "Baselith/DataProvider/SampleHistory.h"
#include "Baselith/DataProvider/Value.h"

namespace Baselith {

struct NumberIdentifierOptions {
  IdentifierCategory category = IdentifierCategory::raw;
  bool isSigned = true;
  std::optional<std::int64_t> decimals;
  platform::ImageRef icon;
};

class NumberIdentifier final : public SampledIdentifierBase, public IValueProvider {
 public:
  using Options = NumberIdentifierOptions;

  // The name defaults to the key:
  //   NumberIdentifier::make("N_TD_DL", "Today", {.category = IdentifierCategory::size, .icon = arrow});
  NumberIdentifier(std::string identifier, std::string name, Options options = {});
  explicit NumberIdentifier(std::string identifier, Options options = {});
  static std::shared_ptr<NumberIdentifier> make(std::string identifier, std::string name, Options options = {});
  static std::shared_ptr<NumberIdentifier> make(std::string identifier, Options options = {});

  std::optional<platform::Number> rawValue() const override;
  // The value's display string: "-" without number, else by category.
  std::string description() const override;
  // A copy of the value with its display rules.
  Value value() const;

  // Moves the history one step (see SampleHistory::append).
  void appendHistory(std::optional<double> sample);

  // Adds to the current number in one step, so increments from several
  // threads are never lost: the sum (see addNumbers) becomes the number and
  // a sample. Returns false and changes nothing when there is no number.
  bool addValue(const platform::Number& amount);

 protected:
  // The number becomes `number` and its 64-bit float view a sample; an absent
  // number clears the value and shortens the history by one.
  void setNumber(std::optional<platform::Number> number) override;

 private:
  void setNumberLocked(std::optional<platform::Number> number);

  Value value_;
};

}  // namespace Baselith
