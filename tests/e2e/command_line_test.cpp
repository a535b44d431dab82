// The program's command line: help and version on the screen with exit
// status 0, anything else refused on the error stream with exit status 2;
// none of them asks a question or touches a file, though a route and a
// whole dialogue are at hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

using test_support::TempDir;

const std::string k_route =
    "<gpx>\n  <trk>\n    <name>Plat</name>\n    <trkseg>\n"
    "      <trkpt lat=\"0.000000\" lon=\"0.000000\">\n        <ele>100.0</ele>\n      </trkpt>\n"
    "      <trkpt lat=\"0.000900\" lon=\"0.000000\">\n        <ele>100.0</ele>\n      </trkpt>\n"
    "    </trkseg>\n  </trk>\n</gpx>\n";

std::set<std::string> entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

enum class Stream { out, err };

struct Case {
  std::vector<std::string> args;
  int status;
  Stream stream;       // where the one answer goes; the other stream stays empty
  std::string begins;  // what that answer begins with
};

TEST(CommandLine, EachArgumentGetsItsAnswerAndNothingElseHappens) {
  const std::string help_start = "Utilisation: ride_estimate [OPTION]... [PARCOURS.gpx|.fit|.tcx]...\n";
  const std::string version = std::string("ride_estimate ") + RIDE_ESTIMATE_VERSION + "\n";
  const Case cases[] = {
      {{"--help"}, 0, Stream::out, help_start},
      {{"-h"}, 0, Stream::out, help_start},
      {{"--version"}, 0, Stream::out, version},
      {{"-V"}, 0, Stream::out, version},
      {{"--vitesse"}, 2, Stream::err, "ride_estimate: option inconnue \"--vitesse\" (voir ride_estimate --help)\n"},
      {{"--help", "parcours.gpx"}, 0, Stream::out, help_start},
      {{"parcours.gpx", "-p", "200", "--help"}, 0, Stream::out, help_start},
      {{"parcours.gpx", "-p", "0"}, 2, Stream::err,
       "ride_estimate: l'option --puissance attend une valeur W de 1 a 10000 W, pas \"0\" (voir ride_estimate "
       "--help)\n"},
      {{"--json", "parcours.gpx"}, 2, Stream::err,
       "ride_estimate: l'option --json demande les parcours en arguments et la puissance (-p ou --reference) (voir "
       "ride_estimate --help)\n"},
      // The rider's values: the option and its range, whatever is wrong.
      {{"--masse"}, 2, Stream::err,
       "ride_estimate: l'option --masse attend une valeur KG de 20 a 300 kg (voir ride_estimate --help)\n"},
      {{"--masse", "soixante"}, 2, Stream::err,
       "ride_estimate: l'option --masse attend une valeur KG de 20 a 300 kg, pas \"soixante\" (voir "
       "ride_estimate --help)\n"},
      {{"--masse=400"}, 2, Stream::err,
       "ride_estimate: l'option --masse attend une valeur KG de 20 a 300 kg, pas \"400\" (voir ride_estimate "
       "--help)\n"},
      {{"--crr", "0.5", "--help"}, 2, Stream::err,
       "ride_estimate: l'option --crr attend une valeur C de 0.001 a 0.05, pas \"0.5\" (voir ride_estimate "
       "--help)\n"},
      {{"--masse", "72", "--cda", "nan"}, 2, Stream::err,
       "ride_estimate: l'option --cda attend une valeur M2 de 0.1 a 1.0 m2, pas \"nan\" (voir ride_estimate "
       "--help)\n"},
      {{"--cda", "1e999"}, 2, Stream::err,
       "ride_estimate: l'option --cda attend une valeur M2 de 0.1 a 1.0 m2, pas \"1e999\" (voir ride_estimate "
       "--help)\n"},
      // The plan's settings.
      {{"--depart", "25:00", "parcours.gpx"}, 2, Stream::err,
       "ride_estimate: l'option --depart attend une heure HH:MM de 0:00 a 23:59 (8:30 ou 8h30), pas \"25:00\" (voir "
       "ride_estimate --help)\n"},
      {{"--depart"}, 2, Stream::err,
       "ride_estimate: l'option --depart attend une valeur HH:MM de 0:00 a 23:59 (8:30 ou 8h30) (voir ride_estimate "
       "--help)\n"},
      {{"--arrets", "-3"}, 2, Stream::err,
       "ride_estimate: l'option --arrets attend une valeur MIN de 0 a 60 minutes par heure de route, pas \"-3\" (voir "
       "ride_estimate --help)\n"},
      {{"--jours", "0"}, 2, Stream::err,
       "ride_estimate: l'option --jours attend une valeur N entiere de 2 a 60, pas \"0\" (voir ride_estimate "
       "--help)\n"},
      {{"--jours=1000"}, 2, Stream::err,
       "ride_estimate: l'option --jours attend une valeur N entiere de 2 a 60, pas \"1000\" (voir ride_estimate "
       "--help)\n"},
      {{"--jours", "2.5"}, 2, Stream::err,
       "ride_estimate: l'option --jours attend une valeur N entiere de 2 a 60, pas \"2.5\" (voir ride_estimate "
       "--help)\n"},
      {{"--heures-par-jour", "0.5"}, 2, Stream::err,
       "ride_estimate: l'option --heures-par-jour attend une valeur H de 1 a 24 heures, pas \"0.5\" (voir "
       "ride_estimate --help)\n"},
      {{"-p", "200", "--jours", "3", "--heures-par-jour", "5", "parcours.gpx"}, 2, Stream::err,
       "ride_estimate: les options --jours et --heures-par-jour s'excluent: choisir l'une ou l'autre (voir "
       "ride_estimate --help)\n"},
      {{"--plan", "--json", "parcours.gpx"}, 2, Stream::err,
       "ride_estimate: l'option --json demande les parcours en arguments et la puissance (-p ou --reference) (voir "
       "ride_estimate --help)\n"},
  };
  std::string help;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    TempDir dir;
    dir.write("parcours.gpx", k_route);
    const auto r = test_support::run_program(RIDE_ESTIMATE_PATH, c.args, dir.path(), "parcours\n200\nq\n");
    EXPECT_EQ(r.status, c.status);
    const std::string& answer = c.stream == Stream::out ? r.out : r.err;
    EXPECT_EQ(answer.substr(0, c.begins.size()), c.begins);
    EXPECT_EQ(c.stream == Stream::out ? r.err : r.out, "");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"parcours.gpx"});
    EXPECT_EQ(dir.read("parcours.gpx"), k_route);
    if (c.begins == help_start) {
      if (help.empty()) help = r.out;
      EXPECT_EQ(r.out, help);  // -h is --help, whatever follows
    } else {
      EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << answer;
      EXPECT_EQ(answer.back(), '\n');
    }
  }

  // The help names every option, the files and the exit statuses, and fits
  // a terminal of 80 columns.
  for (const std::string part :
       {"\n      --chart ", "\n  -h, --help ", "\n  -V, --version ", "\n      --masse KG ", "\n      --crr C ",
        "\n      --cda M2 ", "\n  -p, --puissance W ", "\n      --json ", "\n      -- ", "de 20 a 300 kg",
        "de 0.001 a 0.05", "de 0.1 a 1.0 m2", "de 1 a 10000", "NOM.gpx", "NOM.svg", "NOM.trk", "NOM.txt", "scratch",
        "\n  ride_estimate -p 200 boucle.gpx ../col.gpx ~/gpx/coteaux.gpx\n", "jq -r", "@csv",
        "Code de retour:\n  0 ", "\n  1 ", "\n  2 ", "\n  128+n "})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  for (const std::string key : {"name", "file", "power_w", "distance_km", "climb_m", "time_s", "energy_kj",
                                "flat_energy_kj", "flat_100km_kj", "difficulty_index", "energy_index", "walking_km",
                                "points", "mass_kg", "crr", "cda_m2", "detail_file", "chart_file", "error"})
    EXPECT_NE(help.find(key), std::string::npos) << key;
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
  EXPECT_EQ(start, help.size());  // ends with a line end
}

}  // namespace
