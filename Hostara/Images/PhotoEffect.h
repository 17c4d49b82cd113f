#pragma once
// The three photo effects the image operations can apply, named by their
// filter names.

#include <optional>
#include <string>
#include <string_view>

namespace Hostara {

enum class PhotoEffect { mono, tonal, noir };

std::string rawValue(PhotoEffect effect);
// The effect whose filter name equals the text exactly; absent otherwise.
std::optional<PhotoEffect> photoEffectFromRawValue(std::string_view raw);

}  // namespace Hostara
