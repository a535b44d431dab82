// The GPX scan into the track file, and the ends of a failed import.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "import_harness.hpp"

namespace route_import_test {
namespace {

TEST_F(ImportTest, ScanCopiesThePointsOfTheFirstTrackAsText) {
  struct Case {
    std::string what;
    std::string gpx;
    std::string route_name;
    std::string track;
    std::string profile;
  };
  const std::vector<Case> cases = {
      {"metadata and waypoints first, ISO 8859-1 name, long texts cut in the track file but whole in the "
       "profile, two segments, a second track",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
       "<gpx version=\"1.1\" creator=\"Openrunner\">\n"
       "<metadata><name>Carte</name></metadata>\n"
       "<wpt lat=\"44.5\" lon=\"4.5\"><ele>999</ele></wpt>\n"
       "\t<trk>\n"
       "\t\t<name>Col de l'\xE9p\xE8\xC9 \xE9t\xE9</name>\n"
       "\t\t<trkseg>\n"
       "\t\t\t<trkpt lat=\"45.1234567\" lon=\"-122.1234567\">\n"
       "\t\t\t\t<ele>1234.5678</ele>\n"
       "\t\t\t\t<time>2024-10-04T18:09:26Z</time>\n"
       "\t\t\t</trkpt>\n"
       "\t\t</trkseg>\n"
       "\t\t<trkseg>\n"
       "\t\t\t<trkpt lat=\"45.2\" lon=\"-122.2\">\n"
       "\t\t\t\t<ele>-3.5</ele>\n"
       "\t\t\t</trkpt>\n"
       "\t\t</trkseg>\n"
       "\t</trk>\n"
       "\t<trk>\n"
       "\t\t<name>Retour</name>\n"
       "\t\t<trkseg>\n"
       "\t\t\t<trkpt lat=\"46.0\" lon=\"6.0\">\n"
       "\t\t\t\t<ele>1</ele>\n"
       "\t\t\t</trkpt>\n"
       "\t\t</trkseg>\n"
       "\t</trk>\n"
       "</gpx>\n",
       "Col de l'epe\xC9 ete",
       "-122.1234   45.123456   1234.56\n"
       "-122.2      45.2        -3.5   \n",
       // The step from the whole texts (the cut ones would give 10408.72 m)
       // fills its field.
       "         0.0 1234.56\n"
       "     10406.1   -3.50 1234.5610406.08  -11.90\n"},
      {"UTF-8 name, CRLF line ends, a line longer than 80 columns",
       "<trk>\r\n"
       "<name>Mont Ventoux (depuis B\xC3\xA9" "doin)</name>\r\n"
       "<desc>" + std::string(80, '-') + "</trk></desc>\r\n"  // what lies beyond column 80 is not seen
       "<trkpt lat=\"44.1\" lon=\"5.2\">\r\n"
       "<ele>310</ele>\r\n"
       "</trkpt>\r\n"
       "</trk>\r\n",
       "Mont Ventoux (depuis B\xC3\xA9" "doin)", "5.2         44.1        310    \n", "         0.0  310.00\n"},
      {"name on the line of <trk>; end of file inside the second point",
       "<trk><name>Tour</name>\n"
       "<trkseg>\n"
       "<trkpt lat=\"44.1\" lon=\"5.2\">\n"
       "<ele>310</ele>\n"
       "</trkpt>\n"
       "<trkpt lat=\"44.2\" lon=\"5.3\">",
       "", "5.2         44.1        310    \n", "         0.0  310.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("r.gpx", c.gpx);
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, k_returned) << r.diagnostic;
    const auto ntrk = static_cast<int>(std::count(c.track.begin(), c.track.end(), '\n'));
    // The first case's second track is not read, and said so.
    const std::string unread = &c == &cases.front()
                                   ? " Attention: le fichier contient 2 traces, seule la premiere est lue "
                                     "(--toutes-les-traces pour les enchainer)\n"
                                   : "";
    EXPECT_EQ(r.screen, k_question + import_report(ntrk) + unread);
    EXPECT_EQ(r.route_name, c.route_name);
    EXPECT_EQ(read("r.trk"), c.track);
    EXPECT_EQ(read("scratch"), c.profile);
  }
}

// The name is text: the five predefined entities and the character
// references are decoded, after the ISO 8859-1 e-acute and e-grave became e;
// an invalid reference stays as it stands. The file lacks its closing </gpx>,
// so that only the line scanner can read it.
TEST_F(ImportTest, NameEntitiesAndCharacterReferencesAreDecoded) {
  struct Case {
    std::string raw;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"PSC 2023.10.07 [90k&#x5d;", "PSC 2023.10.07 [90k]"},
      {"&amp; &lt; &gt; &quot; &apos;", "& < > \" '"},
      {"&amp;lt; &&amp;", "&lt; &&"},                                // decoded once, from the left
      {"&#233;t&#xE9; &#xe9;", "\xC3\xA9t\xC3\xA9 \xC3\xA9"},        // 2 bytes in UTF-8
      {"&#8364; &#x20AC;", "\xE2\x82\xAC \xE2\x82\xAC"},             // 3 bytes
      {"&#128690; &#x1F6B2;", "\xF0\x9F\x9A\xB2 \xF0\x9F\x9A\xB2"},  // 4 bytes
      {"&#0065;&#x10FFFF;", "A\xF4\x8F\xBF\xBF"},
      {"\xE9t\xE9 &amp; &#233;t\xE8", "ete & \xC3\xA9te"},
      {"&nbsp; &amp &AMP; &#; &#x; &#X41; &#65 &#6a; &#xG;", "&nbsp; &amp &AMP; &#; &#x; &#X41; &#65 &#6a; &#xG;"},
      {"&#0; &#x1F; &#xD800; &#xDFFF; &#xFFFE; &#x110000; &#99999999999;",
       "&#0; &#x1F; &#xD800; &#xDFFF; &#xFFFE; &#x110000; &#99999999999;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    write("r.gpx", "<gpx>\n<trk>\n<name>" + c.raw +
                       "</name>\n<trkseg>\n<trkpt lat=\"45.0\" lon=\"5.0\">\n<ele>100</ele>\n</trkpt>\n</trk>\n");
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, k_returned) << r.diagnostic;
    EXPECT_EQ(r.route_name, c.name);
  }
}

// A point that the profile phase could not read back as three numbers, or
// whose elevation could not be told apart from the distance in the profile
// file, stops the import at its line. A line that is not a point in the
// accepted layout has the file read as XML, which finds what it holds.
TEST_F(ImportTest, UnreadableTrackPointsStopTheImportAtTheirLine) {
  struct Case {
    std::string point_line;
    std::string ele_line;
    int points;  // 0: refused at line 7
    std::string notice = "";
  };
  const std::string k_one_missing = " Attention: 1 point sans altitude: altitude interpolee\n";
  const std::vector<Case> cases = {
      {"<trkpt lat=\"\" lon=\"5.0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"45 1\" lon=\"5.0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5,0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"2*45\" lon=\"5.0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0/\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"abc\" lon=\"5.0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"90.001\" lon=\"5.0\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"-180.01\">", "<ele>100</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "<ele>1e999</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "<ele>10000</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "<ele>1.0E4</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "<ele>-1000</ele></trkpt>", 0},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "<ele>12345678.9</ele></trkpt>", 0},
      {"<trkpt lat=\"-90\" lon=\"180.0\">", "<ele>9999.995</ele></trkpt>", 2},  // cut to 9999.99
      {"<trkpt lat=\" 90.0 \" lon=\"-180\">", "<ele>-999.99</ele></trkpt>", 2},
      {"<trkpt lat=\"4.5E1\" lon=\"+5.\">", "<ele>1*12,</ele></trkpt>", 2},
      // Read as XML: the longitude first, a point without elevation, a
      // description that the line scanner would take for a point.
      {"<trkpt lon=\"5.0\" lat=\"45.0\">", "<ele>100</ele></trkpt>", 2},
      {"<trkpt lat=\"45.0\" lon=\"5.0\">", "</trkpt>", 2, k_one_missing},
      {"<trkpt lat=\"45.0\" lon=\"5.0\"><ele>90</ele></trkpt>", "", 2},
      {"<desc>Plateau</desc>", "<ele>100</ele>", 1},
  };
  const std::string first_record = "5.0         45.0        100    \n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point_line + " " + c.ele_line);
    write("r.gpx", "<gpx>\n<trk>\n<name>R</name>\n<trkseg>\n<trkpt lat=\"45.0\" lon=\"5.0\">\n<ele>100</ele></trkpt>\n" +
                       c.point_line + "\n" + c.ele_line + "\n</trkseg></trk></gpx>\n");
    write("r.trk", std::string(300, 'x') + "\n");
    write("scratch", std::string(300, 'z') + "\n");
    const ImportResult r = run_import("r\n");
    if (c.points != 0) {
      EXPECT_EQ(r.status, k_returned) << r.diagnostic;
      EXPECT_EQ(r.screen, k_question + import_report(c.points) + c.notice);
      EXPECT_EQ(r.route_name, "R");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.screen, k_question + " Attention: point de trace incorrect a la ligne 7\n");
    EXPECT_EQ(read("r.trk"), first_record);
    EXPECT_EQ(read("scratch"), "");
    EXPECT_EQ(read("r.txt"), k_detail_header);
  }
}

// Files without a usable point, and files that are not readable XML, leave
// no working data; the name of a refused file's track is not kept.
TEST_F(ImportTest, RoutesWithoutUsablePointsAreRefusedAndLeaveNoWorkingData) {
  struct Case {
    std::string gpx;
    std::string answer;
  };
  const std::string no_point = import_report(0) + " Attention: aucun point de trace dans le fichier r.gpx\n";
  auto unreadable = [](int line) {
    return " Attention: le fichier r.gpx n'est pas un fichier GPX lisible (ligne " + std::to_string(line) + ")\n";
  };
  const std::vector<Case> cases = {
      {"<gpx>\n<trk>\n<name>Vide</name>\n<trkseg>\n</trkseg>\n</trk>\n<rte><name>R</name></rte>\n</gpx>\n", no_point},
      {"<gpx>\n<wpt lat=\"45.0\" lon=\"5.0\"><ele>1</ele></wpt>\n</gpx>\n", no_point},
      // Points of other namespaces (device extensions) are not the route's.
      {"<gpx xmlns:x=\"urn:x\"><rte><x:rtept lat=\"45.0\" lon=\"5.0\"><ele>1</ele></x:rtept>\n"
       "<extensions><x:rpt lat=\"45.0\" lon=\"5.0\"/></extensions></rte></gpx>\n",
       no_point},
      {"<gpx>\n<trk>", unreadable(2)},
      {"", unreadable(1)},
      {"Plateau lat=\"45.0\" lon=\"5.0\"", unreadable(1)},
      {"<gpx>\n<trk>\n<name>Vide</name>\n<trkseg>\n</trkseg>\n</trk>\n<trk>\n<trkpt lat=\"45.0\" lon=\"5.0\">\n"
       "<ele>1</ele>\n</trk>\n",
       unreadable(10)},
      {"<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?><gpx/>", unreadable(1)},
      {"<gpx>\n<trk><trkseg><trkpt lat=\"45.0\" lon=\"5.0\"><ele>1</ele></trkpt></trkseg></trk>\n<trk>", unreadable(3)},
      // A tag too large for the parser's memory.
      {"<gpx>\n<trk a=\"" + std::string(20 << 20, 'a') + "\"/></gpx>\n", unreadable(2)},
      // Nesting deeper than the parser's memory allows.
      {[] {
         std::string deep = "<gpx>\n";
         for (int k = 0; k < 3000000; ++k) deep += "<a>";
         return deep;
       }(),
       unreadable(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gpx.substr(0, 200));
    write("r.gpx", c.gpx);
    write("r.trk", "5.0         45.0        100    \n");  // a track left by an earlier run
    write("scratch", "         0.0  100.00\n");
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.screen, k_question + c.answer);
    EXPECT_EQ(r.route_name, "");
    EXPECT_EQ(read("r.trk"), "");
    EXPECT_EQ(read("scratch"), "");
    EXPECT_EQ(read("r.txt"), k_detail_header);
  }
}

TEST_F(ImportTest, ReadErrorOnTheRouteFileIsReportedAsAFailure) {
  // Reading this file at its start fails with an I/O error.
  const std::filesystem::path unreadable = "/proc/self/mem";
  if (!std::filesystem::exists(unreadable)) GTEST_SKIP() << "no file that fails to read";
  std::filesystem::create_symlink(unreadable, "r.gpx");
  write("r.trk", "5.0         45.0        100    \n");
  write("scratch", "         0.0  100.00\n");

  const ImportResult r = run_import("r\n");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, k_question + " Erreur 0\n");
  EXPECT_EQ(read("r.trk"), "");
  EXPECT_EQ(read("scratch"), "");
  EXPECT_EQ(read("r.txt"), k_detail_header);
}

}  // namespace
}  // namespace route_import_test
