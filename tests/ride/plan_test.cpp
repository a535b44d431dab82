#include "ride/plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ride::DayClock;
using ride::StopsSource;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

TEST(Plan, DepartureAsTyped) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"8:30", 510},
      {"08:30", 510},
      {"8h30", 510},
      {"8h", 480},
      {"0:00", 0},
      {"23:59", 1439},
      {"7:00", 420},
      {"25:00", std::nullopt},
      {"24:00", std::nullopt},
      {"8:60", std::nullopt},
      {"8:5", std::nullopt},
      {"8:", std::nullopt},
      {"830", std::nullopt},
      {"", std::nullopt},
      {"-1:00", std::nullopt},
      {"8:30:00", std::nullopt},
      {"123:00", std::nullopt},
  };
  for (const auto& [text, minutes] : cases) EXPECT_EQ(ride::parse_departure(text), minutes) << text;
}

TEST(Plan, ClockAfterTheDepartureAcrossMidnight) {
  struct Case {
    int32_t departure_min;
    double elapsed_s;
    const char* screen;
    const char* json;
    int32_t day;
  };
  const Case cases[] = {
      {7 * 60, 9 * 3600 + 20 * 60, "16 h 20", "16:20", 0},
      {7 * 60, 9 * 3600 + 20 * 60 + 59, "16 h 20", "16:20", 0},  // the minute begun is not yet reached
      {22 * 60 + 30, 2 * 3600 + 40 * 60, "J+1 01 h 10", "01:10", 1},
      {23 * 60 + 59, 60, "J+1 00 h 00", "00:00", 1},
      {6 * 60, 50 * 3600, "J+2 08 h 00", "08:00", 2},
      {0, 0, "00 h 00", "00:00", 0},
  };
  for (const Case& c : cases) {
    const DayClock clock = ride::clock_after(c.departure_min, c.elapsed_s);
    EXPECT_EQ(ride::clock_text(clock), c.screen);
    EXPECT_EQ(ride::hh_mm(clock.minute), c.json);
    EXPECT_EQ(clock.day, c.day);
  }
}

TEST(Plan, StopsLearntCappedAndGiven) {
  // A recording every 10 s: riding (the clock runs), a 10 minute café, a
  // 5 hour night that counts as 2 hours, an unreadable time, a gap whose
  // clock runs faster than its duration (no stop), and a time going back.
  const std::vector<double> time_s = {0, 10, 20, 620, 630, 18630, 18640, k_nan, 18650, 18651, 18600, 18661};
  const std::vector<double> clock_s = {0, 10, 20, 20, 30, 30, 40, 45, 50, 70, 75, 80};
  // Moving 80 s; stopped 600 s and 18000 s capped to 7200 s.
  EXPECT_DOUBLE_EQ(ride::elapsed_with_stops_s(time_s, clock_s, 80.0), 80.0 + 600.0 + 7200.0);
  // A ride that ends stopped counts that stop too, capped.
  EXPECT_DOUBLE_EQ(ride::elapsed_with_stops_s(std::vector<double>{0, 100, 9000}, std::vector<double>{0, 100, 100}, 100),
                   100.0 + 7200.0);

  struct Case {
    std::optional<float> option;
    std::vector<double> elapsed_s, moving_s;
    float min_per_h;
    StopsSource source;
  };
  const Case cases[] = {
      {std::nullopt, {4 * 3600.0}, {3 * 3600.0}, 20.0f, StopsSource::reference},
      {std::nullopt, {4 * 3600.0, 3600.0}, {3 * 3600.0, 3600.0}, 15.0f, StopsSource::references},
      {12.5f, {4 * 3600.0}, {3 * 3600.0}, 12.5f, StopsSource::option},  // the option wins
      {0.0f, {}, {}, 0.0f, StopsSource::option},
      {std::nullopt, {}, {}, 0.0f, StopsSource::none},
      {std::nullopt, {3 * 3600.0}, {3600.0}, 120.0f, StopsSource::reference},  // learnt: not held to --arrets' range
  };
  for (const Case& c : cases) {
    const ride::StopsRule rule = ride::stops_rule(c.option, c.elapsed_s, c.moving_s);
    EXPECT_FLOAT_EQ(rule.min_per_h, c.min_per_h);
    EXPECT_EQ(rule.source, c.source);
  }
  EXPECT_DOUBLE_EQ(ride::with_stops_s(3600.0, {15.0f, StopsSource::option}), 4500.0);
}

// A flat route of 100 km with a point every km, ridden at 100 s per km.
struct FlatTour {
  models::Profile profile;
  std::vector<float> reached_s;
  FlatTour() {
    for (int k = 0; k <= 100; ++k) {
      profile.push_back(1000.0f * static_cast<float>(k), 50.0f + static_cast<float>(k % 2));
      reached_s.push_back(100.0f * static_cast<float>(k));
    }
  }
};

TEST(Plan, DaysOfEqualRidingTime) {
  const FlatTour tour;
  struct Case {
    int32_t count;
    std::vector<float> ends_km;
  };
  const Case cases[] = {
      {2, {50, 100}},
      {4, {25, 50, 75, 100}},
      {3, {33, 67, 100}},  // each cut at the point closest to its share
      {60, {}},            // more days than the shares allow whole km: each keeps at least a step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<ride::DayPlan> days = ride::split_days(tour.profile, tour.reached_s, c.count);
    ASSERT_EQ(days.size(), static_cast<std::size_t>(c.count));
    float start_km = 0.0f;
    for (std::size_t k = 0; k < days.size(); ++k) {
      EXPECT_EQ(days[k].start_km, start_km);
      if (!c.ends_km.empty()) {
        EXPECT_EQ(days[k].end_km, c.ends_km[k]);
      }
      EXPECT_GT(days[k].end_km, days[k].start_km);
      EXPECT_FLOAT_EQ(days[k].distance_km, days[k].end_km - days[k].start_km);
      EXPECT_FLOAT_EQ(days[k].time_s, 100.0f * days[k].distance_km);
      // Every other km rises 1 m.
      EXPECT_NEAR(days[k].climb_m, std::floor((days[k].end_km + 1) / 2) - std::floor((days[k].start_km + 1) / 2), 1e-3);
      start_km = days[k].end_km;
    }
    EXPECT_EQ(start_km, 100.0f);
  }
}

TEST(Plan, FewestDaysWithinTheHoursOfADay) {
  const FlatTour tour;  // 10000 s of riding
  struct Case {
    float hours;
    std::size_t days;
  };
  // 1 h: 3 days of 3300, 3400 and 3300 s. 0.5 h: 6 days of about 1667 s,
  // cut at whole km, within 1800 s. 2.8 and 3 h: one day.
  const Case cases[] = {{1.0f, 3}, {0.5f, 6}, {3.0f, 1}, {2.8f, 1}};
  for (const Case& c : cases) {
    const std::vector<ride::DayPlan> days = ride::days_of_at_most(tour.profile, tour.reached_s, c.hours);
    EXPECT_EQ(days.size(), c.days) << c.hours;
    for (const ride::DayPlan& d : days) EXPECT_LE(d.time_s, c.hours * 3600.0f);
  }
}

TEST(Plan, ClimbTimesAndSummitClocksDayByDay) {
  // 10 km flat, 5 km at 8 % (400 m up, 2nd category), 8 km flat; 100 s
  // per km, but the climb at 400 s per km: 3800 s.
  models::Profile p;
  std::vector<float> reached_s;
  float t = 0.0f, e = 200.0f;
  for (int k = 0; k <= 23; ++k) {
    if (k > 0) {
      const bool up = k > 10 && k <= 15;
      t += up ? 400.0f : 100.0f;
      e += up ? 80.0f : 0.0f;
    }
    p.push_back(1000.0f * static_cast<float>(k), e);
    reached_s.push_back(t);
  }
  ride::PlanRequest request;
  request.stops = {30.0f, StopsSource::option};
  request.departure_min = 8 * 60;
  const ride::Plan one_day = ride::make_plan(p, reached_s, t, 2345.4f, request);
  ASSERT_EQ(one_day.climbs.size(), 1u);
  EXPECT_EQ(one_day.climbs[0].time_s, 2000.0f);
  EXPECT_EQ(one_day.climbs[0].climb.category, models::ClimbCategory::c2);
  EXPECT_FLOAT_EQ(one_day.elapsed_s, 3800.0f * 1.5f);
  // At the summit after 3000 s of riding and 1500 s of stops.
  EXPECT_EQ(ride::clock_text(*one_day.climbs[0].summit_clock), "09 h 15");
  EXPECT_EQ(ride::clock_text(*one_day.arrival), "09 h 35");
  EXPECT_EQ(one_day.food_kcal, 2345);

  request.days = 2;
  const ride::Plan two_days = ride::make_plan(p, reached_s, t, 2345.4f, request);
  ASSERT_EQ(two_days.days.size(), 2u);
  // Shares of 1900 s: the cut at 12 km (1800 s); the summit on day 2,
  // 1200 s of riding after its start; day 2 rides 2000 s.
  EXPECT_EQ(two_days.days[0].end_km, 12.0f);
  EXPECT_EQ(ride::clock_text(*two_days.climbs[0].summit_clock), "J+1 08 h 30");
  EXPECT_EQ(ride::clock_text(*two_days.days[0].arrival), "08 h 45");
  EXPECT_EQ(ride::clock_text(*two_days.arrival), "J+1 08 h 50");

  // Leaving at 23:30 each day: day 1 arrives 45 min later, after midnight,
  // day 2 (leaving on J+1) 50 min later; the summit at midnight sharp. Each
  // row's arrival carries its day as the summit's clock does.
  request.departure_min = 23 * 60 + 30;
  const ride::Plan nights = ride::make_plan(p, reached_s, t, 2345.4f, request);
  EXPECT_EQ(ride::clock_text(*nights.climbs[0].summit_clock), "J+2 00 h 00");
  const std::string text = ride::plan_text(nights);
  const std::string rows =
      "     Jour  Debut km  Fin km  Distance km  Denivele m  Temps de route  Arrivee\n"
      "        1       0.0    12.0         12.0         160          0 h 30  J+1 00 h 15\n"
      "        2      12.0    23.0         11.0         240          0 h 33  J+2 00 h 20\n";
  EXPECT_TRUE(text.ends_with(rows)) << text;
  EXPECT_NE(text.find("     Arrivee vers J+2 00 h 20\n"), std::string::npos) << text;
}

TEST(Plan, PointClockKeepsTheSecondEachPointIsReached) {
  models::Profile p;
  for (const auto& [d, e] : {std::pair{0.0f, 0.0f}, {0.0f, 0.0f}, {2.5f, 0.0f}, {3.0f, 0.0f}, {9.0f, 0.0f}})
    p.push_back(d, e);
  ride::PointClock clock(p);
  clock.second(1.0f, 1.0f);
  clock.second(2.0f, 3.0f);  // passes 2.5 and reaches 3.0 in the same second
  clock.second(3.0f, 5.0f);
  EXPECT_EQ(clock.reached_s(), (std::vector<float>{0, 0, 2, 2, 3}));  // never reached: the last second
}

}  // namespace

namespace {

// The plan's lines on the screen: the stops' rule as it came, the time with
// stops, the food to the nearest hundred, and no clock without a departure.
TEST(Plan, TextOfTheStopsAndTheFood) {
  struct Case {
    ride::StopsRule stops;
    float ride_s;
    int32_t food_kcal;
    const char* rule;
    const char* elapsed;
    const char* food;
  };
  const Case cases[] = {
      {{}, 3600.0f, 2349, "arrets: aucun compte (ni sortie de reference ni --arrets)", "1 heures 0 minutes", "2300"},
      {{9.4f, StopsSource::reference},
       3600.0f,
       2350,
       "arrets: 9 min par heure de route, appris de la sortie de reference",
       "1 heures 9 minutes",
       "2400"},
      {{12.0f, StopsSource::references},
       7200.0f,
       87,
       "arrets: 12 min par heure de route, appris des sorties de reference",
       "2 heures 24 minutes",
       "90"},
      {{7.5f, StopsSource::option},
       3600.0f,
       0,
       "arrets: 7.5 min par heure de route, donne par --arrets",
       "1 heures 7 minutes",
       "0"},
  };
  for (const Case& c : cases) {
    ride::Plan plan;
    plan.stops = c.stops;
    plan.ride_s = c.ride_s;
    plan.elapsed_s = static_cast<float>(ride::with_stops_s(c.ride_s, c.stops));
    plan.food_kcal = c.food_kcal;
    EXPECT_EQ(ride::plan_text(plan), std::string("\n     Plan de la sortie\n     ") + c.rule +
                                         "\n     Temps avec les arrets: " + c.elapsed + "\n     A manger: environ " +
                                         c.food +
                                         " kcal (1 kJ de travail, environ 1 kcal)\n\n"
                                         "     Aucune montee classee sur ce parcours\n");
  }
}

}  // namespace

namespace {

TEST(Plan, CategoryNamesOnTheScreenAndInJson) {
  using models::ClimbCategory;
  const std::tuple<ClimbCategory, const char*, const char*> cases[] = {
      {ClimbCategory::c4, "4e", "4"},  {ClimbCategory::c3, "3e", "3"},  {ClimbCategory::c2, "2e", "2"},
      {ClimbCategory::c1, "1re", "1"}, {ClimbCategory::hc, "HC", "HC"},
  };
  for (const auto& [category, screen, json] : cases) {
    EXPECT_EQ(ride::category_screen(category), screen);
    EXPECT_EQ(ride::category_json(category), json);
  }
}

}  // namespace
