#include <string_view>
#include <vector>

#include "ride/ride.hpp"
#include "runtime/io.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The options are read before the dialogue starts; a wrong one ends the
  // program with the run-time's diagnostic.
  return rt::run_program([&args] { ride::ride_main(ride::parse_options(args)); });
}
