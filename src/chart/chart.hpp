// The chart of a ride: the elevation profile filled and coloured section by
// section by its mean slope, the rider's speed against a second axis, and the
// stretches where the rider walks, as one SVG document in French.
//
// Pure: the conditioned profile, a trace of the ride and the report's figures
// in, SVG text out. Nothing here reads or writes a file. The document has a
// fixed viewBox, no script and no external resource; every curve is cut down
// to each plot column's extremes, so its size stays bounded (a few hundred
// kilobytes) whatever the length of the route.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/models.hpp"

namespace chart {

/// The drawing (the viewBox, from 0,0) and the plot area inside it, in
/// viewBox units: one plot column per unit of width.
inline constexpr double k_view_width = 1200.0;
inline constexpr double k_view_height = 700.0;
inline constexpr double k_plot_left = 80.0;
inline constexpr double k_plot_right = 1110.0;
inline constexpr double k_plot_top = 90.0;
inline constexpr double k_plot_bottom = 590.0;
inline constexpr std::size_t k_columns = 1030;  // k_plot_right - k_plot_left

/// Fill colours of the sections by mean slope, as climb profiles show them.
inline constexpr std::string_view k_colour_descent = "#64b5f6";
inline constexpr std::string_view k_colour_up_to_3 = "#66bb6a";
inline constexpr std::string_view k_colour_3_to_6 = "#fdd835";
inline constexpr std::string_view k_colour_6_to_9 = "#fb8c00";
inline constexpr std::string_view k_colour_9_to_12 = "#e53935";
inline constexpr std::string_view k_colour_above_12 = "#8b0000";
/// The speed line, and the shade laid over the walking stretches (with
/// k_walk_opacity).
inline constexpr std::string_view k_colour_speed = "#6a1b9a";
inline constexpr std::string_view k_colour_walk = "#263238";
inline constexpr double k_walk_opacity = 0.18;

/// Fill colour of a section whose mean slope, in percent rounded to one
/// decimal as its label shows it, is `slope_pct`: below 0 a descent; up to 3,
/// 6, 9 and 12 %; above 12 %.
std::string_view slope_colour(double slope_pct);

/// Section length in metres for a route of `length_m`: 1 km, or the first of
/// 2, 5, 10, 20, 50 ... km that cuts the route into at most 100 sections.
double section_length_m(double length_m);

/// Number of sections of a route: the last one ends at the route's end and
/// may be shorter.
std::size_t section_count(double length_m, double section_m);

/// A round step (1, 2 or 5 times a power of ten) that cuts `span` into at
/// most `max_intervals` intervals.
double round_step(double span, int max_intervals);

/// The axes: distance from 0 to the route's length across, elevation and
/// speed up, each with round ticks.
struct Scales {
  double length_m;              // right end of the distance axis
  double km_step;               // distance between ticks, km
  double elev_lo_m, elev_hi_m;  // elevation axis, multiples of elev_step_m
  double elev_step_m;
  double speed_hi_kmh;  // speed axis from 0, a multiple of speed_step_kmh
  double speed_step_kmh;

  double x(double d_m) const;          // plot x of a distance
  double y_elev(double elev_m) const;  // plot y of an elevation (clamped to the plot)
  double y_speed(double kmh) const;    // plot y of a speed (clamped to the plot)
};

/// Axes for a route of `length_m` (> 0) whose elevations range over
/// [elev_min_m, elev_max_m] and whose fastest detail row shows
/// `speed_max_kmh`: room below the lowest point for the slope labels (down
/// to 0 m at most for a route above sea level), and above the highest and the
/// fastest for the walking labels.
Scales scales_for(double length_m, double elev_min_m, double elev_max_m, double speed_max_kmh);

/// What the chart keeps of a ride, bounded whatever its length: the speeds
/// of the detail rows as each plot column's first, last, lowest and highest,
/// the walking stretches (merged across gaps narrower than a column), and the
/// time at which the rider reached the end of each section.
class RideTrace {
 public:
  /// A ride over a route of `length_m` (> 0).
  explicit RideTrace(double length_m);

  /// After each second's distance step: `t_s` is the second's number (the
  /// time at its end) and `d_m` the distance reached.
  void second(float t_s, float d_m) {
    if (d_m >= next_arrival_m_) arrive(t_s, d_m);
  }
  /// A second walked from `d_from_m` to `d_to_m`.
  void walking(float d_from_m, float d_to_m);
  /// A detail row: the distance at the end of its second and the speed as
  /// the row shows it.
  void detail_row(float d_m, float speed_kmh);

  struct Sample {
    double d_m;
    double kmh;
  };
  struct Stretch {
    double from_m, to_m;
  };

  double length_m() const { return length_m_; }
  double section_m() const { return section_m_; }
  /// The speed line: at most four samples per column, in the order ridden.
  std::vector<Sample> speed_curve() const;
  /// The fastest detail row, km/h (0 without rows).
  double speed_max_kmh() const { return speed_max_kmh_; }
  const std::vector<Stretch>& walking_stretches() const { return walks_; }
  /// The time of arrival at each section's end, s; fewer than the sections
  /// until the ride has ended.
  const std::vector<float>& arrivals_s() const { return arrivals_s_; }

 private:
  void arrive(float t_s, float d_m);
  double section_end_m(std::size_t j) const;
  std::size_t column_of(double d_m) const;

  struct Column {
    uint64_t count = 0;
    Sample first{}, last{}, low{}, high{};
    uint64_t low_order = 0, high_order = 0;
  };

  double length_m_;
  double section_m_;
  std::size_t sections_;
  double next_arrival_m_;
  std::vector<float> arrivals_s_;
  std::vector<Column> columns_;
  uint64_t rows_ = 0;
  double speed_max_kmh_ = 0.0;
  std::vector<Stretch> walks_;
};

/// The title and the report's figures, as the screen shows them.
struct Report {
  std::string_view route_name;  // bytes of the route's name; blanks around it are dropped
  std::string_view file_name;   // shown as the title when the route has no name
  std::string_view power_w;     // "200"
  std::string_view length_km;   // "30.5"
  std::string_view climb_m;     // "436"
  int32_t hours, minutes;       // ride time
  std::string_view energy_kj;   // "834"
};

/// The SVG document of the ride over `profile` (the conditioned profile that
/// was ridden: at least two points, distances non-decreasing, the last one
/// equal to trace.length_m()).
std::string render_svg(const models::Profile& profile, const RideTrace& trace, const Report& report);

/// `bytes` as XML character data in UTF-8: valid UTF-8 sequences kept, every
/// other byte read as Latin-1; &, <, >, " and ' escaped; control characters
/// and the non-characters U+FFFE and U+FFFF, which XML forbids, as blanks.
std::string xml_text(std::string_view bytes);

}  // namespace chart
