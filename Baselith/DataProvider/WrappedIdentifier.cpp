/*
 * Stores the key an alias points to and ends the program when the alias itself is asked for a
 * value or text.
 */
#include "Baselith/DataProvider/WrappedIdentifier.h"

#include "platform/core/Log.h"

namespace Baselith {

WrappedIdentifier::WrappedIdentifier(std::string identifier, std::string name, std::string wrappedIdentifier,
                                     platform::ImageRef icon)
    : BasicIdentifier(std::move(identifier), std::move(name), std::move(icon)),
      wrappedIdentifier_(std::move(wrappedIdentifier)) {}

std::optional<platform::Number> WrappedIdentifier::rawValue() const {
  // The header declares both overrides [[noreturn]], so fatal must not come back: there is no
  // value to return after it.
  platform::fatal("Baselith/data", "Use IDataStore to get value of wrapped identifier.");
}

std::string WrappedIdentifier::description() const {
  platform::fatal("Baselith/data", "Use IDataStore to get string of wrapped identifier.");
}

}  // namespace Baselith
