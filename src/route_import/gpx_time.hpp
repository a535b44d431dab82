// The time of a recorded track point, as GPX writes it: an xsd:dateTime.
#pragma once

#include <optional>
#include <string_view>

namespace route_import {

/// Seconds since 1970-01-01T00:00:00Z of an xsd:dateTime such as
/// "2019-06-16T17:50:14Z", "2019-06-16T19:50:14.250+02:00" or, without a
/// zone, "2019-06-16T17:50:14" (taken as UTC: only differences count).
/// Surrounding XML white space is allowed; a year of 4 to 9 digits, optionally
/// negative; fractional seconds of any length; 24:00:00 for the end of a day;
/// a second of 60 (a leap second) counts as the next second; zones from
/// -14:00 to +14:00. Anything else, including a day the month does not have,
/// gives no value.
std::optional<double> parse_gpx_time(std::string_view text);

}  // namespace route_import
