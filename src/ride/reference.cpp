// The reference rides: read as routes are, timed, learnt from, and shown in
// a block before the dialogue.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/io_units.hpp"
#include "common/limits.hpp"
#include "common/physical_units.hpp"
#include "ride/ride.hpp"
#include "rider/rider.hpp"
#include "route_import/route_import.hpp"
#include "runtime/io.hpp"

namespace ride {

namespace {

using common::k_kmh_per_ms_f;
using common::k_profile_unit;
using common::k_screen_unit;

constexpr float k_min_reference_m = 1000.0f;   // a reference must be this long ...
constexpr double k_min_reference_s = 300.0;    // ... and ridden this long
constexpr double k_max_reference_s = 200.0 * 3600.0;  // more moving time than any ride in one file
constexpr double k_max_average_kmh = 60.0;     // over the elapsed time: no ride is that fast
constexpr double k_motor_kmh = 80.0;           // held on the level and uphill: a motor
constexpr double k_walking_kmh = 10.0;         // on the level and gentle climbs, slower than this is on foot
constexpr double k_walking_share = 0.5;        // ... over most of the time
constexpr double k_planner_steady = 0.9;       // a share of the time at one speed no rider holds
constexpr double k_planner_off_second = 0.5;   // a share of steps off the whole second no device's clock writes ...
constexpr double k_planner_stop_s = 1.0;       // ... in a ride stopped less than this in all
constexpr float k_min_trusted_w = 40.0f;       // a learnt power below this is no rider's
constexpr double k_flat_power_band = 2.0;      // a learnt power this far from the flat's is not trusted
constexpr double k_min_flat_share = 0.1;       // ... when the ride has this much flat

// One reference ride, as read.
struct Reference {
  std::string path;
  route_import::RecordedPoints points;
  models::Profile profile;
  rider::Timing timing;
  rider::MeasuredPower measured;
  rider::RideFacts facts;

  rider::Recording recording() const {
    return {points.timing.lat, points.timing.lon, points.timing.time_s, points.ele_m, &profile, points.dropped};
  }
};

[[noreturn]] void refuse(const std::string& message) {
  rt::write_list(k_screen_unit, {message});
  rt::stop(1);
}

// A figure as an option takes it back: the shortest decimal that reads as
// the same REAL.
std::string option_value(float value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string minutes_text(double seconds) {
  const auto minutes = static_cast<long>(seconds / 60.0);
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// Ends the program when the speeds of a reference show that no one rode it
// on a bicycle: faster than a ride can be, a motor, a planner's constant
// speed or clock, or a pace on foot.
void refuse_if_not_a_ride(Reference& ref, const Coefficients& c) {
  const std::string& path = ref.path;
  ref.facts = rider::ride_facts(ref.recording(), ref.timing, c);
  const rider::RideFacts& f = ref.facts;
  const double km = ref.timing.distance_m / 1000.0;
  if (f.elapsed_s > 0.0 && km / (f.elapsed_s / 3600.0) > k_max_average_kmh)
    refuse("Attention: la sortie de reference " + path + " ne peut pas avoir ete roulee: " + printf_text("%.1f", km) +
           " km en " + minutes_text(f.elapsed_s) + ", plus de " + printf_text("%.0f", k_max_average_kmh) +
           " km/h de moyenne (points GPS errones ?)");
  if (ref.timing.moving_s > k_max_reference_s)
    refuse("Attention: la sortie de reference " + path + " dure " + minutes_text(ref.timing.moving_s) +
           " en mouvement: au plus " + printf_text("%.0f", k_max_reference_s / 3600.0) + " h pour une sortie");
  if (f.sustained_kmh > k_motor_kmh)
    refuse("Attention: la sortie de reference " + path + " va trop vite pour un velo: " +
           printf_text("%.0f", f.sustained_kmh) + " km/h tenus sur le plat et en montee (vehicule a moteur ?)");
  if (f.steady_share >= k_planner_steady)
    refuse("Attention: la sortie de reference " + path + " n'a pas ete roulee: une seule vitesse (" +
           printf_text("%.1f", ref.timing.distance_m / ref.timing.moving_s * common::k_kmh_per_ms) +
           " km/h) du debut a la fin, des heures inventees par un calculateur d'itineraire");
  if (f.off_second_share >= k_planner_off_second && f.elapsed_s - ref.timing.moving_s < k_planner_stop_s)
    refuse("Attention: la sortie de reference " + path + " n'a pas ete roulee: aucun arret et " +
           printf_text("%.0f", f.off_second_share * 100.0) +
           " % des points a des fractions de seconde, des heures inventees par un calculateur d'itineraire");
  if (f.easy_share >= k_walking_share && f.easy_kmh < k_walking_kmh)
    refuse("Attention: la sortie de reference " + path + " n'est pas a l'allure d'un cycliste: " +
           printf_text("%.1f", f.easy_kmh) + " km/h de moyenne sur le plat (course a pied ou marche ?)");
}

// Reads one reference as a route is read, without touching any file, and
// times it; ends the program when it cannot teach anything.
Reference read_reference(const std::string& path, const Coefficients& c) {
  Reference ref{path, {}, {}, {}, {}, {}};
  rt::write_list(k_screen_unit, {"Sortie de reference: " + path});
  ref.points = route_import::import_recorded_ride(path);
  load_profile(ref.profile);
  rt::close(k_profile_unit);
  models::smooth_profile(ref.profile);
  ref.timing = rider::moving_time(ref.recording());
  if (ref.timing.timed_points == 0)
    refuse("Attention: la sortie de reference " + path + " ne donne pas l'heure de ses points");
  if (ref.timing.moving_s <= 0.0)
    refuse("Attention: les heures des points de " + path + " ne donnent aucun temps en mouvement");
  const float length_m = ref.profile.npts() > 0 ? ref.profile.dist(ref.profile.npts()) : 0.0f;
  if (profile_too_short(ref.profile) || length_m < k_min_reference_m || ref.timing.moving_s < k_min_reference_s) {
    const std::string figures =
        printf_text("%.1f km et %s en mouvement", length_m / 1000.0, minutes_text(ref.timing.moving_s).c_str());
    refuse("Attention: la sortie de reference " + path + " est trop courte (" + figures + "): il faut au moins " +
           printf_text("%.0f km et %.0f min", k_min_reference_m / 1000.0, k_min_reference_s / 60.0) + " en mouvement");
  }
  ref.measured = rider::measured_power(ref.points.timing.power_w, ref.timing);
  refuse_if_not_a_ride(ref, c);
  return ref;
}

float reference_km(const Reference& ref) {
  return static_cast<float>(static_cast<long double>(ref.profile.dist(ref.profile.npts())) / 1000.0L);
}

void show_reference(const Reference& ref) {
  static const rt::Format name("(10X,A)");
  static const rt::Format length("(5X,'Kilometrage:                ',F7.1,' km')");
  static const rt::Format climb("(5X,'Denivele positif:           ',F6.0,' m')");
  static const rt::Format moving("(5X,'Temps en mouvement:         ',I3,' heures',I3,' minutes')");
  const std::string_view text = ref.points.name.view();
  const std::size_t end = text.find_last_not_of(' ');
  if (end != std::string_view::npos) rt::write_formatted(k_screen_unit, name, {text.substr(0, end + 1)});
  const float length_km = reference_km(ref);
  const TimeSplit time = split_ride_time(static_cast<float>(ref.timing.moving_s));
  rt::write_formatted(k_screen_unit, length, {length_km}, rt::Overflow::widen);
  rt::write_formatted(k_screen_unit, climb, {positive_climb_m(ref.profile)}, rt::Overflow::widen);
  rt::write_formatted(k_screen_unit, moving, {time.hours, time.minutes}, rt::Overflow::widen);
  static const rt::Format measured("(5X,'Puissance mesuree:         ',F6.1,' watts')");
  static const rt::Format pedalling("(5X,'Puissance en pedalant:     ',F6.1,' watts')");
  if (ref.measured.moving_w)
    rt::write_formatted(k_screen_unit, measured, {*ref.measured.moving_w}, rt::Overflow::widen);
  if (ref.measured.pedalling_w)
    rt::write_formatted(k_screen_unit, pedalling, {*ref.measured.pedalling_w}, rt::Overflow::widen);
}

// What the descent speed rests on, in one line under it.
std::string descent_note(const rider::DescentSpeed& d, float common_kmh) {
  const std::string minutes = std::to_string(static_cast<long>(d.evidence_s / 60.0 + 0.5));
  switch (d.source) {
    case rider::DescentSource::learnt:
      return "     (appris sur " + minutes + " min de descente a " + printf_text("%.1f", d.evidence_kmh) +
             " km/h et la valeur commune " + printf_text("%.1f", common_kmh) + " km/h)";
    case rider::DescentSource::common:
      return "     (valeur commune des cyclistes: la sortie n'a que " + minutes + " min de descente)";
    case rider::DescentSource::no_braking:
      return "     (pas de limite: aucun freinage sur " + minutes + " min de descente a plus de 50 km/h)";
  }
  return {};
}

// Why a learnt power is no rider's, or nothing: too weak for anyone, or
// too far from the power the speeds of the references' flat cells need
// (checked when they have enough flat). Such a power would make an estimate
// that looks sound: the references are refused instead, and the user can
// give the power.
std::optional<std::string> distrust(float power_w, std::span<const Reference> refs) {
  const std::string learnt = "Attention: puissance apprise de " + printf_text("%.1f", power_w) + " watts";
  const std::string remedy = (refs.size() == 1 ? ": la sortie de reference ne peut pas servir"
                                               : ": les sorties de reference ne peuvent pas servir") +
                             std::string(" (donner la puissance avec --puissance)");
  if (power_w < k_min_trusted_w)
    return learnt + ", trop faible pour un cycliste (moins de " + printf_text("%.0f", k_min_trusted_w) + " watts)" +
           remedy;
  double flat_s = 0.0, flat_j = 0.0;
  double riding_s = 0.0;
  for (const Reference& ref : refs) {
    const double s = ref.facts.flat_share * ref.timing.moving_s;
    flat_s += s;
    flat_j += ref.facts.flat_power_w * s;
    riding_s += ref.timing.moving_s;
  }
  if (riding_s <= 0.0 || flat_s < k_min_flat_share * riding_s) return std::nullopt;
  const double flat_w = flat_j / flat_s;
  if (power_w <= k_flat_power_band * flat_w && power_w * k_flat_power_band >= flat_w) return std::nullopt;
  return learnt + ", mais sur le plat la sortie demande " + printf_text("%.0f", flat_w) + " watts (ecart de plus de " +
         printf_text("%.0f", k_flat_power_band) + " fois: vent, groupe, arrets ?)" + remedy;
}

}  // namespace

RealRider learn_rider(std::span<const std::string> references, const Coefficients& c, std::optional<float> power_w,
                      std::optional<float> v_max_kmh, float common_kmh,
                      const std::function<void(const std::string& reference)>& on_refusal) {
  RealRider rider{power_w, v_max_kmh, {}};
  if (references.empty()) return rider;
  // A refusal is a stop with status 1, thrown from wherever the reference
  // is found wanting; the caller hears of it on its way out.
  const auto told_on_refusal = [&on_refusal](const std::string& reference, const auto& step) {
    try {
      return step();
    } catch (const rt::StopRequest& stop) {
      if (stop.status == 1 && on_refusal) on_refusal(reference);
      throw;
    }
  };
  std::vector<Reference> refs;
  refs.reserve(references.size());
  for (const std::string& path : references) {
    refs.push_back(told_on_refusal(path, [&path, &c] { return read_reference(path, c); }));
    const Reference& ref = refs.back();
    show_reference(ref);
    rider.references.push_back(
        {path, ref.points.name, reference_km(ref), positive_climb_m(ref.profile), ref.timing.moving_s,
         elapsed_with_stops_s(ref.points.timing.time_s, ref.timing.clock_s, ref.timing.moving_s), ref.measured.moving_w,
         ref.measured.pedalling_w});
  }
  std::vector<rider::Recording> recordings;
  std::vector<rider::Timing> timings;
  double moving_s = 0.0;
  for (const Reference& ref : refs) {
    recordings.push_back(ref.recording());
    timings.push_back(ref.timing);
    moving_s += ref.timing.moving_s;
  }

  static const rt::Format power_line("(5X,'Puissance apprise:         ',F6.1,' watts')");
  static const rt::Format power_typed("(5X,'Puissance (en option):      ',F6.1,' watts')");
  static const rt::Format speed_line("(5X,'Vitesse maxi en descente:   ',F6.1,' km/h')");
  static const rt::Format speed_typed("(5X,'Vitesse maxi (en option):   ',F6.1,' km/h')");
  std::string note;
  if (!rider.v_max_kmh) {
    const rider::DescentSpeed learnt = rider::learn_descent_speed(recordings, timings, c, common_kmh);
    rider.v_max_kmh = learnt.v_max_kmh;
    note = descent_note(learnt, common_kmh);
  }
  const models::Descents descents = models::descents_for(descent_speed_ms(*rider.v_max_kmh), c);
  const bool power_learnt = !rider.power_w;
  if (power_learnt) {
    const rider::PowerFit fit = rider::fit_power(recordings, moving_s, c, descents);
    std::string all;
    for (const std::string& path : references) all += (all.empty() ? "" : ", ") + path;
    if (!fit.power_w) {
      told_on_refusal(all, [&refs] {
        refuse("Attention: aucune puissance de " +
               printf_text("%.0f a %.0f", common::k_min_power_w, common::k_max_power_w) +
               " watts ne reproduit le temps en mouvement " +
               (refs.size() == 1 ? "de la sortie de reference" : "des sorties de reference"));
      });
    }
    if (const std::optional<std::string> why = distrust(*fit.power_w, refs))
      told_on_refusal(all, [&why] { refuse(*why); });
    rider.power_w = fit.power_w;
  }
  rt::write_list(k_screen_unit, {"Cycliste appris des sorties de reference:"});
  rt::write_formatted(k_screen_unit, power_learnt ? power_line : power_typed, {*rider.power_w}, rt::Overflow::widen);
  rt::write_formatted(k_screen_unit, v_max_kmh ? speed_typed : speed_line, {*rider.v_max_kmh}, rt::Overflow::widen);
  static const rt::Format text_line("(A)");
  if (!note.empty()) rt::write_formatted(k_screen_unit, text_line, {note});
  rt::write_list(k_screen_unit, {"Les memes valeurs sans sortie de reference: --puissance " +
                                 option_value(*rider.power_w) + " --vmax " + option_value(*rider.v_max_kmh)});
  rt::write_list(k_screen_unit, {});
  return rider;
}

float descent_speed_ms(float v_max_kmh) {
  return static_cast<float>(static_cast<long double>(v_max_kmh) / k_kmh_per_ms_f);
}

}  // namespace ride
