#pragma once
// An alias: its own key, name and icon, standing for the identifier stored
// under another key. Only a data store resolves it; asking the alias itself
// for a value or display string is a programming error that stops the program.

#include "Baselith/DataProvider/Identifier.h"

namespace Baselith {

class WrappedIdentifier final : public BasicIdentifier {
 public:
  WrappedIdentifier(std::string identifier, std::string name, std::string wrappedIdentifier,
                    platform::ImageRef icon = nullptr);

  // The key of the identifier this one stands for.
  const std::string& wrappedIdentifier() const { return wrappedIdentifier_; }

  [[noreturn]] std::optional<platform::Number> rawValue() const override;
  [[noreturn]] std::string description() const override;

 private:
  const std::string wrappedIdentifier_;
};

}  // namespace Baselith
