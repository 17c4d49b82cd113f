#pragma once
// A last-in-first-out stack over a vector whose end is the top.

#include <optional>
#include <vector>

namespace Baselith {

template <class T>
struct Stack {
  std::vector<T> array;

  bool isEmpty() const { return array.empty(); }
  std::size_t count() const { return array.size(); }
  void push(T element) { array.push_back(std::move(element)); }
  std::optional<T> pop() {
    if (array.empty()) return std::nullopt;
    T top = std::move(array.back());
    array.pop_back();
    return top;
  }
  std::optional<T> peek() const {
    if (array.empty()) return std::nullopt;
    return array.back();
  }
  // Empties the stack and frees its storage.
  void removeAll() { std::vector<T>().swap(array); }
};

}  // namespace Baselith
