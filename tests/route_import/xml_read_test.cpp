// The XML reading of GPX files that the line scanner cannot take: the texts
// fitted to the track file's fields, the points without elevation, the name
// of the chosen track, namespaces, encodings and entities.
#include <string>
#include <vector>

#include "import_harness.hpp"
#include "route_import/track_point.hpp"

namespace route_import_test {
namespace {

TEST(FitNumberText, KeepsWhatFitsAndRoundsTheRestToTheMostDecimalsThatFit) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string fitted;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"35.7804112695157527923583984375", 9, "35.780411"},
      {"-121.8724098242819", 9, "-121.8724"},
      {"2613.2500000000005", 7, "2613.25"},
      {"999.9996", 7, "1000.00"},
      {" \t45.25\r\n", 9, "45.25"},      // surrounding XML white space
      {"abc", 9, "abc"},                 // fits: left to the check that follows
      {"-0.00000004", 9, "-0.000000"},   // rounds to zero, sign kept
      {"99.99999999", 9, "100.00000"},   // the carry lengthens the whole part
      {"+5.123456789", 9, "+5.123457"},  // sign kept, half away from zero
      {".1234567891", 9, ".12345679"},
      {"4.4904880000000006e+01", 9, "44.904880"},  // an exponent written out first
      {"1.000000000D3", 7, "1000"},                // the exponent letter list input reads
      {"123456789.5", 9, "123456790"},             // no decimal left
      {"12345678.9", 7, ""},                       // does not fit at all
      {"1.5e400000", 9, ""},                       // not finite
      {"45.1234567x", 9, ""},                      // not a number
      {"45,123456789", 9, ""},
      {"0x1p3aaaaaa", 9, ""},
      {"", 9, ""},
      {"   ", 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    const bool ok = route_import::fit_number_text(c.text, c.width, out);
    EXPECT_EQ(ok, !c.fitted.empty());
    if (ok) {
      EXPECT_EQ(out, c.fitted);
    }
  }
}

// A one-line GPX file (which the line scanner leaves to the XML reader)
// with one track of the given points, each "lat,lon,ele" with ele possibly
// empty (no element) or "-" (an empty element).
std::string one_line_track(const std::vector<std::vector<std::string>>& points, const std::string& head = "") {
  std::string t = "<gpx>" + head + "<trk><name>T</name><trkseg>";
  for (const auto& p : points) {
    t += "<trkpt lat=\"" + p[0] + "\" lon=\"" + p[1] + "\">";
    if (p[2] == "-")
      t += "<ele/>";
    else if (!p[2].empty())
      t += "<ele>" + p[2] + "</ele>";
    t += "</trkpt>";
  }
  return t + "</trkseg></trk></gpx>";
}

TEST_F(ImportTest, PointsWithoutElevationTakeOneInterpolatedAlongTheDistance) {
  struct Case {
    std::string what;
    std::vector<std::vector<std::string>> points;
    std::string track;
    int missing;
  };
  // On the meridian of longitude 0, 0.0009 degree of latitude apart: equal
  // steps of 99.9969 m.
  const std::vector<Case> cases = {
      {"inside",
       {{"0", "0", "100"}, {"0.0009", "0", ""}, {"0.0018", "0", "-"}, {"0.0027", "0", "130"}},
       "0           0           100    \n"
       "0           0.0009      110.000\n"
       "0           0.0018      120.000\n"
       "0           0.0027      130    \n",
       2},
      {"unequal steps",
       {{"0", "0", "-10"}, {"0.0027", "0", ""}, {"0.0036", "0", "-6"}},
       "0           0           -10    \n"
       "0           0.0027      -7.000 \n"
       "0           0.0036      -6     \n",
       1},
      {"at both ends",
       {{"0", "0", ""}, {"0.0009", "0", "100.5"}, {"0.0018", "0", "130"}, {"0.0027", "0", "  "}},
       "0           0           100.500\n"
       "0           0.0009      100.5  \n"
       "0           0.0018      130    \n"
       "0           0.0027      130.000\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("r.gpx", one_line_track(c.points));
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, k_returned) << r.diagnostic;
    const std::string notice =
        c.missing == 1 ? " Attention: 1 point sans altitude: altitude interpolee\n"
                       : " Attention: " + std::to_string(c.missing) + " points sans altitude: altitude interpolee\n";
    EXPECT_EQ(r.screen, k_question + import_report(static_cast<int>(c.points.size())) + notice);
    EXPECT_EQ(read("r.trk"), c.track);
  }
}

TEST_F(ImportTest, ARouteWithoutAnyElevationIsRefused) {
  // The second file's route has elevations, but the track that replaces it
  // has none.
  for (const std::string& gpx :
       {one_line_track({{"0", "0", ""}, {"0.0009", "0", "-"}}),
        one_line_track({{"0", "0", ""}, {"0.0009", "0", "-"}},
                       "<rte><rtept lat=\"1\" lon=\"1\"><ele>5</ele></rtept></rte>")}) {
    SCOPED_TRACE(gpx);
    write("r.gpx", gpx);
    write("r.trk", "5.0         45.0        100    \n");
    write("scratch", "         0.0  100.00\n");
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.screen,
              k_question + import_report(2) + " Attention: le fichier r.gpx ne donne pas l'altitude des points\n");
    EXPECT_EQ(read("r.trk"), "");
    EXPECT_EQ(read("scratch"), "");
  }
}

TEST_F(ImportTest, TheNameIsThatOfTheChosenTrackOrRouteDecodedAndCut) {
  struct Case {
    std::string what;
    std::string gpx;
    std::string name;
  };
  const std::string pt = "<trkpt lat=\"45\" lon=\"5\"><ele>1</ele></trkpt>";
  const std::string rpt = "<rtept lat=\"45\" lon=\"5\"><ele>1</ele></rtept>";
  const std::vector<Case> cases = {
      {"entities, CDATA and surrounding white space",
       "<gpx><trk><name>\n  A &amp; B <![CDATA[<C>]]> &#x5d;&#233; \t</name><trkseg>" + pt + "</trkseg></trk></gpx>",
       "A & B <C> ]\xC3\xA9"},
      {"cut at 80 bytes, not inside a character",
       "<gpx><trk><name>" + std::string(79, 'a') + "\xC3\xA9" + "b</name><trkseg>" + pt + "</trkseg></trk></gpx>",
       std::string(79, 'a')},
      {"the first track with a point, not the empty one before it",
       "<gpx><trk><name>Vide</name><trkseg/></trk><trk><name>Plein</name><trkseg>" + pt +
           "</trkseg></trk><trk><name>Autre</name><trkseg>" + pt + "</trkseg></trk></gpx>",
       "Plein"},
      {"a name after the points; names of points and metadata are not the track's",
       "<gpx><metadata><name>Carte</name></metadata><trk><trkseg><trkpt lat=\"45\" lon=\"5\"><name>P</name>"
       "<ele>1</ele></trkpt></trkseg><name>Tard</name></trk></gpx>",
       "Tard"},
      {"a track without a name", "<gpx><trk><trkseg>" + pt + "</trkseg></trk></gpx>", ""},
      {"a track after a route takes its place",
       "<gpx><rte><name>Route</name>" + rpt + "</rte><trk><name>Trace</name><trkseg>" + pt + "</trkseg></trk></gpx>",
       "Trace"},
      {"the first route with a point", "<gpx><rte><name>Vide</name></rte><rte><name>R2</name>" + rpt + "</rte></gpx>",
       "R2"},
      {"GPX 1.0 namespace and a gpx: prefix",
       "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\"><g:trk><g:name>Pref</g:name><g:trkseg>"
       "<g:trkpt lat=\"45\" lon=\"5\"><g:ele>1</g:ele></g:trkpt></g:trkseg></g:trk></g:gpx>",
       "Pref"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("r.gpx", c.gpx);
    const ImportResult r = run_import("r\n");
    EXPECT_EQ(r.status, k_returned) << r.screen;
    EXPECT_EQ(r.route_name, c.name);
    EXPECT_EQ(read("r.trk"), "5           45          1      \n");
  }
}

TEST_F(ImportTest, OnlyGpxElementsCountAndOnlyTheRouteFileIsRead) {
  // A device's extension points (another namespace) are not route points,
  // and ele of another namespace is no elevation.
  write("r.gpx",
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:x=\"urn:x\"><rte><name>R</name>"
        "<rtept lat=\"45\" lon=\"5\"><x:ele>7</x:ele><ele>1</ele></rtept>"
        "<extensions><x:rtept lat=\"46\" lon=\"6\"><ele>2</ele></x:rtept></extensions>"
        "<rtept lat=\"45.001\" lon=\"5\"><ele>3</ele></rtept></rte></gpx>");
  ImportResult r = run_import("r\n");
  EXPECT_EQ(r.status, k_returned) << r.screen;
  EXPECT_EQ(read("r.trk"), "5           45          1      \n5           45.001      3      \n");

  // An external entity is never loaded: the file is refused as unreadable.
  write("secret", "<name>Secret</name>");
  write("r.gpx",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY s SYSTEM \"secret\">\n]>\n"
        "<gpx><trk>&s;<trkseg><trkpt lat=\"45\" lon=\"5\"><ele>1</ele></trkpt></trkseg></trk></gpx>\n");
  r = run_import("r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, k_question + " Attention: le fichier r.gpx n'est pas un fichier GPX lisible (ligne 5)\n");
  EXPECT_EQ(r.route_name, "");
}

// A route's bad point refuses the file only when no track takes its place;
// the line is that of the point's start tag, whatever the encoding.
TEST_F(ImportTest, ABadRoutePointRefusesTheFileOnlyWhenNoTrackTakesItsPlace) {
  const std::string route =
      "<gpx>\n<rte><rtept lat=\"45\" lon=\"5\"><ele>1</ele></rtept>\n"
      "<rtept lat=\"45\"\n lon=\"x\"><ele>1</ele></rtept></rte>\n";
  write("r.gpx", route + "</gpx>\n");
  ImportResult r = run_import("r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, k_question + " Attention: point de trace incorrect a la ligne 3\n");

  std::string utf16 = "\xFF\xFE";
  for (char c : route + "</gpx>\n") utf16 += std::string{c, '\0'};
  write("r.gpx", utf16);
  r = run_import("r\n");
  EXPECT_EQ(r.screen, k_question + " Attention: point de trace incorrect a la ligne 3\n");

  write("r.gpx", route + "<trk><trkseg><trkpt lat=\"46\" lon=\"6\"><ele>2</ele></trkpt></trkseg></trk></gpx>\n");
  r = run_import("r\n");
  EXPECT_EQ(r.status, k_returned);
  EXPECT_EQ(read("r.trk"), "6           46          2      \n");
}

}  // namespace
}  // namespace route_import_test
