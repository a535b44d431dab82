// Reading the command line against a table of options: the first help,
// version or refusal decides, and an option's value is taken from the next
// argument or after '='.
#include "ride/command_line.hpp"

#include <gtest/gtest.h>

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

}  // namespace
