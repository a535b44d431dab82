// Arbitrary bytes as a GPX route file through the whole scan phase: the line
// scanner, and the XML reader when the scanner's result cannot stand.
#include "scan_fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return scan_fuzz::run_case(
      data, size, [](rt::Text<80>& name) { return route_import::scan_track(name, "route.gpx"); }, false);
}
