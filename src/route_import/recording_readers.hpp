// Readers of bike-computer recordings (FIT, TCX): each turns a file into the
// points a GPX track would hold, handed to the track writer so that the track
// file, the profile and everything after are made as for a GPX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace route_import {

/// One recorded point with a position: degrees as the file gives them, its
/// elevation in m, its time in seconds since 1970 and the power measured
/// there in W; a value the point lacks is not a number.
struct RecordedSample {
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double ele_m = std::numeric_limits<double>::quiet_NaN();
  double time_s = std::numeric_limits<double>::quiet_NaN();
  double power_w = std::numeric_limits<double>::quiet_NaN();
};

/// What a reader made of a file: the points with a position, in order, how
/// many points it met in all (with or without a position, in any session of
/// a multisport file), where the file was found damaged (a wrong CRC, a cut
/// record, bytes that are no FIT): the points read are those before the
/// damage; and whether it is a multisport file read whole, none of its
/// sessions giving the bounds of a cycling one.
struct RecordingRead {
  std::vector<RecordedSample> samples;
  int32_t points_read = 0;
  bool damaged = false;
  std::size_t read_up_to = 0;  // bytes read whole before the damage
  bool multisport_unsplit = false;
};

enum class RecordingFormat { fit, tcx, gpx, unknown };

/// The format of a file from its first bytes: FIT by the ".FIT" signature at
/// bytes 8 to 11, TCX by a TrainingCenterDatabase root element, GPX for any
/// other text starting with an element (or empty), unknown otherwise.
RecordingFormat sniff_format(std::span<const char> head);

/// Receives a recording's points in order, a batch at a time.
using SampleSink = std::function<void(std::span<const RecordedSample>)>;

/// Reads a FIT file, or several chained one after another, whole in
/// `bytes`: the record messages' positions (points without one, or at 0, 0,
/// skipped), times, elevations and powers, each field read only when
/// declared with its base type; in a multisport file only the records within
/// its cycling sessions (all when none has its bounds). Never reads outside
/// `bytes`. The
/// points are handed to `sink` before the call returns, none of them kept:
/// the result's samples stay empty.
RecordingRead read_fit(std::span<const unsigned char> bytes, const SampleSink& sink);

/// The same, the points kept in the result.
RecordingRead read_fit(std::span<const unsigned char> bytes);

/// The FIT CRC-16 of `bytes`, continuing from `crc`.
uint16_t fit_crc(std::span<const unsigned char> bytes, uint16_t crc = 0);

/// Seconds between 1970-01-01 and the FIT epoch, 1989-12-31 00:00 UTC.
inline constexpr double k_fit_epoch_s = 631065600.0;

}  // namespace route_import
