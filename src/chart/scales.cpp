#include <algorithm>
#include <cmath>

#include "chart/chart.hpp"

namespace chart {

namespace {

constexpr std::size_t k_max_sections = 100;
constexpr double k_first_section_m = 1000.0;

// Clamps a plot y to the plot's height; a value that is not a number goes to
// the bottom.
double clamp_y(double y) {
  if (std::isnan(y)) return k_plot_bottom;
  return std::clamp(y, k_plot_top, k_plot_bottom);
}

}  // namespace

std::string_view slope_colour(double slope_pct) {
  if (std::isnan(slope_pct)) return k_colour_flat;
  if (slope_pct < -5.0) return k_colour_steep_descent;
  if (slope_pct < -1.0) return k_colour_descent;
  if (slope_pct <= 1.0) return k_colour_flat;
  if (slope_pct <= 3.0) return k_colour_up_to_3;
  if (slope_pct <= 6.0) return k_colour_3_to_6;
  if (slope_pct <= 9.0) return k_colour_6_to_9;
  if (slope_pct <= 12.0) return k_colour_9_to_12;
  return k_colour_above_12;
}

std::size_t section_count(double length_m, double section_m) {
  // A last section shorter than a millionth of the others is rounding noise
  // of the route's length, not a section; one shorter than a quarter joins
  // the one before.
  const double whole = std::floor(length_m / section_m + 1e-6);
  const double rest = length_m / section_m - whole;
  const double n = rest >= 0.25 || whole < 1.0 ? whole + 1.0 : whole;
  if (!(n >= 1.0)) return 1;
  return n > 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(n);
}

double section_length_m(double length_m) {
  constexpr double k_factors[] = {1.0, 2.0, 5.0};
  // Short routes: sections of 500, 200 or 100 m, at least ten of them.
  if (length_m < 10.0 * k_first_section_m) {
    for (double short_m : {500.0, 200.0})
      if (length_m >= 10.0 * short_m) return short_m;
    return 100.0;
  }
  double decade_m = k_first_section_m;
  for (int d = 0; d < 30; ++d, decade_m *= 10.0)
    for (double f : k_factors)
      if (section_count(length_m, f * decade_m) <= k_max_sections) return f * decade_m;
  return decade_m;
}

double round_step(double span, int max_intervals) {
  if (!(span > 0.0) || !std::isfinite(span) || max_intervals < 1) return 1.0;
  const double raw = span / max_intervals;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (f * decade >= raw * (1.0 - 1e-9)) return f * decade;
  return 10.0 * decade;
}

double Scales::x(double d_m) const {
  const double x = k_plot_left + d_m / length_m * (k_plot_right - k_plot_left);
  if (std::isnan(x)) return k_plot_left;
  return std::clamp(x, k_plot_left, k_plot_right);
}

double Scales::y_elev(double elev_m) const {
  return clamp_y(k_plot_bottom - (elev_m - elev_lo_m) / (elev_hi_m - elev_lo_m) * (k_plot_bottom - k_plot_top));
}

double Scales::y_speed(double kmh) const {
  return clamp_y(k_plot_bottom - kmh / speed_hi_kmh * (k_plot_bottom - k_plot_top));
}

namespace {

// The next smaller round value below a round step (1 -> 0.5, 2 -> 1, 5 -> 2).
double finer_step(double step) {
  const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double mantissa = step / decade;
  if (mantissa < 1.5) return decade / 2.0;
  if (mantissa < 3.5) return decade;
  return 2.0 * decade;
}

}  // namespace

// The elevation axis: the profile's range, with a strip free below it (about
// 6 % of the plot, for the slope labels) and above it (8 %, for the walking
// labels), made at least k_min_elevation_span_m tall by adding room above the
// profile; not below 0 m for a route above sea level; its ends on the next
// round value finer than the ticks, so that the profile fills most of it.
Scales scales_for(double length_m, double elev_min_m, double elev_max_m, double speed_kmh) {
  constexpr double k_room_below = 0.06;
  constexpr double k_room_above = 0.08;
  Scales s{};
  s.length_m = length_m;
  s.km_step = round_step(length_m / 1000.0, 16);

  const double lo = elev_min_m;
  const double hi = elev_max_m;
  // Enough span for a tick step that changes the elevations' doubles.
  const double span = std::max({(hi - lo) / (1.0 - k_room_below - k_room_above), k_min_elevation_span_m,
                                1e-6 * std::max(std::abs(lo), std::abs(hi))});
  double lo_raw = lo - k_room_below * span;
  if (lo >= 0.0 && lo_raw < 0.0) lo_raw = 0.0;  // no axis below sea level for a route above it
  double hi_raw = std::max(lo_raw + span, hi + k_room_above * span);
  if (!std::isfinite(lo_raw) || !std::isfinite(hi_raw) || !std::isfinite(hi_raw - lo_raw) || hi < lo) {
    lo_raw = 0.0;
    hi_raw = k_min_elevation_span_m;
  }
  s.elev_step_m = round_step(hi_raw - lo_raw, 8);
  const double end_step = finer_step(s.elev_step_m);
  s.elev_lo_m = std::floor(lo_raw / end_step) * end_step;
  s.elev_hi_m = std::ceil(hi_raw / end_step) * end_step;
  if (!(s.elev_hi_m > s.elev_lo_m)) s.elev_hi_m = s.elev_lo_m + s.elev_step_m;

  const double top_kmh = (std::isfinite(speed_kmh) ? std::max(speed_kmh, 5.0) : 5.0) * 1.1;
  s.speed_step_kmh = round_step(top_kmh, 8);
  s.speed_hi_kmh = std::ceil(top_kmh / s.speed_step_kmh) * s.speed_step_kmh;
  return s;
}

}  // namespace chart
