#pragma once
// Shared operations that give the library's views and plots their initial
// values.

#include <memory>
#include <string>
#include <vector>

#include "Vistel/Controls/GradientText.h"  // GradientText::defaultText
#include "Vistel/Look/Gradients.h"
#include "platform/core/Color.h"

namespace Vistel {

// A new instance made with the type's plain factory (make()) or constructor.
template <typename T>
std::shared_ptr<T> allocInit() {
  if constexpr (requires { T::make(); }) {
    return T::make();
  } else {
    return std::make_shared<T>();
  }
}

// The named system colour, resolved when drawn.
platform::Color systemColor(const std::string& name);

// Builds a gradient static on first use and returns its colours, shared with it.
const std::vector<platform::Color>& onceRetain(const ColorGradient& (*entry)());

}  // namespace Vistel
