#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart.hpp"
#include "common/physical_units.hpp"

namespace chart {

RideTrace::RideTrace(double length_m)
    : length_m_(length_m),
      section_m_(section_length_m(length_m)),
      sections_(section_count(length_m, section_m_)),
      column_m_(length_m / static_cast<double>(k_columns)),
      columns_per_m_(static_cast<double>(k_columns) / length_m),
      next_arrival_m_(section_end_m(0)),
      columns_(k_columns),
      seconds_at_speed_(k_classes, 0) {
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
  const double f = d_m * columns_per_m_;
  if (!(f >= 0.0)) return 0;
  if (f >= static_cast<double>(k_columns - 1)) return k_columns - 1;
  return static_cast<std::size_t>(f);
}

double RideTrace::column_start_m(std::size_t c) const { return static_cast<double>(c) * column_m_; }

void RideTrace::walking(float d_from_m, float d_to_m) {
  if (!std::isfinite(d_from_m) || !std::isfinite(d_to_m)) return;
  // Stretches closer than a column would be drawn as one.
  const double gap_m = column_m_;
  if (!walks_.empty() && d_from_m - walks_.back().to_m <= gap_m) {
    walks_.back().to_m = std::max<double>(walks_.back().to_m, d_to_m);
    return;
  }
  walks_.push_back({d_from_m, d_to_m});
}

// The second's time is shared among the columns it crosses in proportion to
// the distance it covers in each (the part beyond the route's end counts for
// nothing). Each of them sees the faster of the speeds at both ends of its
// part, taken on the straight line from the second's first speed to its last.
void RideTrace::second(const Second& s) {
  if (s.d_to_m >= next_arrival_m_) arrive(s.t_s, s.d_to_m);
  if (!std::isfinite(s.d_from_m) || !std::isfinite(s.d_to_m)) return;
  const bool speeds_known = std::isfinite(s.kmh_from) && std::isfinite(s.kmh_to);
  auto see = [&](Column& c, double kmh) {
    if (speeds_known) c.peak_kmh = std::max(c.peak_kmh, kmh);
  };

  const double a = s.d_from_m;
  const double b = s.d_to_m;
  if (!(b > a)) {
    Column& c = columns_[column_of(b)];
    c.time_s += 1.0;
    see(c, std::max(s.kmh_from, s.kmh_to));
  } else if (const std::size_t k = column_of(a); b <= length_m_ && k == column_of(b) && column_start_m(k) <= a) {
    // Within one column, as most seconds are on a long route.
    Column& c = columns_[k];
    c.ridden_m += b - a;
    c.time_s += 1.0;
    see(c, std::max(s.kmh_from, s.kmh_to));
  } else {
    const double end = std::min(b, length_m_);
    auto kmh_at = [&](double d_m) {
      return s.kmh_from + (static_cast<double>(s.kmh_to) - s.kmh_from) * ((d_m - a) / (b - a));
    };
    for (std::size_t k = column_of(a); k < k_columns; ++k) {
      const double from = std::max(a, column_start_m(k));
      const double to = std::min(end, k + 1 == k_columns ? length_m_ : column_start_m(k + 1));
      if (from > end) break;
      if (to > from) {
        columns_[k].ridden_m += to - from;
        columns_[k].time_s += (to - from) / (b - a);
      }
      see(columns_[k], std::max(kmh_at(from), kmh_at(std::max(from, to))));
      if (to >= end) break;
    }
  }

  if (!speeds_known) return;
  ++seconds_;
  const double mean = (static_cast<double>(s.kmh_from) + s.kmh_to) / 2.0;
  const double k = std::floor(mean * (1.0 / k_class_kmh));
  ++seconds_at_speed_[!(k >= 0.0)                               ? 0
                      : k >= static_cast<double>(k_classes - 1) ? k_classes - 1
                                                                : static_cast<std::size_t>(k)];
  const double high = std::max(s.kmh_from, s.kmh_to);
  if (high > speed_max_kmh_) {
    speed_max_kmh_ = high;
    speed_max_at_m_ = s.kmh_to >= s.kmh_from ? b : a;
  }
}

double RideTrace::speed_typical_kmh() const {
  if (seconds_ == 0) return 0.0;
  // The class where the count passes 99 % of the seconds; its upper end,
  // but never beyond the fastest speed.
  const uint64_t wanted = seconds_ - seconds_ / 100;
  uint64_t count = 0;
  for (std::size_t k = 0; k < k_classes; ++k) {
    count += seconds_at_speed_[k];
    if (count >= wanted && k + 1 < k_classes) return std::min(static_cast<double>(k + 1) * k_class_kmh, speed_max_kmh_);
  }
  return speed_max_kmh_;
}

double RideTrace::speed_axis_kmh() const {
  const double typical = speed_typical_kmh();
  return speed_max_kmh_ <= k_spike_ratio * typical ? speed_max_kmh_ : typical;
}

std::vector<RideTrace::Speed> RideTrace::speeds() const {
  std::vector<Speed> speeds;
  speeds.reserve(k_columns);
  const std::size_t h = k_line_half_window;
  for (std::size_t k = 0; k < k_columns; ++k) {
    if (!(columns_[k].time_s > 0.0)) continue;
    double time_s = 0.0;
    double ridden_m = 0.0;
    for (std::size_t j = k > h ? k - h : 0; j <= std::min(k + h, k_columns - 1); ++j) {
      time_s += columns_[j].time_s;
      ridden_m += columns_[j].ridden_m;
    }
    speeds.push_back(
        {column_start_m(k) + column_m_ / 2.0, ridden_m / time_s * common::k_kmh_per_ms, columns_[k].peak_kmh});
  }
  return speeds;
}

}  // namespace chart
