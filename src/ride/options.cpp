// The options of the command line.
#include <string>

#include "ride/ride.hpp"
#include "runtime/io.hpp"

namespace ride {

Options parse_options(std::span<const std::string_view> args) {
  Options options;
  for (const std::string_view arg : args) {
    if (arg == "--chart") {
      options.chart = true;
      continue;
    }
    throw rt::FatalError("ride_estimate: option inconnue: " + std::string(arg));
  }
  return options;
}

}  // namespace ride
