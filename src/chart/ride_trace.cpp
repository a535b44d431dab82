#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart.hpp"

namespace chart {

RideTrace::RideTrace(double length_m)
    : length_m_(length_m),
      section_m_(section_length_m(length_m)),
      sections_(section_count(length_m, section_m_)),
      next_arrival_m_(section_end_m(0)),
      columns_(k_columns) {
  arrivals_s_.reserve(std::min<std::size_t>(sections_, 1000));
}

double RideTrace::section_end_m(std::size_t j) const {
  return j + 1 < sections_ ? static_cast<double>(j + 1) * section_m_ : length_m_;
}

void RideTrace::arrive(float t_s, float d_m) {
  while (arrivals_s_.size() < sections_ && d_m >= section_end_m(arrivals_s_.size())) arrivals_s_.push_back(t_s);
  next_arrival_m_ =
      arrivals_s_.size() < sections_ ? section_end_m(arrivals_s_.size()) : std::numeric_limits<double>::infinity();
}

std::size_t RideTrace::column_of(double d_m) const {
  const double f = d_m / length_m_ * static_cast<double>(k_columns);
  if (!(f >= 0.0)) return 0;
  if (f >= static_cast<double>(k_columns - 1)) return k_columns - 1;
  return static_cast<std::size_t>(f);
}

void RideTrace::walking(float d_from_m, float d_to_m) {
  if (!std::isfinite(d_from_m) || !std::isfinite(d_to_m)) return;
  // Stretches closer than a column would be drawn as one.
  const double gap_m = length_m_ / static_cast<double>(k_columns);
  if (!walks_.empty() && d_from_m - walks_.back().to_m <= gap_m) {
    walks_.back().to_m = std::max<double>(walks_.back().to_m, d_to_m);
    return;
  }
  walks_.push_back({d_from_m, d_to_m});
}

void RideTrace::detail_row(float d_m, float speed_kmh) {
  if (!std::isfinite(d_m) || !std::isfinite(speed_kmh)) return;
  const Sample s{d_m, speed_kmh};
  Column& c = columns_[column_of(d_m)];
  const uint64_t order = ++rows_;
  speed_max_kmh_ = std::max(speed_max_kmh_, s.kmh);
  if (c.count++ == 0) {
    c.first = c.last = c.low = c.high = s;
    c.low_order = c.high_order = order;
    return;
  }
  c.last = s;
  if (s.kmh < c.low.kmh) {
    c.low = s;
    c.low_order = order;
  }
  if (s.kmh > c.high.kmh) {
    c.high = s;
    c.high_order = order;
  }
}

// Per column: its first row, its lowest and highest in the order ridden, its
// last row; the line therefore passes through every column's extremes and
// joins the columns where the rider passed from one to the next.
std::vector<RideTrace::Sample> RideTrace::speed_curve() const {
  std::vector<Sample> curve;
  for (const Column& c : columns_) {
    if (c.count == 0) continue;
    curve.push_back(c.first);
    if (c.count == 1) continue;
    const bool low_first = c.low_order <= c.high_order;
    const Sample& a = low_first ? c.low : c.high;
    const Sample& b = low_first ? c.high : c.low;
    // The first row is also the lowest or highest when its order is the
    // smallest; a sample equal to its neighbour adds nothing.
    auto push = [&curve](const Sample& s) {
      if (curve.back().d_m != s.d_m || curve.back().kmh != s.kmh) curve.push_back(s);
    };
    push(a);
    push(b);
    push(c.last);
  }
  return curve;
}

}  // namespace chart
