// Reading the command line against a table of options: the first help,
// version or refusal decides, and an option's value is taken from the next
// argument or after '='.
#include "ride/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ride::Action;
using ride::CommandLine;
using ride::OptionSpec;

const std::string k_see_help = " (voir ride_estimate --help)";

struct Case {
  std::vector<std::string_view> args;
  Action action;
  std::string error;  // without the "ride_estimate: " prefix and the pointer to the help
};

void check(const std::vector<Case>& cases, std::span<const OptionSpec> table) {
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = ride::parse_command_line(c.args, table);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error.empty() ? "" : "ride_estimate: " + c.error + k_see_help);
  }
}

TEST(CommandLine, ProgramOptions) {
  check({{{}, Action::run, ""},
         {{"-h"}, Action::help, ""},
         {{"--help"}, Action::help, ""},
         {{"-V"}, Action::version, ""},
         {{"--version", "--help"}, Action::version, ""},
         {{"--help", "--nimporte"}, Action::help, ""},
         {{"--nimporte", "--help"}, Action::refuse, "option inconnue \"--nimporte\""},
         {{"-hV"}, Action::refuse, "option inconnue \"-hV\""},
         {{"--"}, Action::refuse, "option inconnue \"--\""},
         {{"--HELP"}, Action::refuse, "option inconnue \"--HELP\""},
         {{"--help=oui"}, Action::refuse, "l'option --help ne prend pas de valeur"},
         {{"-"}, Action::refuse, "argument inattendu \"-\", le parcours se choisit au clavier"},
         {{""}, Action::refuse, "argument inattendu \"\", le parcours se choisit au clavier"},
         // A control character would break the one-line diagnostic.
         {{"a\nb\x1b"}, Action::refuse, "argument inattendu \"a?b?\", le parcours se choisit au clavier"}},
        ride::option_table());
}

// An option with a value, as the table allows: its own check refuses every
// value but "1".
std::string accept_one(CommandLine&, std::string_view value) {
  return value == "1" ? "" : "--niveau: valeur " + std::string(value) + " hors de 1 a 1";
}
constexpr OptionSpec k_value_table[] = {{"-n", "--niveau", "N", "niveau", accept_one}};

TEST(CommandLine, OptionWithAValue) {
  check({{{"--niveau", "1"}, Action::run, ""},
         {{"--niveau=1"}, Action::run, ""},
         {{"-n", "1"}, Action::run, ""},
         {{"--niveau", "2"}, Action::refuse, "--niveau: valeur 2 hors de 1 a 1"},
         {{"--niveau="}, Action::refuse, "--niveau: valeur  hors de 1 a 1"},
         {{"--niveau"}, Action::refuse, "l'option --niveau attend une valeur N"},
         {{"--niveau", "1", "1"}, Action::refuse, "argument inattendu \"1\", le parcours se choisit au clavier"}},
        k_value_table);
}

// The rider's values: a decimal number, finite, within its range (bounds
// included); the last of a repeated option counts. Anything else is refused
// with the option and its range.
TEST(CommandLine, RiderValues) {
  struct Accepted {
    std::vector<std::string_view> args;
    std::optional<float> mass_kg, crr, cda_m2;
  };
  const Accepted accepted[] = {
      {{"--masse", "72"}, 72.0f, {}, {}},
      {{"--masse=72.5"}, 72.5f, {}, {}},
      {{"--masse", "20"}, 20.0f, {}, {}},
      {{"--masse", "300"}, 300.0f, {}, {}},
      {{"--masse", "60", "--masse", "7e1"}, 70.0f, {}, {}},
      {{"--crr", "0.008"}, {}, 0.008f, {}},
      {{"--crr=.001"}, {}, 0.001f, {}},
      {{"--crr", "0.05"}, {}, 0.05f, {}},
      {{"--cda", "0.1"}, {}, {}, 0.1f},
      {{"--cda", "1.0"}, {}, {}, 1.0f},
      {{"--cda", "3E-1", "--crr", "0.01", "--masse", "81.5"}, 81.5f, 0.01f, 0.3f},
  };
  for (const Accepted& c : accepted) {
    SCOPED_TRACE(c.args.front());
    const CommandLine line = ride::parse_command_line(c.args);
    EXPECT_EQ(line.action, Action::run);
    EXPECT_EQ(line.options.mass_kg, c.mass_kg);
    EXPECT_EQ(line.options.crr, c.crr);
    EXPECT_EQ(line.options.cda_m2, c.cda_m2);
    EXPECT_TRUE(line.options.rider_given());
  }
  EXPECT_FALSE(ride::parse_command_line({}).options.rider_given());

  const std::string mass = "l'option --masse attend une valeur KG de 20 a 300 kg";
  const std::string crr = "l'option --crr attend une valeur C de 0.001 a 0.05";
  const std::string cda = "l'option --cda attend une valeur M2 de 0.1 a 1.0 m2";
  check({{{"--masse"}, Action::refuse, mass},
         {{"--masse", "19.99"}, Action::refuse, mass + ", pas \"19.99\""},
         {{"--masse", "300.1"}, Action::refuse, mass + ", pas \"300.1\""},
         {{"--masse", "-72"}, Action::refuse, mass + ", pas \"-72\""},
         {{"--masse", "72kg"}, Action::refuse, mass + ", pas \"72kg\""},
         {{"--masse", "72,5"}, Action::refuse, mass + ", pas \"72,5\""},
         {{"--masse", " 72"}, Action::refuse, mass + ", pas \" 72\""},
         {{"--masse", "+72"}, Action::refuse, mass + ", pas \"+72\""},
         {{"--masse="}, Action::refuse, mass + ", pas \"\""},
         {{"--masse", "--crr"}, Action::refuse, mass + ", pas \"--crr\""},
         {{"--crr", "nan"}, Action::refuse, crr + ", pas \"nan\""},
         {{"--crr", "inf"}, Action::refuse, crr + ", pas \"inf\""},
         {{"--crr", "1e-60"}, Action::refuse, crr + ", pas \"1e-60\""},  // below the float range
         {{"--crr", "0.0009"}, Action::refuse, crr + ", pas \"0.0009\""},
         {{"--crr", "0x1p-6"}, Action::refuse, crr + ", pas \"0x1p-6\""},
         {{"--cda", "1e40"}, Action::refuse, cda + ", pas \"1e40\""},  // beyond the float range
         {{"--cda", "0.09"}, Action::refuse, cda + ", pas \"0.09\""},
         {{"--cda"}, Action::refuse, cda},
         {{"--masse", "72", "--cda", "abc", "--help"}, Action::refuse, cda + ", pas \"abc\""}},
        ride::option_table());
}

}  // namespace
