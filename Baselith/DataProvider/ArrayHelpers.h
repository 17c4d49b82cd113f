#pragma once
// Helpers on arrays (std::vector).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/core/Number.h"

namespace Baselith {

// The values that a simplification of the series keeps: value i becomes the
// point (i, value), simplified with epsilon 1.0, and the kept y values come
// back in order (integers truncated, held inside the 64-bit range).
std::vector<std::int64_t> simplified(const std::vector<std::int64_t>& values);
std::vector<double> simplified(const std::vector<double>& values);

// Each number's 32-bit float view widened to 64 bits (the plain series the
// history widgets draw).
std::vector<double> doubleValues(const std::vector<platform::Number>& numbers);

// Consecutive slices of `size` elements, the last one shorter; empty for a
// size below 1.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& array, std::int64_t size) {
  std::vector<std::vector<T>> slices;
  if (size < 1) return slices;
  const auto step = static_cast<std::uint64_t>(size);
  for (std::uint64_t start = 0; start < array.size(); start += step) {
    const auto end = std::min<std::uint64_t>(array.size(), start + std::min<std::uint64_t>(step, array.size()));
    slices.emplace_back(array.begin() + static_cast<std::ptrdiff_t>(start),
                        array.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return slices;
}

// The elements at the positions divisible by n (the sign of n does not
// matter); empty for n = 0.
template <class T>
std::vector<T> everyNth(const std::vector<T>& array, std::int64_t n) {
  std::vector<T> out;
  if (n == 0) return out;
  for (size_t i = 0; i < array.size(); ++i) {
    if (static_cast<std::int64_t>(i) % n == 0) out.push_back(array[i]);
  }
  return out;
}

// Removes the first element equal to `element`, if any.
template <class T>
void removeFirstOccurrence(std::vector<T>& array, const T& element) {
  auto it = std::find(array.begin(), array.end(), element);
  if (it != array.end()) array.erase(it);
}

// The file modified most recently; on equal times the earlier in the list.
// A file whose time cannot be read counts as the oldest. Absent for an
// empty list.
std::optional<std::filesystem::path> newestByModificationDate(const std::vector<std::filesystem::path>& files);

// Takes every layer (anything with removeFromSuperlayer()) down from its
// superlayer, first to last, then empties the array and frees its storage.
template <class Layers>
void removeAllLayers(Layers& layers) {
  for (auto& layer : layers) layer->removeFromSuperlayer();
  Layers().swap(layers);
}

}  // namespace Baselith
