#include <string_view>
#include <vector>

#include "ride/command_line.hpp"
#include "runtime/io.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
  const ride::CommandLine line = ride::parse_command_line(args);
  return rt::run_program([&line] { ride::run_command_line(line); });
}
