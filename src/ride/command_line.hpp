// The command line: a table of options, read before the dialogue starts.
//
// Parsing is pure (arguments in, a decision out). run_command_line() acts on
// the decision through the run-time: the help or the version on the screen,
// a refusal as one diagnostic line (exit status 2), or the ride itself. A
// run without arguments is the dialogue, unchanged; the routes and the power
// given as arguments take the place of their questions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ride {

/// What the options set for the run; the defaults are the run without
/// options.
struct Options {
  bool chart = false;       // --chart: the chart of the ride in BASE.svg
  bool json = false;        // --json: one JSON line per route on the screen instead of the report
  bool all_tracks = false;  // --toutes-les-traces: every track of a GPX file, in order, as one route

  // -p, --puissance: the power of every route, checked finite and from 1 to
  // 10000 W; without it the question asks it for each route.
  std::optional<float> power_w;

  // The rider's own values, each checked finite and within its range. Any of
  // them puts the whole ride model on the rider's values.
  std::optional<float> mass_kg;  // --masse: rider and bike together, 20 to 300 kg
  std::optional<float> crr;      // --crr: rolling resistance coefficient, 0.001 to 0.05
  std::optional<float> cda_m2;   // --cda: drag area, 0.1 to 1.0 m^2

  bool rider_given() const { return mass_kg || crr || cda_m2; }

  // A real rider: the rides he was recorded on (--reference, repeatable),
  // from which the power and the descent speed are learnt, and the descent
  // speed typed (--vmax, 10 to 120 km/h), which also puts the ride on a real
  // rider's descents.
  std::vector<std::string> references;
  std::optional<float> v_max_kmh;
  std::optional<float> v_max_common_kmh;  // --vmax-commune: the common descent speed a reference is drawn toward

  // The plan of the day after the report (--plan), implied by each of its
  // settings: the stops in minutes per hour of riding (--arrets, 0 to 60),
  // the departure in minutes past midnight (--depart), and either a number
  // of days (--jours, 2 to 60) or the riding hours of a day
  // (--heures-par-jour, 1 to 24).
  bool plan = false;
  std::optional<float> stops_min_per_h;
  std::optional<int32_t> departure_min;
  std::optional<int32_t> days;
  std::optional<float> hours_per_day;

  bool plan_wanted() const { return plan || stops_min_per_h || departure_min || days || hours_per_day; }
};

/// Where the power of the routes comes from: the question after each
/// route's import, the command line, or the reference rides (a power typed
/// wins over them). This is the one place that decides it; everything that
/// depends on it (asking, reading the keyboard at all) asks here.
enum class PowerSource { question, command_line, reference };
PowerSource power_source(const Options& options);

/// What the command line asks for.
enum class Action { run, help, version, refuse };

struct CommandLine {
  Action action = Action::run;
  Options options;
  std::vector<std::string> routes;  // the route files named, in order; none: the question asks for one
  std::string error;                // for refuse: the line that names the wrong argument
};

/// One option: its spellings, the name of the value it takes, its help and
/// what it sets.
struct OptionSpec {
  std::string_view short_name;  // "-h", or empty
  std::string_view long_name;   // "--help"
  std::string_view value_name;  // "KG" when a value follows ("--masse KG" or "--masse=KG"); empty for none
  std::string_view help;        // its description in the help, one or more lines
  /// Records the option (and its value) in `line`. Returns an empty string,
  /// or the line that refuses the value.
  std::string (*apply)(CommandLine& line, std::string_view value);
  std::string_view range = {};  // for a value: what it may be ("de 20 a 300 kg"), named when it is missing
};

/// The program's options, in the order the help lists them.
std::span<const OptionSpec> option_table();

/// Reads the arguments (without the program's name) in order against
/// `table`. An argument that is not an option names a route file, and so
/// does every argument after "--". A short option's value may follow it in
/// the same argument ("-p200"). The first help, version or refusal decides;
/// a refusal names the argument (unknown option, missing or unwanted value,
/// with the option's range when it has one), or says that --json lacks the
/// routes or the power it needs, since it asks no question.
CommandLine parse_command_line(std::span<const std::string_view> args,
                               std::span<const OptionSpec> table = option_table());

/// The usage text of --help, in French, with every option of the table.
std::string help_text();

/// The line of --version: "ride_estimate VERSION".
std::string version_text();

/// Acts on a parsed command line inside rt::run_program(): writes the help
/// or the version on the screen, throws the refusal as a run-time
/// diagnostic (exit status 2, nothing read, no file opened), or runs the
/// ride with the options and the routes.
void run_command_line(const CommandLine& line);

}  // namespace ride
