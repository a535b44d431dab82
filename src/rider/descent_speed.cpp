// The speed a rider does not exceed downhill, from the time he took on the
// recorded descents.
#include <algorithm>
#include <cmath>

#include "rider/rider.hpp"

namespace rider {
namespace {

constexpr double k_cell_m = 100.0;         // length of a cell of the recording
constexpr double k_slope_half_m = 100.0;   // the slope of a cell is taken over 200 m around its centre
constexpr double k_kmh_per_ms = 3.6;
constexpr double k_slowest_ms = 0.5;       // a cell ridden at no less than this in the model

// Linear interpolation of ys over increasing xs, held at the ends.
double interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  const auto hi = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
  const std::size_t lo = hi - 1;
  return ys[lo] + (ys[hi] - ys[lo]) * (x - xs[lo]) / (xs[hi] - xs[lo]);
}

// A descent cell: its recorded time, its length in the profile's distance,
// and the speed that coasting holds on its slope.
struct Cell {
  double dt_s;
  double length_m;
  double coast_ms;
};

// The cells of -3 % or steeper of one recording.
void descent_cells(const Recording& r, const Timing& t, const models::Coefficients& c, std::vector<Cell>& cells) {
  // Strictly increasing distances, for the interpolation.
  std::vector<double> along, clock, ele;
  for (std::size_t k = 0; k < t.along_m.size(); ++k) {
    if (!along.empty() && !(t.along_m[k] > along.back())) continue;
    along.push_back(t.along_m[k]);
    clock.push_back(t.clock_s[k]);
    ele.push_back(r.ele_m[k]);
  }
  if (along.size() < 2 || r.profile == nullptr || r.profile->npts() < 1) return;
  const double end_m = along.back();
  const double scale = static_cast<double>(r.profile->dist(r.profile->npts())) / end_m;
  double start_s = interpolate(along, clock, 0.0);
  for (double edge = k_cell_m; edge < end_m; edge += k_cell_m) {
    const double end_s = interpolate(along, clock, edge);
    const double mid = edge - k_cell_m / 2;
    const double lo = std::max(mid - k_slope_half_m, 0.0);
    const double hi = std::min(mid + k_slope_half_m, end_m);
    const double slope = (interpolate(along, ele, hi) - interpolate(along, ele, lo)) / (hi - lo);
    if (slope <= k_descent_slope) {
      const double pull = -slope - c.crr;  // the net push of gravity over rolling, per unit weight
      cells.push_back({end_s - start_s, k_cell_m * scale, std::sqrt(std::max(pull, 0.0) * c.weight_n / c.k_air)});
    }
    start_s = end_s;
  }
}

}  // namespace

// The model rides each descent cell at min(v_max, coasting speed): the time
// it takes falls as v_max rises, and the v_max that matches the recorded time
// is found by bisection. Faster than coasting even at 90 km/h means that the
// rider pedalled downhill and never braked: nothing says where he would.
DescentSpeed learn_descent_speed(std::span<const Recording> recordings, std::span<const Timing> timings,
                                 const models::Coefficients& c) {
  std::vector<Cell> cells;
  for (std::size_t k = 0; k < recordings.size(); ++k) descent_cells(recordings[k], timings[k], c, cells);
  double recorded_s = 0.0;
  for (const Cell& cell : cells) recorded_s += cell.dt_s;
  DescentSpeed result{k_v_max_default_kmh, DescentSource::too_little_descent, recorded_s};
  if (recorded_s < k_descent_min_s) return result;

  const auto model_s = [&](double v_max_ms) {
    double s = 0.0;
    for (const Cell& cell : cells) s += cell.length_m / std::max(std::min(v_max_ms, cell.coast_ms), k_slowest_ms);
    return s;
  };
  double lo = k_v_max_low_kmh / k_kmh_per_ms;
  double hi = k_v_max_high_kmh / k_kmh_per_ms;
  if (model_s(hi) >= recorded_s) {
    result.source = DescentSource::no_braking;
    return result;
  }
  result.source = DescentSource::learnt;
  if (model_s(lo) <= recorded_s) {
    result.v_max_kmh = k_v_max_low_kmh;
    return result;
  }
  for (int k = 0; k < 50; ++k) {
    const double mid = 0.5 * (lo + hi);
    (model_s(mid) > recorded_s ? lo : hi) = mid;
  }
  const double kmh = std::round(0.5 * (lo + hi) * k_kmh_per_ms * 10.0) / 10.0;
  result.v_max_kmh = static_cast<float>(std::clamp(kmh, static_cast<double>(k_v_max_low_kmh),
                                                   static_cast<double>(k_v_max_high_kmh)));
  return result;
}

}  // namespace rider
