/*
 * Translates effects to their filter names and back; the way back compares against rawValue, so
 * the names are written down only once.
 */
#include "Hostara/Images/PhotoEffect.h"

namespace Hostara {

std::string rawValue(PhotoEffect effect) {
  switch (effect) {
    case PhotoEffect::mono:
      return "CIPhotoEffectMono";
    case PhotoEffect::tonal:
      return "CIPhotoEffectTonal";
    case PhotoEffect::noir:
      return "CIPhotoEffectNoir";
  }
  return {};
}

std::optional<PhotoEffect> photoEffectFromRawValue(std::string_view raw) {
  // An effect missing from this list would never be found by its name.
  for (PhotoEffect e : {PhotoEffect::mono, PhotoEffect::tonal, PhotoEffect::noir}) {
    if (raw == rawValue(e)) return e;
  }
  return std::nullopt;
}

}  // namespace Hostara
