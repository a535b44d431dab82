// Ride simulation and report: the main program, the profile loading, the
// power dialogue, the one-second ride loop with its detail file, the
// summary on the screen and, when asked, the chart; a run over several
// routes, and their figures as JSON lines.
//
// The stages read the profile file (unit 20) and the keyboard (unit 5), and
// write the screen (unit 6), the detail file (unit 40) and the chart (unit
// 50) through the run-time. Every formula is evaluated in long double with
// the float constants it names and rounded to float where a REAL is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.hpp"
#include "models/models.hpp"
#include "models/ride_loop.hpp"
#include "ride/command_line.hpp"
#include "ride/plan.hpp"
#include "route_import/route_import.hpp"
#include "runtime/text.hpp"

namespace ride {

/// The text printf writes of `values` by `pattern` (at most 255 characters).
template <class... Values>
std::string printf_text(const char* pattern, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

using models::k_walking_speed_ms;

using models::Coefficients;
using models::RideState;
using models::SearchMode;

/// The coefficients of a run: the model's own, each replaced by the
/// rider's value that an option gives (weight = mass x 9.81, k_air =
/// 0.6125 x CdA). Without an option they are the model's own constants.
Coefficients coefficients_of(const Options& options);

/// The rider's values as the report shows them, from the coefficients in
/// force: the values typed where an option gave one, otherwise the mass
/// and the drag area that the model's weight and air coefficient stand for.
struct RiderFigures {
  float mass_kg;  // rider and bike together
  float crr;      // rolling resistance coefficient
  float cda_m2;   // drag area
};
RiderFigures rider_figures(const Options& options, const Coefficients& coefficients);

/// The main program. First the rider: the reference rides read and learnt
/// from (their block on the screen, or on standard error with --json). Then,
/// without routes, one run of the dialogue, its closing key, and a stop; with
/// routes, ride_routes().
void ride_main(const Options& options, std::span<const std::string> routes = {});

/// Appends every record of the profile file on unit 20 (distance m,
/// elevation m, other values ignored) to `profile`, until its end. A value
/// that cannot be read ends the program with the run-time's diagnostic.
void load_profile(models::Profile& profile);

/// True when the conditioned profile cannot be ridden: fewer than two
/// points, or a last distance that is not greater than 0.
bool profile_too_short(const models::Profile& profile);

/// The refusal of a route that the conditioning cut to nothing at a rise
/// steeper than models::k_max_rise: the slope and the km where it starts,
/// then what follows from it.
std::string too_steep_text(const models::SteepRise& rise);
constexpr std::string_view k_too_steep_end = "ses points plus raides ecartes, le parcours ne peut pas etre simule";

/// True for a finite power from 1 to 10000 W.
bool power_acceptable(float power_w);

/// Asks for the power on the screen until the keyboard gives an acceptable
/// one; an unreadable or missing answer gets a warning and the question
/// again. End of input ends the program with the run-time's diagnostic.
float ask_power();

/// The power of a route's ride, from where power_source() says it comes:
/// the command line's value, or ask_power().
float ride_power(const Options& options);

/// INT(): truncation toward zero. A value outside the INTEGER range (or not
/// a number) gives -2147483648, as the x87 conversion does, which every
/// narrow I field shows as asterisks.
int32_t int_trunc(long double x);

/// The lowest-numbered profile point (from 1) that lies strictly between
/// d_prev_m and d_m, in either order, or 0: the plain scan from the first
/// point, with the sign of (d_m - p) * (d_prev_m - p) in extended precision.
int32_t first_point_passed_scan(const models::Profile& profile, float d_prev_m, float d_m);

/// The same search for the ride loop: on a non-decreasing profile a binary
/// search, with a cursor that makes it amortised O(1) for distances that
/// grow; on any other profile, or in plain mode, the plain scan. Gives the
/// same point as first_point_passed_scan for every pair of distances.
class PassedPointSearch {
 public:
  explicit PassedPointSearch(const models::Profile& profile, SearchMode mode = SearchMode::fast);
  int32_t find(float d_prev_m, float d_m);

 private:
  const models::Profile& profile_;
  bool sorted_;  // non-decreasing, and the fast search is wanted
  std::size_t next_ = 0;    // first index whose distance exceeds last_low_m_
  float last_low_m_ = 0.0f;
};

/// The time of a detail row as hours, minutes and seconds: INT(t/3600), then
/// INT of the minutes and of the seconds left, divided in extended precision.
struct Clock {
  int32_t h, mi, s;
};
Clock detail_clock(float t_s);

/// A speed as a detail row shows it: v_ms * 3.6, stored as a REAL.
float row_speed_kmh(float v_ms);

/// Writes one detail row on unit 40 when a profile point lies strictly
/// between d_prev_m and d_m: the time t_s as h:mi:s, d_m in km, v_ms in km/h
/// and the slope in percent. Writes nothing otherwise. True when it wrote.
bool write_detail_line(float t_s, float d_m, float d_prev_m, float v_ms, float slope, PassedPointSearch& search);

/// Rides the profile (at least two points, last distance above 0) second
/// by second from rest at power_w, writing walking notices on the screen and
/// detail rows on unit 40, until the distance reaches the last point. Both
/// search modes (for the segment under the rider and the point passed) give
/// the same ride to the bit. With a `trace`, every second (its distances and
/// speeds) and every walking second is also handed to it for the chart. With
/// `totals`, the distance walked and the energy delivered are stored there.
/// `descents` puts the ride on a real rider's descents. With `clock`, the
/// second at which each profile point is reached is kept there for the
/// plan. A ride that stalls
/// ends the program with a message (status 1).
struct RideTotals {
  float walked_m = 0.0f;   // distance walked, m
  float energy_kj = 0.0f;  // the power of each second, summed, kJ
};
RideState ride_route(const models::Profile& profile, float power_w, const Coefficients& coefficients,
                     SearchMode mode = SearchMode::fast, chart::RideTrace* trace = nullptr,
                     RideTotals* totals = nullptr, const models::Descents& descents = {}, PointClock* clock = nullptr);

/// The positive climb of a profile: the sum of its rises, m.
float positive_climb_m(const models::Profile& profile);
/// The same between points `from` and `to` (from 0), unrounded.
long double positive_climb_m(const models::Profile& profile, std::size_t from, std::size_t to);

/// A reference ride as it was read.
struct ReferenceFigures {
  std::string file;
  rt::Text<80> name;
  float length_km;
  float climb_m;
  double moving_s;
  double elapsed_s;  // with its stops, each counted up to two hours
  std::optional<float> measured_power_w;            // mean power a sensor measured on the move, W
  std::optional<float> measured_pedalling_power_w;  // ... while above 0, W
};

/// What the references and the options make of the rider: the power (none:
/// it is asked) and the speed he does not exceed downhill (none: the model's
/// own rider, who pedals down at full power), and the references read.
struct RealRider {
  std::optional<float> power_w;
  std::optional<float> v_max_kmh;
  std::vector<ReferenceFigures> references;
};

/// The rider of a run. Without references, the figures typed. With them:
/// each reference read as a route is (touching no file) and timed, a block
/// on the screen with each one's name, length, climb and moving time, then
/// the figures: those typed kept, the descent speed learnt from the
/// references' descents, the power fitted so that the ride loop takes their
/// moving time, and the options that give the same figures without them.
/// Ends the program (status 1) with a message when a reference cannot be
/// read, has no usable times, is shorter than 1 km or 5 minutes of moving
/// time, or when no power from 1 to 10000 W reproduces it; `on_refusal`, when
/// given, is first told the reference refused (for the fit, all of them,
/// joined by ", "), the message being the screen's last WRITE.
RealRider learn_rider(std::span<const std::string> references, const Coefficients& c, std::optional<float> power_w,
                      std::optional<float> v_max_kmh, float common_kmh,
                      const std::function<void(const std::string& reference)>& on_refusal = {});

/// A descent speed in km/h in m/s, as the ride loop takes it.
float descent_speed_ms(float v_max_kmh);

/// Whole hours and the whole minutes beyond them of a ride time in seconds.
struct TimeSplit {
  int32_t hours;
  int32_t minutes;
};
TimeSplit split_ride_time(float t_s);

/// An energy as the report prints it: INT(energy_kj + 0.5).
int32_t rounded_kj(float energy_kj);

/// The figures of the report.
struct Summary {
  float length_km;                   // route length
  float climb_m;                     // positive climb
  float power_w;                     // power typed by the user
  TimeSplit time;                    // ride time
  float energy_kj;                   // energy spent on the ride
  float v_flat_kmh;                  // speed the power holds on the flat
  float t_flat_s;                    // time for the route length on the flat
  float energy_flat_kj;              // energy for the route length on the flat
  float energy_100km_kj;             // energy for 100 km on the flat
  float difficulty_index;            // energy_kj over the flat energy for the same length
  float energy_index;                // energy_kj over energy_100km_kj
  std::optional<RiderFigures> rider; // shown after the power when an option set the rider's values
  std::optional<float> v_max_kmh;    // a real rider's descent speed, shown after them
};

/// The report's figures from the conditioned profile (at least one point),
/// the power, the ride time and the flat speed for that power; no rider
/// line. The energy spent is power x time, or `energy_kj` when the power
/// varied along the ride.
Summary summarize(const models::Profile& profile, float power_w, float t_s, float v_flat_kmh,
                  std::optional<float> energy_kj = std::nullopt);

/// Writes the report on the screen: the figures (with the rider line right
/// after the power when there is one), the detail file's name, the chart's
/// name when there is one, the plan when there is one, the closing prompt (unless `closing_prompt` is
/// false) and the credit line.
void write_summary(const Summary& summary, const rt::Text<80>& route_name, const route_import::FileName& detail_name,
                   const route_import::FileName* chart_name = nullptr, bool closing_prompt = true,
                   const Plan* plan = nullptr);

/// A REAL as the report's F editing in `width` columns with `decimals`
/// shows it, without the blanks before it nor a point with nothing after it
/// ("436." is 436).
std::string screen_figure(float value, int32_t width, int32_t decimals);

/// Writes `text` on `unit`, one record per line of it.
void write_lines(int32_t unit, std::string_view text);

/// The chart's file name: the route's base name, as the detail file's name
/// holds it, followed by ".svg".
route_import::FileName chart_file_name(const route_import::FileName& detail_name);

/// Draws the chart of the ride and writes it on unit 50, connected to
/// `chart_name` (an earlier file of that name is replaced), then leaves the
/// file complete on disk. A file that cannot be written ends the program with
/// the run-time's diagnostic. With a plan, each climb is bracketed with its
/// number, category and time.
void write_chart(const route_import::FileName& chart_name, const models::Profile& profile, const chart::RideTrace& trace,
                 const Summary& summary, const rt::Text<80>& route_name, const Plan* plan = nullptr);

/// Waits for one keyboard value; end of input ends the wait as a key would.
void wait_for_key();

/// What the screen shows of a route's run.
enum class Screen {
  report,                     // the report, to its credit line
  report_and_closing_prompt,  // the report with the closing prompt (whose key the caller waits for)
  none,                       // nothing of the report (a JSON line takes its place)
};

/// What one route's run gives: the figures of its report, the values in
/// force and the names of its files.
struct RouteResult {
  Summary summary{};
  RiderFigures rider{};                    // the rider's values in force, given or the model's
  float t_s = 0.0f;                        // simulated seconds
  float walked_m = 0.0f;                   // distance walked
  std::optional<float> v_max_kmh;          // a real rider's descent speed
  int32_t points = 0;                      // track points read
  rt::Text<80> route_name;                 // the track's name
  route_import::FileName detail_name;                // the detail file's name
  std::optional<route_import::FileName> chart_name;  // the chart's name, with --chart
  std::optional<Plan> plan;                // with --plan or an option that implies it
};

/// One route's run, the program's one pipeline: imports the route (asked at
/// the question, or the file `route_file`), loads and smooths its profile,
/// gets its power, rides it, shows what `screen` says and, with --chart,
/// writes the chart. `references` are the rides the stops are learnt from.
/// A route it refuses ends the program (rt::StopRequest, status 1) after its
/// message, the working files as a run ending there leaves them.
RouteResult run_route(const Options& options, std::optional<std::string_view> route_file, Screen screen,
                      std::span<const ReferenceFigures> references = {});

/// The routes named on the command line, each in turn as a single run of
/// run_route(): its report (or its JSON line), its working files and chart.
/// A refused route gets its message (or an error line) and the run goes on;
/// it then ends with status 1, else 0. Only the last route's report has the
/// closing prompt, when the power is asked (something was typed). The
/// folder's lock is held from the first route to the end; a run-time
/// failure ends the whole run (status 2).
void ride_routes(const Options& options, std::span<const std::string> routes,
                 std::span<const ReferenceFigures> references = {});

/// A route's figures as one JSON object on one line (no line end): the keys
/// of --help, with units in their names; each REAL is the shortest decimal
/// that reads back as it, rounding to the report's figure. The references the
/// rider was learnt from, when there are any, under "references".
std::string json_line(const RouteResult& result, std::string_view file,
                      std::span<const ReferenceFigures> references = {});

/// A refused route or reference as one JSON object on one line: its file
/// and the message, given as the screen's lines (each trimmed, joined by a
/// blank).
std::string json_error_line(std::string_view file, std::string_view screen_lines);

}  // namespace ride
