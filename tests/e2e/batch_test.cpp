// Routes and power as arguments: the same report and files as the dialogue
// gives, several routes as single runs in turn, the folder's lock held
// between them, the JSON lines (their figures against the report's, and
// valid whatever the names), and no keyboard at all when everything is given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::RunResult;
using test_support::TempDir;

const std::string k_question =
    " Nom du fichier .gpx Openrunner a traiter ?\n"
    " (exemple: taper parcours pour le fichier parcours.gpx) puis envoyer\n";
const std::string k_power_prompt = " Indiquer la puissance du cyclo en watt et envoyer\n";
const std::string k_quit = "     Pour quitter, taper sur une touche quelconque et envoyer\n";

// A route in the route planner's layout, its name line as given, on the
// meridian of longitude 0 (0.0009 degree of latitude is 99.9969 m).
std::string gpx(const std::string& name, const std::vector<std::pair<const char*, const char*>>& lat_ele) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n  <trk>\n    <name>" + name + "</name>\n    <trkseg>\n";
  for (const auto& [lat, ele] : lat_ele)
    text += "      <trkpt lat=\"" + std::string(lat) + "\" lon=\"0.000000\">\n        <ele>" + ele +
            "</ele>\n      </trkpt>\n";
  return text + "    </trkseg>\n  </trk>\n</gpx>\n";
}

const std::string k_flat = gpx("Plat", {{"0.000000", "100.0"}, {"0.000900", "100.0"}});
const std::string k_flat_middle = gpx("Plat", {{"0.000000", "100.0"}, {"0.000450", "100.0"}, {"0.000900", "100.0"}});
// Walked from its third second at 100 W.
const std::string k_wall = gpx("Mur", {{"0.000000", "0.0"}, {"0.000900", "25.0"}, {"0.001800", "50.0"}});
const std::string k_no_elevation =
    "<gpx><trk><trkseg><trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0.0009\" lon=\"0\"/></trkseg></trk></gpx>\n";
const std::string k_unreadable = "<gpx><trk><trkseg><trkpt lat=\"0\" lon=\"0\"><ele>1</ele></trkpt>\n<<<\n";

// `text` without the first occurrence of each of `parts`.
std::string without(std::string text, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
  }
  return text;
}

// Every file of the folder (not its subfolders) with its content.
std::map<std::string, std::string> files(const TempDir& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.is_regular_file()) all[e.path().filename().string()] = dir.read(e.path().filename().string());
  return all;
}

RunResult run(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return test_support::run_program(RIDE_ESTIMATE_PATH, args, dir.path(), input);
}

// Each line of `out`, which must end with a line end.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  EXPECT_EQ(start, out.size()) << "no line end after the last line";
  return lines;
}

TEST(RoutesAsArguments, GiveTheDialoguesReportAndFiles) {
  TempDir typed;
  typed.write("-mur.gpx", k_wall);
  const RunResult dialogue = run(typed, {"--chart"}, "-mur\n100\nq\n");
  ASSERT_EQ(dialogue.status, 0) << dialogue.err;
  ASSERT_NE(dialogue.out.find("Pied a terre"), std::string::npos);
  const auto working = files(typed);

  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> not_shown;  // the questions the arguments answer
  };
  const Case cases[] = {
      // Any path, ".GPX" too; nothing asked, no closing prompt.
      {{"--chart", "-p", "100", "routes/-mur.GPX"}, "", {k_question, k_power_prompt, k_quit}},
      {{"--chart", "-p100", "--", "-mur.gpx"}, "", {k_question, k_power_prompt, k_quit}},
      // One of the two: the other question, and the closing prompt.
      {{"routes/-mur.GPX", "--chart"}, "100\nq\n", {k_question}},
      {{"--chart", "--puissance=100"}, "-mur\nq\n", {k_power_prompt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    TempDir dir;
    fs::create_directory(dir / "routes");
    dir.write("routes/-mur.GPX", k_wall);
    dir.write("-mur.gpx", k_wall);
    const RunResult r = run(dir, c.args, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, without(dialogue.out, c.not_shown));
    EXPECT_EQ(files(dir), working);
  }
}

// The working files of a route named on the command line are named from its
// base name whole, its last letter accented or in any script.
TEST(RoutesAsArguments, WorkingFilesKeepTheNamesLastLetter) {
  for (const std::string base : {"mon col \xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "col\xE9", "caf\xC3\xA9"}) {
    SCOPED_TRACE(base);
    TempDir dir;
    fs::create_directory(dir / "routes");
    dir.write("routes/" + base + ".gpx", k_flat);
    const RunResult r = run(dir, {"-p", "200", "routes/" + base + ".gpx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fichier: " + base + ".txt"), std::string::npos) << r.out;
    std::map<std::string, std::string> written = files(dir);
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(written.count(base + ".trk"), 1u);
    EXPECT_EQ(written.count(base + ".txt"), 1u);
    EXPECT_EQ(written.count("scratch"), 1u);
  }
}

// A route named on the command line keeps its whole name, for its working
// files, its chart and on the screen, up to what the file system takes: 255
// bytes for each file's name. The dialogue's question keeps its 46.
TEST(RoutesAsArguments, LongNamesAreWholeUpToTheFileSystemsLimit) {
  const std::string base60 = "2023-06-18_Mont_Ventoux_depuis_Bedoin_par_Saint_Esteve_60car";
  ASSERT_EQ(base60.size(), 60u);
  const std::string base251(251, 'c');  // base251.gpx and its working files: 255 bytes
  const std::string name255(255, 'd');  // a file without a route's extension: its own base name
  TempDir dir;
  dir.write(base60 + ".gpx", k_flat);
  dir.write(base251 + ".gpx", k_flat);
  dir.write(name255, k_flat);

  const RunResult r = run(dir, {"-p", "200", "--chart", base60 + ".gpx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n     Le detail des resultats se trouvent sur le fichier: " + base60 + ".txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n     Le profil du parcours se trouve sur le fichier: " + base60 + ".svg\n"),
            std::string::npos)
      << r.out;
  // The working files are those of the same route under a short name.
  TempDir short_dir;
  short_dir.write("plat.gpx", k_flat);
  ASSERT_EQ(run(short_dir, {"-p", "200", "plat.gpx"}).status, 0);
  std::map<std::string, std::string> written = files(dir);
  EXPECT_EQ(written.count(base60 + ".svg"), 1u);
  EXPECT_EQ(written[base60 + ".trk"], short_dir.read("plat.trk"));
  EXPECT_EQ(written[base60 + ".txt"], short_dir.read("plat.txt"));

  const RunResult json = run(dir, {"-p", "200", "--json", "--chart", base251 + ".gpx", name255});
  EXPECT_EQ(json.status, 1);
  const std::vector<std::string> lines = lines_of(json.out);
  ASSERT_EQ(lines.size(), 2u) << json.out;
  const nlohmann::json longest = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(longest["detail_file"], base251 + ".txt");
  EXPECT_EQ(longest["chart_file"], base251 + ".svg");
  EXPECT_EQ(nlohmann::json::parse(lines[1]),
            nlohmann::json({{"file", name255},
                            {"error", "Attention: le nom " + name255 +
                                          " est trop long pour les noms de fichiers (251 octets au plus)."}}));
  written = files(dir);
  for (const char* suffix : {".trk", ".txt", ".svg"}) {
    EXPECT_EQ(written.count(base251 + suffix), 1u) << suffix;
    EXPECT_EQ(written.count(name255.substr(0, 251) + suffix), 0u) << suffix;
  }

  // A name of 300 bytes: refused, nothing touched, status 1.
  TempDir empty;
  const std::string name300(300, 'e');
  const RunResult refused = run(empty, {"-p", "200", name300 + ".gpx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "");
  EXPECT_EQ(refused.out, " Attention: le nom \n " + name300 +
                             "\n  est trop long pour les noms de fichiers (251 octets au plus).\n");
  EXPECT_TRUE(files(empty).empty());

  // The question cuts what is typed to 50 characters and refuses more than 46.
  TempDir asked;
  asked.write(base60 + ".gpx", k_flat);
  const RunResult dialogue = run(asked, {"-p", "200"}, base60 + "\nstop\n");
  EXPECT_EQ(dialogue.status, 0);
  EXPECT_EQ(dialogue.out, k_question + " Attention: le nom " + base60.substr(0, 50) +
                              "\n  est trop long (46 caracteres au plus).\n"
                              "  Retaper le nom du fichier si erreur de frappe et envoyer ou \n"
                              "  taper stop pour sortir\n");
  EXPECT_EQ(files(asked).size(), 1u);
}

// A batch is the single runs in turn: the same screens (without the
// questions), the same files, whatever its routes do, and status 1 when any
// is refused. Its last route is refused, so that the profile file ends as a
// refused run leaves it.
TEST(RoutesAsArguments, SeveralRoutesRunInTurnAsSingleRuns) {
  const std::map<std::string, std::string> routes = {{"plat.gpx", k_flat},
                                                     {"mur.gpx", k_wall},
                                                     {"sans_altitude.gpx", k_no_elevation},
                                                     {"illisible.gpx", k_unreadable}};
  TempDir single;
  for (const auto& [name, content] : routes) single.write(name, content);
  std::string expected;
  for (const std::string base : {"plat", "manque", "sans_altitude", "mur", "illisible"}) {
    if (base == "manque") {
      expected += " Attention: le fichier manque.gpx est introuvable.\n";
      continue;
    }
    const RunResult r = run(single, {}, base + "\n100\nq\n");
    EXPECT_EQ(r.status, base == "plat" || base == "mur" ? 0 : 1) << base;
    expected += without(r.out, {k_question, k_power_prompt, k_quit});
  }

  TempDir batch;
  for (const auto& [name, content] : routes) batch.write(name, content);
  const RunResult r =
      run(batch, {"-p", "100", "plat.gpx", "manque.gpx", "sans_altitude.gpx", "mur.gpx", "illisible.gpx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(files(batch), files(single));
}

// Without -p the power is typed for each route, and only the last report
// waits for the closing key; meanwhile another run in the folder is refused.
TEST(RoutesAsArguments, PowerAskedForEachRouteWhileTheBatchHoldsTheFolder) {
  TempDir dir;
  dir.write("plat.gpx", k_flat);
  dir.write("mur.gpx", k_wall);
  test_support::RunningProgram batch(RIDE_ESTIMATE_PATH, dir.path(), {"plat.gpx", "mur.gpx"});
  batch.send("200\n");
  bool second_prompt = false;
  for (int k = 0; k < 1000 && !second_prompt; ++k, ::usleep(10000)) {
    const std::string screen = batch.screen();
    second_prompt = screen.find(k_power_prompt, screen.find(k_power_prompt) + 1) != std::string::npos;
  }
  ASSERT_TRUE(second_prompt) << batch.screen();

  const RunResult other = run(dir, {"-p", "200", "plat.gpx"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, " Attention: un autre calcul est en cours dans ce dossier (fichier scratch)\n");

  batch.send("100\nq\n");
  const RunResult r = batch.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t quit = r.out.find(k_quit);
  EXPECT_NE(quit, std::string::npos);
  EXPECT_EQ(r.out.find(k_quit, quit + 1), std::string::npos);
  EXPECT_GT(quit, r.out.find("mur.txt"));
}

// The report's fields of each route, in order: label -> text of its value.
std::vector<std::map<std::string, std::string>> reports(const std::string& screen) {
  std::vector<std::map<std::string, std::string>> all;
  const std::vector<std::string> lines = lines_of(screen);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (!lines[k].starts_with("     Kilometrage du parcours:")) continue;
    // The route's line: 10 blanks, then the name in 80 columns.
    std::map<std::string, std::string> fields;
    std::string name = lines[k - 1].substr(std::min<std::size_t>(10, lines[k - 1].size()));
    name.erase(name.find_last_not_of(' ') + 1);
    fields["name"] = name;
    // Each figure's line: 5 blanks, its 28-column label, then the value.
    for (std::size_t j = k; j < lines.size() && !lines[j].starts_with("       (realisation"); ++j)
      if (lines[j].size() > 33) fields[lines[j].substr(5, 28)] = lines[j].substr(33);
    all.push_back(fields);
  }
  return all;
}

// The first blank-separated word of `text`, without a final point.
std::string word(const std::string& text, std::size_t n = 0) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  std::string w = n < words.size() ? words[n] : "";
  if (!w.empty() && w.back() == '.') w.pop_back();
  return w;
}

// `value` rounded to `decimals` as the report rounds (ties to even).
std::string rounded(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The walking route at 100 W: walked from its third second, which starts
// at 0x1.a77f34p-1 m and ends at 0x1.ca6556p+0 m; each later second adds
// (1.1 + 1.1) / 2 m, stored as a REAL, to the 184th.
float wall_walked_km() {
  float d_m = 0x1.ca6556p+0f;
  for (int second = 4; second <= 184; ++second) d_m = static_cast<float>(d_m + static_cast<long double>(1.1f));
  return static_cast<float>((static_cast<long double>(d_m) - 0x1.a77f34p-1f) / 1000.0L);
}

TEST(JsonLines, EachFigureIsTheReportsAndTheFilesAreTheSame) {
  const std::string long_base(300, 'a');  // no file's name can hold it
  const std::vector<std::string> routes = {"plat.gpx",         "routes/mur.gpx", "manque.gpx",       "routes",
                                           long_base + ".gpx", "milieu.gpx",     "sans_altitude.gpx"};
  const std::map<std::string, std::string> errors = {
      {"manque.gpx", "Attention: le fichier manque.gpx est introuvable."},
      {"routes", "Attention: routes est un dossier, pas un fichier."},
      {long_base + ".gpx",
       "Attention: le nom " + long_base + " est trop long pour les noms de fichiers (251 octets au plus)."},
      {"sans_altitude.gpx", "Attention: le fichier sans_altitude.gpx ne donne pas l'altitude des points"}};
  const std::vector<std::string> keys = {
      "name",      "file",           "power_w",       "distance_km",      "climb_m",      "time_s",
      "energy_kj", "flat_energy_kj", "flat_100km_kj", "difficulty_index", "energy_index", "walking_km",
      "points",    "mass_kg",        "crr",           "cda_m2",           "detail_file"};
  const auto prepare = [&](const TempDir& dir) {
    fs::create_directory(dir / "routes");
    dir.write("plat.gpx", k_flat);
    dir.write("routes/mur.gpx", k_wall);
    dir.write("milieu.gpx", k_flat_middle);
    dir.write("sans_altitude.gpx", k_no_elevation);
  };
  struct Case {
    std::vector<std::string> options;
  };
  const Case cases[] = {{{"-p", "100"}},
                        {{"-p", "187.5", "--masse", "60", "--crr", "0.005", "--cda", "0.25", "--chart"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), routes.begin(), routes.end());
    TempDir screen_dir;
    prepare(screen_dir);
    const RunResult screen = run(screen_dir, args);
    EXPECT_EQ(screen.status, 1);
    args.push_back("--json");
    TempDir json_dir;
    prepare(json_dir);
    const RunResult json = run(json_dir, args);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(files(json_dir), files(screen_dir));

    const std::vector<std::map<std::string, std::string>> shown = reports(screen.out);
    const std::vector<std::string> lines = lines_of(json.out);
    ASSERT_EQ(lines.size(), routes.size()) << json.out;
    std::size_t report = 0;
    const bool chart = c.options.back() == "--chart";
    for (std::size_t k = 0; k < routes.size(); ++k) {
      SCOPED_TRACE(lines[k]);
      const nlohmann::ordered_json j = nlohmann::ordered_json::parse(lines[k]);
      if (errors.contains(routes[k])) {
        EXPECT_EQ(j, nlohmann::ordered_json({{"file", routes[k]}, {"error", errors.at(routes[k])}}));
        continue;
      }
      ASSERT_LT(report, shown.size());
      const std::map<std::string, std::string>& r = shown[report++];
      std::vector<std::string> expected_keys = keys;
      if (chart) expected_keys.push_back("chart_file");
      std::vector<std::string> got_keys;
      for (const auto& item : j.items()) got_keys.push_back(item.key());
      EXPECT_EQ(got_keys, expected_keys);

      const std::string base = fs::path(routes[k]).stem().string();
      EXPECT_EQ(j["name"], r.at("name"));
      EXPECT_EQ(j["file"], routes[k]);
      EXPECT_EQ(j["detail_file"], base + ".txt");
      if (chart) {
        EXPECT_EQ(j["chart_file"], base + ".svg");
      }
      EXPECT_EQ(j["points"], base == "milieu" ? 3 : base == "mur" ? 3 : 2);
      EXPECT_EQ(rounded(j["power_w"], 0), word(r.at("Puissance developpee:       ")));
      EXPECT_EQ(rounded(j["distance_km"], 1), word(r.at("Kilometrage du parcours:    ")));
      EXPECT_EQ(rounded(j["climb_m"], 0), word(r.at("Denivele positif:           ")));
      EXPECT_EQ(rounded(j["difficulty_index"], 2), word(r.at("Indice de difficulte:       ")));
      EXPECT_EQ(rounded(j["energy_index"], 2), word(r.at("Indice depense energetique: ")));
      EXPECT_EQ(std::to_string(static_cast<long>(j["energy_kj"].get<double>() + 0.5)),
                word(r.at("Depense energetique:        ")));
      EXPECT_EQ(std::to_string(static_cast<long>(j["flat_energy_kj"].get<double>() + 0.5)),
                word(r.at("Meme kilometrage sur plat:  ")));
      EXPECT_EQ(std::to_string(static_cast<long>(j["flat_100km_kj"].get<double>() + 0.5)),
                word(r.at("100 km sur le plat:         ")));
      ASSERT_TRUE(j["time_s"].is_number_integer());
      const long t_s = j["time_s"];
      EXPECT_EQ(std::to_string(t_s / 3600), word(r.at("Temps du parcours:          ")));
      EXPECT_EQ(std::to_string(t_s % 3600 / 60), word(r.at("Temps du parcours:          "), 2));
      if (chart) {
        const std::string& rider = r.at("Cycliste et velo:           ");
        EXPECT_EQ(rounded(j["mass_kg"], 1), word(rider));
        EXPECT_EQ(rounded(j["crr"], 4), word(rider, 3));
        EXPECT_EQ(rounded(j["cda_m2"], 3), word(rider, 5));
      } else {
        // The model's own: 800 N at 9.81 m/s2, and 0.2 N/(m/s)2 over half of
        // 1.225 kg/m3, each rounded to a REAL.
        EXPECT_EQ(static_cast<float>(j["mass_kg"].get<double>()), static_cast<float>(800.0L / 9.81f));
        EXPECT_EQ(j["crr"], 0.01);
        EXPECT_EQ(static_cast<float>(j["cda_m2"].get<double>()),
                  static_cast<float>(static_cast<long double>(0.2f) / 0.6125f));
      }
      // Walked seconds: the wall's whole ride after its first two at 100 W;
      // none on the flat. Every REAL is the float, read back.
      const float walked = base == "mur" && c.options[1] == "100" ? wall_walked_km() : 0.0f;
      if (base != "mur" || c.options[1] == "100") {
        EXPECT_EQ(static_cast<float>(j["walking_km"].get<double>()), walked);
      }
    }
    EXPECT_EQ(report, shown.size());
  }
}

// Names and file names of every kind: each line parses, on its own, as
// JSON, and gives back the text read (bytes that are not UTF-8 read as
// Latin-1); no line separator of any kind is left bare in a line.
TEST(JsonLines, ParseWhateverTheNames) {
  struct Case {
    std::string file;
    std::string name;      // bytes between <name> and </name>, in the line layout
    std::string expected;  // the text the name gives back
  };
  const Case cases[] = {
      {"guillemets.gpx", "a\"b\\c/d }{\"x\":1", "a\"b\\c/d }{\"x\":1"},
      {"controle.gpx", "x\x01\x1fy\tz\x7f!", "x\x01\x1fy\tz\x7f!"},
      {"latin1.gpx", "C\xF4te \xE7\xE0 et \xFF", "C\u00f4te \u00e7\u00e0 et \u00ff"},
      {"utf8.gpx", "C\xC3\xB4te \xE2\x82\xAC \xF0\x9F\x9A\xB2", "C\u00f4te \u20ac \U0001F6B2"},
      {"separateurs.gpx",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c\xC2\x85"
       "d",
       "a\u2028b\u2029c\u0085d"},
      {"invalide.gpx", "\xC3(\xED\xA0\x80\xE2\x80", "\u00c3(\u00ed\u00a0\u0080\u00e2\u0080"},
      {"blancs.gpx", "  deux   ", "  deux"},
      {"vide.gpx", "", ""},
      {"q\"uote\\back.gpx", "Plat", "Plat"},
      {"C\xF4te.gpx", "Plat", "Plat"},
      {"\xE2\x80\xA8.gpx", "Plat", "Plat"},
  };
  // A file name that cannot be opened still has its line.
  const std::string missing = "man\"que\n\xE9\xE2\x80\xA9.gpx";
  TempDir dir;
  std::vector<std::string> args = {"--json", "-p", "200"};
  for (const Case& c : cases) {
    dir.write(c.file, gpx(c.name, {{"0.000000", "100.0"}, {"0.000900", "100.0"}}));
    args.push_back(c.file);
  }
  args.push_back(missing);
  // A name longer than the 80 bytes kept (an XML document, whose names may
  // be as long as they like): cut before the character that does not fit.
  dir.write("coupe.gpx", "<gpx><trk><name>" + std::string(79, 'n') +
                             "\xC3\xA9</name><trkseg><trkpt lat=\"0\" lon=\"0\"><ele>1</ele></trkpt>"
                             "<trkpt lat=\"0.0009\" lon=\"0\"><ele>1</ele></trkpt></trkseg></trk></gpx>");
  args.push_back("coupe.gpx");

  const RunResult r = run(dir, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  for (const std::string bare : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\r", "\v", "\f"})
    EXPECT_EQ(r.out.find(bare), std::string::npos);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), std::size(cases) + 2) << r.out;
  const auto from_latin1 = [](const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x80)
        text += c;
      else
        text += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    }
    return text;
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(lines[k]);
    const nlohmann::json j = nlohmann::json::parse(lines[k]);
    EXPECT_EQ(j["name"], cases[k].expected);
    EXPECT_EQ(j["file"], cases[k].file == "C\xF4te.gpx" ? from_latin1(cases[k].file) : cases[k].file);
  }
  const nlohmann::json refused = nlohmann::json::parse(lines[std::size(cases)]);
  EXPECT_EQ(refused["file"], "man\"que\n\u00e9\u2029.gpx");
  EXPECT_EQ(refused["error"], "Attention: le fichier man\"que \u00e9\u2029.gpx est introuvable.");
  EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], std::string(79, 'n'));
}

// Everything given: the keyboard is never read, so the program runs with
// standard input closed, and with standard output closed too (no working
// file receives the screen's records in its place).
TEST(RoutesAsArguments, RunWithTheStandardStreamsClosed) {
  TempDir typed;
  typed.write("plat.gpx", k_flat);
  const RunResult dialogue = run(typed, {}, "plat\n200\nq\n");
  ASSERT_EQ(dialogue.status, 0);
  for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    TempDir dir;
    dir.write("plat.gpx", k_flat);
    test_support::RunningProgram program(RIDE_ESTIMATE_PATH, dir.path(), {"-p", "200", "plat.gpx"}, closed);
    const RunResult r = program.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, closed.size() == 1 ? without(dialogue.out, {k_question, k_power_prompt, k_quit}) : "");
    EXPECT_EQ(files(dir), files(typed));
  }
}

}  // namespace

namespace tracks_e2e {

// Two flat tracks of 10 steps of 0.001 degree northward (1.11 km each), the
// second starting 0.05 degree (5.6 km) north of the first's end.
std::string two_tracks() {
  std::string g = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n";
  for (const int from : {0, 60}) {
    g += "<trk>\n<name>Etape</name>\n<trkseg>\n";
    for (int k = 0; k <= 10; ++k)
      g += "<trkpt lat=\"45." + std::to_string(1000 + from + k).substr(1) +
           "\" lon=\"5.0\">\n<ele>100</ele>\n</trkpt>\n";
    g += "</trkseg>\n</trk>\n";
  }
  return g + "</gpx>\n";
}

// The line of `out` that holds `what`, or empty.
std::string line_with(const std::string& out, const std::string& what) {
  for (const std::string& line : lines_of(out))
    if (line.find(what) != std::string::npos) return line;
  return "";
}

TEST(RoutesAsArguments, LaterTracksAreToldOrChainedOnTheScreen) {
  TempDir dir;
  dir.write("tour.gpx", two_tracks());
  const RunResult first = run(dir, {"-p", "150", "tour.gpx"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> shown = lines_of(first.out);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], " Le fichier a ete lu avec succes. Le parcours est defini par:  11 points");
  EXPECT_EQ(shown[1],
            " Attention: le fichier contient 2 traces, seule la premiere est lue (--toutes-les-traces pour les "
            "enchainer)");
  EXPECT_EQ(line_with(first.out, "Kilometrage"), "     Kilometrage du parcours:        1.1");

  const RunResult all = run(dir, {"-p", "150", "--toutes-les-traces", "tour.gpx"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> chained = lines_of(all.out);
  ASSERT_GE(chained.size(), 2u);
  EXPECT_EQ(chained[0], " Le fichier a ete lu avec succes. Le parcours est defini par:  22 points");
  EXPECT_EQ(chained[1], " Attention: 5.6 km entre la fin de la trace 1 et le debut de la trace 2, non parcourus");
  EXPECT_EQ(line_with(all.out, "Kilometrage"), "     Kilometrage du parcours:        2.2");
}

}  // namespace tracks_e2e
