// The route dialogue, the working files and the detail file's header.
#include <string>
#include <vector>

#include "import_harness.hpp"

namespace route_import_test {
namespace {

// Four track points: a repeated position, a 0.1 km step north rising 10 m,
// a 0.1 km step east falling 15 m (0.0009 degree is 6366 km * 3.141592 / 180
// * 0.0009 = 0.0999968 km).
const std::string k_route_gpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<gpx version=\"1.1\" creator=\"Openrunner - https://www.openrunner.com\" >\t<trk>\n"
    "\t\t\t\t\t\t<name>Boucle</name>\n"
    "\t\t\t\t\t\t<trkseg>\n"
    "\t\t\t\t\t<trkpt lat=\"0.000000\" lon=\"0.000000\">\n"
    "\t\t\t\t\t\t<ele>100</ele>\n"
    "\t\t\t\t\t</trkpt>\n"
    "\t\t\t\t\t<trkpt lat=\"0.000000\" lon=\"0.000000\">\n"
    "\t\t\t\t\t\t<ele>120</ele>\n"
    "\t\t\t\t\t</trkpt>\n"
    "\t\t\t\t\t<trkpt lat=\"0.000900\" lon=\"0.000000\">\n"
    "\t\t\t\t\t\t<ele>110</ele>\n"
    "\t\t\t\t\t</trkpt>\n"
    "\t\t\t\t\t<trkpt lat=\"0.000900\" lon=\"0.000900\">\n"
    "\t\t\t\t\t\t<ele>95</ele>\n"
    "\t\t\t\t\t</trkpt>\n"
    "\t\t\t\t\t\t</trkseg>\n"
    "\t\t\t\t\t</trk>\n"
    "</gpx>\n";

const std::string k_route_trk =
    "0.000000    0.000000    100    \n"
    "0.000000    0.000000    120    \n"
    "0.000000    0.000900    110    \n"
    "0.000900    0.000900    95     \n";

// The repeated position gets no record, and the next step is measured from
// the first point, with its elevation.
const std::string k_route_profile =
    "         0.0  100.00\n"
    "       100.0  110.00  100.00  100.00   10.00\n"
    "       200.0   95.00  110.00  100.00  -15.00\n";

TEST_F(ImportTest, MissingFilesAreAskedAgainUntilTheRouteIsImported) {
  write("mon parcours.gpx", k_route_gpx);
  // Working files left by an earlier, longer run: reused and cut.
  write("mon parcours.trk", std::string(500, 'x') + "\n");
  write("mon parcours.txt", std::string(500, 'y') + "\n");
  write("scratch", std::string(500, 'z') + "\n");

  // A lone slash leaves the name blank; a typed extension is doubled; a
  // quoted name may hold blanks.
  float first_dist_m = -1.0f;
  float first_ele_m = -1.0f;
  const ImportResult r = run_import("/\nabsent\nparcours.gpx\n'mon parcours'\n", [&] {
    EXPECT_THROW(rt::write_list(10, {"x"}), rt::FatalError) << "the route file must be read only";
    rt::read_list(common::k_profile_unit, {first_dist_m, first_ele_m});
  });

  EXPECT_EQ(r.status, k_returned) << r.diagnostic;
  EXPECT_EQ(r.screen, k_question + not_found(".gpx") + not_found("absent.gpx") + not_found("parcours.gpx.gpx") +
                          import_report(4));
  EXPECT_EQ(r.route_name, "Boucle");
  EXPECT_EQ(r.detail_name, "mon parcours.txt");
  EXPECT_EQ(read("mon parcours.gpx"), k_route_gpx);
  EXPECT_EQ(read("mon parcours.trk"), k_route_trk);
  EXPECT_EQ(read("scratch"), k_route_profile);
  EXPECT_EQ(read("mon parcours.txt"), k_detail_header);
  EXPECT_EQ(first_dist_m, 0.0f) << "the profile file is rewound for loading";
  EXPECT_EQ(first_ele_m, 100.0f);
  EXPECT_EQ(files(), (std::set<std::string>{"mon parcours.gpx", "mon parcours.trk", "mon parcours.txt", "scratch"}));
}

// The name typed, as a user types it: with accents, in any script, with
// its extension, or naming a folder. The working files are named from the
// name without ".gpx", whole.
TEST_F(ImportTest, NamesAreTakenAsTyped) {
  const std::string name46(46, 'n');
  struct Case {
    std::vector<std::string> files, folders;
    std::string keyboard;
    std::string refusals;  // on the screen before the import report
    std::string base;      // of the working files
  };
  const std::vector<Case> cases = {
      {{"caf\xC3\xA9.gpx"}, {}, "caf\xC3\xA9\n", "", "caf\xC3\xA9"},
      {{"mon col \xC3\xA9t\xC3\xA9.gpx"}, {}, "'mon col \xC3\xA9t\xC3\xA9'\n", "", "mon col \xC3\xA9t\xC3\xA9"},
      {{"\xE6\x97\xA5\xE6\x9C\xAC.gpx"}, {}, "\xE6\x97\xA5\xE6\x9C\xAC\n", "", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {{"col\xE9.gpx"}, {}, "col\xE9\n", "", "col\xE9"},  // Latin-1
      {{"col.gpx"}, {}, "col.gpx\n", "", "col"},
      {{"Col.GPX"}, {}, "Col.GPX\n", "", "Col"},
      {{name46 + ".gpx"}, {}, name46 + ".gpx\n", "", name46},
      // NAME.gpx first: a route named col.gpx.gpx stays the one col.gpx opens.
      {{"col.gpx", "col.gpx.gpx"}, {}, "col.gpx\n", "", "col.gpx"},
      {{"col.gpx"}, {}, "col.GPX.gpx\ncol\n", not_found("col.GPX.gpx.gpx"), "col"},
      {{"col.gpx"}, {"sorties.gpx"}, "sorties\nsorties.gpx\ncol\n", a_folder("sorties.gpx") + a_folder("sorties.gpx"),
       "col"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyboard);
    for (const std::string& name : files()) std::filesystem::remove_all(name);
    std::set<std::string> expected_files = {c.base + ".trk", c.base + ".txt", "scratch"};
    for (const std::string& name : c.files) write(name, k_route_gpx);
    for (const std::string& name : c.folders) std::filesystem::create_directory(name);
    expected_files.insert(c.files.begin(), c.files.end());
    expected_files.insert(c.folders.begin(), c.folders.end());
    const ImportResult r = run_import(c.keyboard);
    EXPECT_EQ(r.status, k_returned) << r.diagnostic;
    EXPECT_EQ(r.screen, k_question + c.refusals + import_report(4));
    EXPECT_EQ(r.detail_name, c.base + ".txt");
    EXPECT_EQ(read(c.base + ".trk"), k_route_trk);
    EXPECT_EQ(files(), expected_files);
    for (const std::string& name : c.files) EXPECT_EQ(read(name), k_route_gpx) << name;
  }
}

TEST_F(ImportTest, StopEndsTheDialogueAtOnce) {
  struct Case {
    std::string keyboard;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {"stop\n", k_question},
      {"stop et la suite\n", k_question},  // a bare value ends at the blank
      {"STOP\nstop\n", k_question + not_found("STOP.gpx")},
      {"'stop et la suite'\nstop\n", k_question + not_found("stop et la suite.gpx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyboard);
    const ImportResult r = run_import(c.keyboard);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, c.screen);
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(ImportTest, EndOfKeyboardInputIsTheRunTimesDiagnostic) {
  const ImportResult r = run_import("absent\n");
  EXPECT_EQ(r.status, k_diagnostic);
  EXPECT_EQ(r.screen, k_question + not_found("absent.gpx"));
}

TEST_F(ImportTest, BaseNamesOfMoreThan46CharactersAreRefused) {
  const std::string name46(46, 'n');
  const std::string name47 = std::string(46, 'n') + "x";
  const std::string missing46(46, 'm');
  write(name46 + ".gpx", k_route_gpx);

  // A trailing byte above 127 counts like any letter.
  const ImportResult r = run_import(name47 + "\n" + missing46 + "\xE9\n" + missing46 + "\n" + name46 + "\n");

  EXPECT_EQ(r.status, k_returned) << r.diagnostic;
  const auto too_long = [](const std::string& name) {
    return " Attention: le nom " + name +
           "\n"
           "  est trop long (46 caracteres au plus).\n"
           "  Retaper le nom du fichier si erreur de frappe et envoyer ou \n"
           "  taper stop pour sortir\n";
  };
  EXPECT_EQ(r.screen, k_question +
                          // 47 characters: refused before any file is opened.
                          too_long(name47) + too_long(missing46 + "\xE9") +
                          // A name of 50 characters moves the rest of the message along.
                          " Attention: le fichier " +
                          missing46 + ".gpx\n" +
                          "  est introuvable. Retaper le nom du fichier si erreur de frappe et envoyer ou \n"
                          "  taper stop pour sortir\n" +
                          import_report(4));
  EXPECT_EQ(r.detail_name, name46 + ".txt");
  EXPECT_EQ(read(name46 + ".trk"), k_route_trk);
  EXPECT_EQ(read(name46 + ".txt"), k_detail_header);
  EXPECT_EQ(read("scratch"), k_route_profile);
  EXPECT_EQ(files(), (std::set<std::string>{name46 + ".gpx", name46 + ".trk", name46 + ".txt", "scratch"}));
}

TEST(TrimmedLength, CountsUpToTheLastCharacterThatIsNeitherBlankNorControl) {
  struct Case {
    std::string_view text;
    int32_t length;
  };
  const Case cases[] = {
      {"", 0},           {"   ", 0},           {"parcours  ", 8},  {"a b\t", 3},
      {"ab\xE9\xE8", 4}, {"a\xE9z", 3},        {"a\x01\x7f ", 1},  {"~!", 2},
      {std::string_view("x\0", 2), 1},
      // UTF-8 letters stay whole: "café", "日本", a no-break space.
      {"caf\xC3\xA9 ", 5}, {"\xE6\x97\xA5\xE6\x9C\xAC", 6}, {"a\xC2\xA0", 3}, {"\x80\x1f", 1}, {"\xFF", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(route_import::trimmed_length(c.text), c.length) << c.text;
}

TEST(RouteBaseName, TheFileNameWithoutFoldersNorGpx) {
  struct Case {
    std::string_view path, base;
  };
  const Case cases[] = {{"parcours.gpx", "parcours"},
                        {"../a/b/parcours.GPX", "parcours"},
                        {"/x/col.Gpx", "col"},
                        {"parcours", "parcours"},
                        {"a.gpx.gpx", "a.gpx"},
                        {"a.gpxx", "a.gpxx"},
                        {"dossier.gpx/route", "route"},
                        {"dossier/", ""},
                        {".gpx", ""},
                        {"gpx", "gpx"},
                        {"-x.gpx", "-x"},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(route_import::route_base_name(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace route_import_test

namespace route_import_test {
namespace {

// A working file that is a link to the route file, or to another working
// file, would be overwritten while it is read: the import refuses before it
// writes anything.
TEST_F(ImportTest, WorkingFilesThatAreLinksToOtherFilesAreRefused) {
  const std::string route =
      "<gpx>\n<trk>\n<name>R</name>\n<trkpt lat=\"45.000000\" lon=\"5.000000\">\n<ele>100</ele>\n</trk>\n";
  struct Case {
    const char* link;
    const char* target;
    const char* message;
  } cases[] = {
      {"p.trk", "p.gpx", " Attention: les fichiers p.gpx et p.trk sont un seul et meme fichier\n"},
      {"p.txt", "p.gpx", " Attention: les fichiers p.gpx et p.txt sont un seul et meme fichier\n"},
      {"scratch", "p.txt", " Attention: les fichiers scratch et p.txt sont un seul et meme fichier\n"},
  };
  for (const Case& c : cases) {
    for (const auto& name : files()) std::filesystem::remove(name);
    const bool detail_is_link = std::string(c.link) == "p.txt";
    write("p.gpx", route);
    if (!detail_is_link) write("p.txt", "an earlier detail file\n");
    std::filesystem::create_symlink(c.target, c.link);
    const ImportResult r = run_import("p\n");
    EXPECT_EQ(r.status, 1) << c.link;
    EXPECT_EQ(r.screen, " Nom du fichier .gpx Openrunner a traiter ?\n"
                        " (exemple: taper parcours pour le fichier parcours.gpx) puis envoyer\n" +
                            std::string(c.message))
        << c.link;
    EXPECT_EQ(read("p.gpx"), route) << c.link;
    EXPECT_EQ(read("p.txt"), detail_is_link ? route : "an earlier detail file\n") << c.link;
  }
}

}  // namespace
}  // namespace route_import_test
