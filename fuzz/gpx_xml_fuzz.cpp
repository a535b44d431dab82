// Arbitrary bytes as a GPX route file through the XML reader alone; the
// route's name must come out as UTF-8.
#include "scan_fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return scan_fuzz::run_case(
      data, size, [](rt::Text<80>& name) { return route_import::read_track_xml(name, "route.gpx"); }, true);
}
