// The profile phase: the import report, then the track file read back as
// numbers and turned into the profile file of cumulative distances,
// elevations, step lengths and slopes.
#include <string>
#include <vector>

#include "models/models.hpp"
#include "route_import/import_phases.hpp"
#include "runtime/format.hpp"
#include "runtime/io.hpp"
#include "runtime/list_io.hpp"

namespace route_import {
namespace {

constexpr float k_m_per_km = 1000.0f;        // metres in a kilometre
constexpr float k_m_per_km_per_pct = 10.0f;  // metres per kilometre in one percent of slope

// A distance as the loading reads it back from its F12.1 field.
float as_read_back(float dist_m) {
  std::string field;
  rt::edit_fixed(field, dist_m, 12, 1);
  float value = dist_m;
  const rt::InItem item(value);
  rt::parse_plain_record(field, std::span<const rt::InItem>(&item, 1));
  return value;
}

}  // namespace

void build_profile(const TrackImport& track, std::string_view gpx_name, const ProfileRequest& request) {
  static const rt::Format profile_format("(F12.1,4F8.2)");
  const int32_t ntrk = track.ntrk;
  rt::rewind(k_track_unit);
  float cum_km = 0.0f;
  if (request.announce)
    rt::write_list(6, {"Le fichier a ete lu avec succes.", " Le parcours est defini par: ", ntrk, " points"});
  if (ntrk == 0) {
    rt::write_list(6, {"Attention: aucun point de trace dans le fichier ", gpx_name});
    abandon_import();
  }
  // A profile on invented elevations would mislead.
  if (track.no_elevation) {
    // One item, so that a long file name does not break the line.
    const std::string message =
        "Attention: le fichier " + std::string(gpx_name) + " ne donne pas l'altitude des points";
    rt::write_list(6, {message});
    abandon_import();
  }
  if (track.missing_ele == 1) rt::write_list(6, {"Attention: 1 point sans altitude: altitude interpolee"});
  if (track.missing_ele > 1)
    rt::write_list(6, {"Attention:", track.missing_ele, " points sans altitude: altitude interpolee"});

  float prev_lon = 0.0f;
  float prev_lat = 0.0f;
  float prev_ele = 0.0f;
  rt::read_list(k_track_unit, {prev_lon, prev_lat, prev_ele});
  float prev_cos = models::latitude_cos(prev_lat);
  rt::write_formatted(k_profile_unit, profile_format, {cum_km, prev_ele});
  std::vector<float>* const point_dist_m = request.point_dist_m;
  float cum_read_m = 0.0f;  // the distance of the last profile record, as read back
  if (point_dist_m != nullptr) {
    point_dist_m->clear();
    point_dist_m->push_back(cum_read_m);
  }

  for (int32_t k = 2; k <= ntrk; ++k) {
    float cur_lon = 0.0f;
    float cur_lat = 0.0f;
    float cur_ele = 0.0f;
    if (rt::read_list(k_track_unit, {cur_lon, cur_lat, cur_ele}, rt::on_end) == rt::IoStatus::end) break;
    const float cur_cos = models::latitude_cos(cur_lat);
    const float seg_km = models::great_circle_km(prev_lat, prev_lon, cur_lat, cur_lon, prev_cos, cur_cos);
    // A point at the very position of the previous kept one adds no step.
    if (seg_km == 0.0f) {
      if (point_dist_m != nullptr) point_dist_m->push_back(cum_read_m);
      continue;
    }
    cum_km = static_cast<float>(static_cast<long double>(cum_km) + seg_km);
    const auto slope_pct =
        static_cast<float>((static_cast<long double>(cur_ele) - prev_ele) / seg_km / k_m_per_km_per_pct);
    const auto cum_m = static_cast<float>(static_cast<long double>(cum_km) * k_m_per_km);
    if (point_dist_m != nullptr) {
      cum_read_m = as_read_back(cum_m);
      point_dist_m->push_back(cum_read_m);
    }
    rt::write_formatted(k_profile_unit, profile_format,
                        {cum_m, cur_ele, prev_ele, static_cast<float>(static_cast<long double>(seg_km) * k_m_per_km),
                         slope_pct});
    prev_lon = cur_lon;
    prev_lat = cur_lat;
    prev_ele = cur_ele;
    prev_cos = cur_cos;
  }
  rt::rewind(k_profile_unit);
}

}  // namespace route_import
