// The chart module on synthetic profiles and rides: the route name made
// safe for XML, the documents parsed back with expat, the sections cut,
// coloured and titled, and the size bounds on a route of a million points.
#include "chart/chart.hpp"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An element of a parsed document: its name, its attributes, the text
// directly inside it, and the id of its nearest ancestor that has one.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::string group;
};

struct Document {
  bool parsed = false;
  std::string error;
  std::vector<Element> elements;

  // The elements named `name`, in document order, within the group `group`
  // (any group when empty).
  std::vector<const Element*> all(const std::string& name, const std::string& group = "") const {
    std::vector<const Element*> found;
    for (const Element& e : elements)
      if (e.name == name && (group.empty() || e.group == group)) found.push_back(&e);
    return found;
  }
  const Element* by_id(const std::string& id) const {
    for (const Element& e : elements)
      if (e.attributes.count("id") != 0 && e.attributes.at("id") == id) return &e;
    return nullptr;
  }
};

struct ParseState {
  Document doc;
  std::vector<std::size_t> open;  // indices of the open elements
  std::vector<std::string> groups;
};

Document parse(const std::string& svg) {
  ParseState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<ParseState*>(data);
        Element e{name, {}, "", s.groups.empty() ? "" : s.groups.back()};
        for (int k = 0; attributes[k] != nullptr; k += 2) e.attributes[attributes[k]] = attributes[k + 1];
        const auto id = e.attributes.find("id");
        s.groups.push_back(id != e.attributes.end() ? id->second : (s.groups.empty() ? "" : s.groups.back()));
        s.open.push_back(s.doc.elements.size());
        s.doc.elements.push_back(std::move(e));
      },
      [](void* data, const XML_Char*) {
        auto& s = *static_cast<ParseState*>(data);
        s.open.pop_back();
        s.groups.pop_back();
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<ParseState*>(data);
    if (!s.open.empty()) s.doc.elements[s.open.back()].text.append(text, static_cast<std::size_t>(length));
  });
  state.doc.parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  if (!state.doc.parsed)
    state.doc.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  return std::move(state.doc);
}

// The x,y pairs of a points attribute.
std::vector<std::pair<double, double>> points(const Element& e) {
  std::vector<std::pair<double, double>> pts;
  std::istringstream in(e.attributes.at("points"));
  double x = 0.0, y = 0.0;
  char comma = 0;
  while (in >> x >> comma >> y) pts.emplace_back(x, y);
  return pts;
}

models::Profile profile_of(const std::vector<std::pair<float, float>>& pts) {
  models::Profile p;
  for (const auto& [d, e] : pts) p.push_back(d, e);
  return p;
}

const chart::Report k_report{"Parcours", "parcours", "200", "6.0", "300", 0, 20, "240"};

// A steady ride at `speed_ms`, one detail row per second.
chart::RideTrace steady_ride(double length_m, float speed_ms) {
  chart::RideTrace trace(length_m);
  for (float t = 1.0f;; t += 1.0f) {
    const float d = t * speed_ms;
    trace.detail_row(d, speed_ms * 3.6f);
    trace.second(t, d);
    if (d >= length_m) return trace;
  }
}

TEST(XmlText, EscapesAndRepairs) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Col <du> Galibier & co", "Col &lt;du&gt; Galibier &amp; co"},
      {"l'\"Alpe\"", "l&apos;&quot;Alpe&quot;"},
      {"Caf\xE9 Z\xFCrich", "Caf\xC3\xA9 Z\xC3\xBCrich"},                                          // Latin-1
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\xB2", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\xB2"},  // UTF-8 kept
      {"a\xC3", "a\xC3\x83"},                                                                      // cut sequence
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                                            // overlong form
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},                                                // surrogate
      {"tab\there\x01", "tab here "},                                                              // control characters
      {"\xEF\xBF\xBF", " "},                                                                       // not a character
  };
  for (const Case& c : cases) EXPECT_EQ(chart::xml_text(c.in), c.out) << c.in;
}

TEST(ChartDocument, HostileRouteNameParsesAndReadsBack) {
  const models::Profile profile = profile_of({{0.0f, 100.0f}, {1000.0f, 120.0f}, {2000.0f, 110.0f}});
  const chart::RideTrace trace = steady_ride(2000.0, 5.0f);
  chart::Report report = k_report;
  report.route_name = "  <Tour> & \"Caf\xE9\" 'd\xC3\xA9j\xC3\xA0' \x01\xFF  ";
  const std::string svg = chart::render_svg(profile, trace, report);
  const Document doc = parse(svg);
  ASSERT_TRUE(doc.parsed) << doc.error;
  const auto texts = doc.all("text");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0]->text, "<Tour> & \"Caf\xC3\xA9\" 'd\xC3\xA9j\xC3\xA0'  \xC3\xBF");
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
  EXPECT_EQ(svg.find("url("), std::string::npos);

  // A route without a name is titled by its file.
  report.route_name = "    ";
  EXPECT_EQ(parse(chart::render_svg(profile, trace, report)).all("text")[0]->text, "parcours");
}

// Six 1-km sections of known slopes: each is filled with its class's
// colour, labelled with its slope and titled with its km, slope and time of
// arrival (a steady 5 m/s: 200 s per km).
TEST(ChartDocument, SectionsCarryTheirSlopeColourLabelAndArrival) {
  const models::Profile profile = profile_of({{0.0f, 500.0f},
                                              {1000.0f, 480.0f},
                                              {2000.0f, 510.0f},
                                              {3000.0f, 555.0f},
                                              {4000.0f, 625.0f},
                                              {5000.0f, 725.0f},
                                              {6000.0f, 855.0f}});
  const chart::RideTrace trace = steady_ride(6000.0, 5.0f);
  const Document doc = parse(chart::render_svg(profile, trace, k_report));
  ASSERT_TRUE(doc.parsed) << doc.error;
  struct Expected {
    std::string_view colour;
    std::string title;
  };
  const Expected expected[] = {
      {chart::k_colour_descent, "km 0 \u00e0 1 : pente moyenne -2.0 %, arriv\u00e9e \u00e0 0 h 03 min 20 s"},
      {chart::k_colour_up_to_3, "km 1 \u00e0 2 : pente moyenne 3.0 %, arriv\u00e9e \u00e0 0 h 06 min 40 s"},
      {chart::k_colour_3_to_6, "km 2 \u00e0 3 : pente moyenne 4.5 %, arriv\u00e9e \u00e0 0 h 10 min 00 s"},
      {chart::k_colour_6_to_9, "km 3 \u00e0 4 : pente moyenne 7.0 %, arriv\u00e9e \u00e0 0 h 13 min 20 s"},
      {chart::k_colour_9_to_12, "km 4 \u00e0 5 : pente moyenne 10.0 %, arriv\u00e9e \u00e0 0 h 16 min 40 s"},
      {chart::k_colour_above_12, "km 5 \u00e0 6 : pente moyenne 13.0 %, arriv\u00e9e \u00e0 0 h 20 min 00 s"},
  };
  const auto polygons = doc.all("polygon", "sections");
  const auto titles = doc.all("title", "sections");
  ASSERT_EQ(polygons.size(), std::size(expected));
  ASSERT_EQ(titles.size(), std::size(expected));
  std::vector<std::string> labels;
  for (const Element* t : doc.all("text")) labels.push_back(t->text);
  for (std::size_t j = 0; j < polygons.size(); ++j) {
    EXPECT_EQ(polygons[j]->attributes.at("fill"), expected[j].colour) << j;
    EXPECT_EQ(titles[j]->text, expected[j].title);
    const std::string label = expected[j].title.substr(expected[j].title.find("moyenne ") + 8, 4);
    EXPECT_NE(std::find(labels.begin(), labels.end(), label.substr(0, label.find(' '))), labels.end()) << label;
  }
}

TEST(ChartScales, SectionLengthKeepsAtMostAHundredSections) {
  struct Case {
    double length_m, section_m;
    std::size_t sections;
  };
  const Case cases[] = {{450.0, 1000.0, 1},       {30500.0, 1000.0, 31},  {100000.0, 1000.0, 100},
                        {100000.5, 2000.0, 51},   {450000.0, 5000.0, 90}, {17500000.0, 200000.0, 88},
                        {6000.0000001, 1000.0, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(chart::section_length_m(c.length_m), c.section_m) << c.length_m;
    EXPECT_EQ(chart::section_count(c.length_m, c.section_m), c.sections) << c.length_m;
  }
}

TEST(ChartScales, AxesHoldTheDataOnRoundTicks) {
  struct Case {
    double length_m, lo_m, hi_m, kmh;
  };
  const Case cases[] = {{30500.0, 355.0, 541.0, 64.0},
                        {200.0, 0.0, 50.0, 4.0},
                        {8000.0, 100.0, 100.0, 30.0},
                        {1.7e7, -20.0, 3900.0, 80.0}};
  auto round = [](double step) {
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::abs(m - 1.0) < 1e-9 || std::abs(m - 2.0) < 1e-9 || std::abs(m - 5.0) < 1e-9;
  };
  for (const Case& c : cases) {
    const chart::Scales s = chart::scales_for(c.length_m, c.lo_m, c.hi_m, c.kmh);
    EXPECT_TRUE(round(s.km_step) && round(s.elev_step_m) && round(s.speed_step_kmh)) << c.length_m;
    EXPECT_LE(c.length_m / 1000.0 / s.km_step, 16.0);
    EXPECT_LE(s.elev_lo_m, c.lo_m);
    EXPECT_TRUE(c.lo_m < 0.0 || s.elev_lo_m >= 0.0);
    EXPECT_GT(s.elev_hi_m, c.hi_m);
    EXPECT_GT(s.speed_hi_kmh, c.kmh);
    EXPECT_DOUBLE_EQ(std::fmod(s.elev_lo_m, s.elev_step_m), 0.0);
    EXPECT_EQ(s.x(0.0), chart::k_plot_left);
    EXPECT_EQ(s.x(c.length_m), chart::k_plot_right);
  }
}

// A million points 17.5 m apart with noisy elevations, a one-point spike and
// a one-point pit; a detail row every second and walking seconds scattered
// over the route. The document stays under 1 MB and every curve under a few
// thousand vertices, and neither extreme point is lost.
TEST(ChartDocument, MillionPointRouteStaysSmallAndKeepsItsExtremes) {
  constexpr int k_points = 1000000;
  models::Profile profile;
  profile.prof_dist.reserve(k_points);
  profile.prof_elev.reserve(k_points);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
  for (int i = 0; i < k_points; ++i) {
    float elev = 1000.0f + 600.0f * std::sin(static_cast<float>(i) * 2e-5f) + noise(rng);
    if (i == 432101) elev = 2500.0f;
    if (i == 765432) elev = -200.0f;
    profile.push_back(static_cast<float>(i) * 17.5f, elev);
  }
  const double length_m = profile.prof_dist.back();
  chart::RideTrace trace(length_m);
  std::uniform_real_distribution<float> speed(4.0f, 60.0f);
  float t = 1.0f;
  for (double d = 8.0; d < length_m + 8.0; d += 8.0, t += 1.0f) {
    const auto d_m = static_cast<float>(d);
    if (static_cast<int>(t) % 4500 < 3) trace.walking(static_cast<float>(d - 8.0), d_m);
    trace.detail_row(d_m, speed(rng));
    trace.second(t, d_m);
  }

  const std::string svg = chart::render_svg(profile, trace, k_report);
  EXPECT_LT(svg.size(), 1000000u);
  const Document doc = parse(svg);
  ASSERT_TRUE(doc.parsed) << doc.error;
  const Element* outline = doc.by_id("profil");
  const Element* speed_line = doc.by_id("vitesse");
  ASSERT_NE(outline, nullptr);
  ASSERT_NE(speed_line, nullptr);
  const auto profile_pts = points(*outline);
  EXPECT_LE(profile_pts.size(), 4000u);
  EXPECT_LE(points(*speed_line).size(), 4 * chart::k_columns);
  std::size_t section_vertices = 0;
  for (const Element* p : doc.all("polygon", "sections")) section_vertices += points(*p).size();
  EXPECT_LE(section_vertices, 4500u);

  const chart::Scales s = chart::scales_for(length_m, -200.0, 2500.0, trace.speed_max_kmh());
  const auto [top, bottom] = std::minmax_element(profile_pts.begin(), profile_pts.end(),
                                                 [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_NEAR(top->second, s.y_elev(2500.0), 0.05);
  EXPECT_NEAR(top->first, s.x(432101 * 17.5), 0.05);
  EXPECT_NEAR(bottom->second, s.y_elev(-200.0), 0.05);
  EXPECT_NEAR(bottom->first, s.x(765432 * 17.5), 0.05);
}

}  // namespace
