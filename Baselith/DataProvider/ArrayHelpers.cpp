/*
 * Thins number series with the Ramer-Douglas-Peucker simplifier, converts number lists to doubles
 * and picks the newest file of a list. Both simplified() overloads go through asSeries and read
 * back only the y values.
 */
#include "Baselith/DataProvider/ArrayHelpers.h"

#include "Baselith/DataProvider/RamerDouglasPeucker.h"

namespace Baselith {

namespace {
// {5, 7} becomes (0, 5), (1, 7). Integers beyond 2^53 may be rounded here.
template <class T>
std::vector<Point> asSeries(const std::vector<T>& values) {
  std::vector<Point> points;
  points.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    points.emplace_back(static_cast<double>(i), static_cast<double>(values[i]));
  return points;
}
}  // namespace

std::vector<std::int64_t> simplified(const std::vector<std::int64_t>& values) {
  std::vector<std::int64_t> out;
  for (const Point& p : RamerDouglasPeucker::simplify(asSeries(values), 1.0)) {
    // INT64_MAX rounds up to 2^63 as a double, which a plain cast back could not represent.
    out.push_back(platform::saturatingToInt64(p.y));
  }
  return out;
}

std::vector<double> simplified(const std::vector<double>& values) {
  std::vector<double> out;
  for (const Point& p : RamerDouglasPeucker::simplify(asSeries(values), 1.0)) out.push_back(p.y);
  return out;
}

std::vector<double> doubleValues(const std::vector<platform::Number>& numbers) {
  std::vector<double> out;
  out.reserve(numbers.size());
  for (const auto& number : numbers) out.push_back(static_cast<double>(number.floatValue()));
  return out;
}

std::optional<std::filesystem::path> newestByModificationDate(const std::vector<std::filesystem::path>& files) {
  std::optional<std::filesystem::path> newest;
  std::filesystem::file_time_type newestTime = std::filesystem::file_time_type::min();
  for (const auto& file : files) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(file, error);
    if (error) time = std::filesystem::file_time_type::min();
    // The first file is taken even when its time is the minimum, so a list of unreadable files
    // still yields its first entry.
    if (!newest || time > newestTime) {
      newest = file;
      newestTime = time;
    }
  }
  return newest;
}

}  // namespace Baselith
