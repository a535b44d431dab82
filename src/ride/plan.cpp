#include "ride/plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ride/ride.hpp"

namespace ride {

PointClock::PointClock(const models::Profile& profile) : profile_(profile) {
  reached_s_.reserve(profile.prof_dist.size());
  // The start and the points at its distance are reached at once.
  while (reached_s_.size() < profile.prof_dist.size() &&
         (reached_s_.empty() || profile.prof_dist[reached_s_.size()] <= profile.prof_dist.front()))
    reached_s_.push_back(0.0f);
}

void PointClock::second(float t_s, float d_m) {
  const std::vector<float>& dist = profile_.prof_dist;
  while (reached_s_.size() < dist.size() && dist[reached_s_.size()] <= d_m) reached_s_.push_back(t_s);
  last_s_ = t_s;
}

const std::vector<float>& PointClock::reached_s() {
  reached_s_.resize(profile_.prof_dist.size(), last_s_);
  return reached_s_;
}

// A run of stopped steps ends at the first step that moved; the time a
// step's clock did not advance is the time it stood still (a gap, whose clock
// runs faster than its recorded duration, stood still for none).
double elapsed_with_stops_s(std::span<const double> time_s, std::span<const double> clock_s, double moving_s) {
  double stopped_s = 0.0;
  double run_s = 0.0;
  std::optional<std::size_t> last;  // the last counted point
  for (std::size_t k = 0; k < time_s.size() && k < clock_s.size(); ++k) {
    if (!std::isfinite(time_s[k]) || (last && time_s[k] < time_s[*last])) continue;
    if (last) {
      const double still_s = (time_s[k] - time_s[*last]) - (clock_s[k] - clock_s[*last]);
      if (still_s > 0.0) {
        run_s += still_s;
      } else {
        stopped_s += std::min(run_s, k_longest_stop_s);
        run_s = 0.0;
      }
    }
    last = k;
  }
  return moving_s + stopped_s + std::min(run_s, k_longest_stop_s);
}

StopsRule stops_rule(std::optional<float> option_min_per_h, std::span<const double> elapsed_s,
                     std::span<const double> moving_s) {
  if (option_min_per_h) return {*option_min_per_h, StopsSource::option};
  double stopped = 0.0, moving = 0.0;
  for (std::size_t k = 0; k < elapsed_s.size() && k < moving_s.size(); ++k) {
    stopped += std::max(0.0, elapsed_s[k] - moving_s[k]);
    moving += moving_s[k];
  }
  if (elapsed_s.empty() || !(moving > 0.0)) return {};
  return {static_cast<float>(stopped / moving * 60.0),
          elapsed_s.size() == 1 ? StopsSource::reference : StopsSource::references};
}

double with_stops_s(double ride_s, const StopsRule& stops) {
  return ride_s * (1.0 + static_cast<double>(stops.min_per_h) / 60.0);
}

DayClock clock_after(int32_t departure_min, double elapsed_s) {
  const auto minutes = static_cast<int64_t>(departure_min) + static_cast<int64_t>(std::floor(elapsed_s / 60.0));
  return {static_cast<int32_t>(minutes / k_minutes_per_day), static_cast<int32_t>(minutes % k_minutes_per_day)};
}

std::string clock_text(const DayClock& clock) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d h %02d", static_cast<int>(clock.minute / 60),
                static_cast<int>(clock.minute % 60));
  if (clock.day == 0) return text;
  return "J+" + std::to_string(clock.day) + " " + text;
}

std::string hh_mm(int32_t minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
  return text;
}

std::optional<int32_t> parse_departure(std::string_view text) {
  const auto digits = [](std::string_view s, std::size_t min_len) -> std::optional<int32_t> {
    if (s.size() < min_len || s.size() > 2) return std::nullopt;
    int32_t v = 0;
    for (const char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  const std::size_t sep = text.find_first_of(":h");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> hours = digits(text.substr(0, sep), 1);
  const std::string_view rest = text.substr(sep + 1);
  // "8h" is 8:00; after a colon the minutes are needed.
  const std::optional<int32_t> minutes = rest.empty() && text[sep] == 'h' ? std::optional<int32_t>(0) : digits(rest, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

namespace {

DayPlan day_between(const models::Profile& p, std::span<const float> reached_s, std::size_t from, std::size_t to) {
  DayPlan d{};
  d.first = static_cast<int32_t>(from + 1);
  d.last = static_cast<int32_t>(to + 1);
  d.start_km = static_cast<float>(p.prof_dist[from] / 1000.0L);
  d.end_km = static_cast<float>(p.prof_dist[to] / 1000.0L);
  d.distance_km = static_cast<float>((static_cast<long double>(p.prof_dist[to]) - p.prof_dist[from]) / 1000.0L);
  d.climb_m = static_cast<float>(positive_climb_m(p, from, to));
  d.time_s = static_cast<float>(static_cast<long double>(reached_s[to]) - reached_s[from]);
  return d;
}

}  // namespace

std::vector<DayPlan> split_days(const models::Profile& p, std::span<const float> reached_s, int32_t count) {
  const std::size_t n = reached_s.size();
  const auto days = static_cast<std::size_t>(std::max(count, 1));
  const long double total_s = reached_s[n - 1];
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < days; ++k) {
    const long double target_s = total_s * k / days;
    std::size_t at = static_cast<std::size_t>(
        std::lower_bound(reached_s.begin(), reached_s.end(), static_cast<float>(target_s)) - reached_s.begin());
    at = std::min(at, n - 1);
    if (at > 0 && target_s - reached_s[at - 1] <= reached_s[at] - target_s) --at;
    // Each day keeps at least one step while the points allow it.
    const std::size_t low = std::min(cuts.back() + 1, n - 1);
    const std::size_t high = n - 1 >= days - k ? n - 1 - (days - k) : low;
    cuts.push_back(std::clamp(at, low, std::max(low, high)));
  }
  cuts.push_back(n - 1);
  std::vector<DayPlan> plan;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) plan.push_back(day_between(p, reached_s, cuts[k], cuts[k + 1]));
  return plan;
}

// Cutting at the points closest to equal shares, a day passes its share by
// at most the two stretches at its ends; more days are tried until every day
// keeps within the limit, which happens before the shares fall below the
// limit less twice the longest stretch. When one stretch alone exceeds the
// limit no count meets it, and the fewest days that would otherwise are kept.
std::vector<DayPlan> days_of_at_most(const models::Profile& p, std::span<const float> reached_s, float hours) {
  const long double limit_s = static_cast<long double>(hours) * 3600.0L;
  const long double total_s = reached_s.back();
  const auto fewest = static_cast<int32_t>(std::max(1.0L, std::ceil(total_s / limit_s)));
  long double longest_step_s = 0.0L;
  for (std::size_t i = 1; i < reached_s.size(); ++i)
    longest_step_s = std::max<long double>(longest_step_s, static_cast<long double>(reached_s[i]) - reached_s[i - 1]);
  if (longest_step_s > limit_s) return split_days(p, reached_s, fewest);
  const auto last_points = static_cast<int32_t>(reached_s.size() - 1);
  for (int32_t count = fewest;; ++count) {
    std::vector<DayPlan> days = split_days(p, reached_s, count);
    const bool within = std::all_of(days.begin(), days.end(), [&](const DayPlan& d) { return d.time_s <= limit_s; });
    if (within || count >= last_points) return days;
  }
}

Plan make_plan(const models::Profile& p, std::span<const float> reached_s, float ride_s, float energy_kj,
               const PlanRequest& request) {
  Plan plan;
  plan.stops = request.stops;
  plan.ride_s = ride_s;
  plan.elapsed_s = static_cast<float>(with_stops_s(ride_s, request.stops));
  plan.departure_min = request.departure_min;
  plan.food_kcal = rounded_kj(energy_kj);
  if (request.days)
    plan.days = split_days(p, reached_s, *request.days);
  else if (request.hours_per_day)
    plan.days = days_of_at_most(p, reached_s, *request.hours_per_day);

  // A clock of the tour: each day leaves at the departure hour.
  const auto clock_at = [&](std::size_t point) -> std::optional<DayClock> {
    if (!request.departure_min) return std::nullopt;
    if (plan.days.empty()) return clock_after(*request.departure_min, with_stops_s(reached_s[point], plan.stops));
    const auto day = std::find_if(plan.days.begin(), plan.days.end(),
                                  [point](const DayPlan& d) { return point + 1 <= static_cast<std::size_t>(d.last); });
    const double since_s = static_cast<double>(reached_s[point]) - reached_s[static_cast<std::size_t>(day->first - 1)];
    DayClock c = clock_after(*request.departure_min, with_stops_s(since_s, plan.stops));
    c.day += static_cast<int32_t>(day - plan.days.begin());
    return c;
  };

  for (const models::Climb& c : models::find_climbs(p)) {
    const auto start = static_cast<std::size_t>(c.start - 1);
    const auto summit = static_cast<std::size_t>(c.summit - 1);
    plan.climbs.push_back({c, static_cast<float>(static_cast<long double>(reached_s[summit]) - reached_s[start]),
                           reached_s[summit], clock_at(summit)});
  }
  for (DayPlan& d : plan.days) d.arrival = clock_at(static_cast<std::size_t>(d.last - 1));
  plan.arrival = clock_at(reached_s.size() - 1);
  return plan;
}

namespace {

// A category's names, on the screen and in JSON, in the order of the enum.
struct CategoryNames {
  std::string_view screen, json;
};
constexpr CategoryNames k_category_names[] = {{"4e", "4"}, {"3e", "3"}, {"2e", "2"}, {"1re", "1"}, {"HC", "HC"}};

const CategoryNames& names_of(models::ClimbCategory category) {
  return k_category_names[static_cast<std::size_t>(category)];
}

}  // namespace

std::string_view category_screen(models::ClimbCategory category) { return names_of(category).screen; }

std::string_view category_json(models::ClimbCategory category) { return names_of(category).json; }

std::string duration_text(double seconds) {
  const auto minutes = static_cast<long long>(std::floor(seconds / 60.0));
  char text[48];
  std::snprintf(text, sizeof text, "%lld h %02lld", minutes / 60, minutes % 60);
  return text;
}

}  // namespace ride

namespace ride {

namespace {

// Minutes per hour as a rider says them: whole when learnt; as typed, to
// one decimal, when given.
std::string minutes_figure(const StopsRule& stops) {
  const double m = stops.min_per_h;
  if (stops.source != StopsSource::option || std::fabs(m - std::round(m)) < 0.05) return printf_text("%.0f", m);
  return printf_text("%.1f", m);
}

std::string stops_line(const StopsRule& stops) {
  const std::string rate = "arrets: " + minutes_figure(stops) + " min par heure de route, ";
  switch (stops.source) {
    case StopsSource::option:
      return rate + "donne par --arrets";
    case StopsSource::reference:
      return rate + "appris de la sortie de reference";
    case StopsSource::references:
      return rate + "appris des sorties de reference";
    case StopsSource::none:
      break;
  }
  return "arrets: aucun compte (ni sortie de reference ni --arrets)";
}

// About what to eat: to the nearest 100 kcal, to the nearest 10 below.
int32_t food_figure(int32_t kcal) {
  const int32_t step = kcal >= 100 ? 100 : 10;
  return (kcal + step / 2) / step * step;
}

std::string clock_or_dash(const std::optional<DayClock>& clock) { return clock ? clock_text(*clock) : "-"; }

std::string climbs_table(const Plan& plan) {
  const bool clocks = plan.departure_min.has_value();
  // Within 80 columns: the units in a line of their own.
  std::string text = printf_text("     Montees classees: %zu\n", plan.climbs.size());
  text += "     (debut, longueur et sommet en km, denivele en m, pente moyenne et maxi\n";
  text += "     sur 500 m en %)\n";
  text += "      No   Debut  Long.  Denivele  Moy.  Maxi  Cat.   Temps  Sommet";
  text += clocks ? "  Au sommet\n" : "\n";
  int32_t number = 0;
  for (const ClimbPlan& c : plan.climbs) {
    const models::Climb& m = c.climb;
    text += printf_text("     %3d  %6.1f  %5.1f  %8.0f  %4.1f  %4.1f  %4s  %6s  %6.1f", ++number, m.start_m / 1000.0,
                        m.length_m / 1000.0, static_cast<double>(m.gain_m), static_cast<double>(m.mean_pct),
                        static_cast<double>(m.max_500m_pct), std::string(category_screen(m.category)).c_str(),
                        duration_text(c.time_s).c_str(), m.summit_m / 1000.0);
    if (clocks) text += printf_text("  %9s", clock_or_dash(c.summit_clock).c_str());
    text += "\n";
  }
  return text;
}

std::string days_table(const Plan& plan) {
  const bool clocks = plan.departure_min.has_value();
  std::string text = printf_text("     Etapes: %zu jour%s\n", plan.days.size(), plan.days.size() > 1 ? "s" : "");
  text += "     Jour  Debut km  Fin km  Distance km  Denivele m  Temps de route";
  text += clocks ? "  Arrivee\n" : "\n";
  int32_t number = 0;
  for (const DayPlan& d : plan.days) {
    text += printf_text("     %4d  %8.1f  %6.1f  %11.1f  %10.0f  %14s", ++number, static_cast<double>(d.start_km),
                        static_cast<double>(d.end_km), static_cast<double>(d.distance_km),
                        static_cast<double>(d.climb_m), duration_text(d.time_s).c_str());
    if (clocks && d.arrival) text += "  " + clock_text(*d.arrival);
    text += "\n";
  }
  return text;
}

}  // namespace

std::string plan_text(const Plan& plan) {
  std::string text = "\n     Plan de la sortie\n";
  text += "     " + stops_line(plan.stops) + "\n";
  const TimeSplit elapsed = split_ride_time(plan.elapsed_s);
  text += printf_text("     Temps avec les arrets: %d heures %d minutes\n", static_cast<int>(elapsed.hours),
                      static_cast<int>(elapsed.minutes));
  if (plan.departure_min && plan.arrival)
    text += "     Depart a " + clock_text({0, *plan.departure_min}) + "\n     Arrivee vers " +
            clock_text(*plan.arrival) + "\n";
  text += printf_text("     A manger: environ %d kcal (1 kJ de travail, environ 1 kcal)\n",
                      static_cast<int>(food_figure(plan.food_kcal)));
  text += "\n";
  text += plan.climbs.empty() ? "     Aucune montee classee sur ce parcours\n" : climbs_table(plan);
  if (!plan.days.empty()) text += "\n" + days_table(plan);
  return text;
}

}  // namespace ride
