// The working files under ends that no handler sees and under two runs in
// one folder: a run killed at any moment leaves each working file a prefix
// of what the complete run writes (nothing of an earlier route), and a second
// run in a folder that a run holds changes nothing there.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::RunningProgram;
using test_support::TempDir;

const std::string k_power_prompt = " Indiquer la puissance du cyclo en watt et envoyer\n";
const std::string k_busy = " Attention: un autre calcul est en cours dans ce dossier (fichier scratch)\n";

// A route of `points` points 100 m apart on the meridian of longitude 0,
// climbing and falling at 4 % in blocks of 5 km, from `base_ele_m`: long
// enough for the ride to take a visible time, with no walking notice.
std::string long_route(int points, int base_ele_m) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"ride_estimate tests\">\n"
      "  <trk>\n"
      "    <name>Longue</name>\n"
      "    <trkseg>\n";
  char line[128];
  for (int k = 0; k < points; ++k) {
    const int in_block = k % 100;
    const int ele_dm = base_ele_m * 10 + 40 * (in_block < 50 ? in_block : 100 - in_block);
    std::snprintf(line, sizeof line, "      <trkpt lat=\"%.6f\" lon=\"0.000000\">\n        <ele>%d.%d</ele>\n",
                  0.0009 * k, ele_dm / 10, ele_dm % 10);
    text += line;
    text += "      </trkpt>\n";
  }
  return text + "    </trkseg>\n  </trk>\n</gpx>\n";
}

// The working files in the order the run cuts them.
const std::vector<std::string> k_working = {"scratch", "route.trk", "route.txt"};

using Files = std::map<std::string, std::string>;

Files working_files(const TempDir& dir) {
  Files files;
  for (const std::string& name : k_working) files[name] = dir.read(name);
  return files;
}

// Every entry of the directory with its content.
Files directory(const TempDir& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  return files;
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

TEST(WorkingFiles, AKillAtAnyMomentLeavesEachFileAPrefixOfThisRunsFile) {
  TempDir dir;
  // The files a run on a longer, higher route leaves behind.
  dir.write("route.gpx", long_route(24000, 1000));
  ASSERT_EQ(test_support::run_program(RIDE_ESTIMATE_PATH, dir.path(), "route\n200\nq\n").status, 0);
  const Files earlier = working_files(dir);

  dir.write("route.gpx", long_route(18000, 100));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(test_support::run_program(RIDE_ESTIMATE_PATH, dir.path(), "route\n200\nq\n").status, 0);
  const auto whole_run = std::chrono::steady_clock::now() - start;
  const Files complete = working_files(dir);
  for (const std::string& name : k_working) ASSERT_FALSE(is_prefix(earlier.at(name), complete.at(name))) << name;

  // Kills spread over the whole run and past it, to the closing prompt (the
  // closing key is never typed).
  std::mt19937 rng(14);
  std::uniform_real_distribution<double> fraction(0.0, 1.2);
  for (int k = 0; k < 20; ++k) {
    for (const std::string& name : k_working) dir.write(name, earlier.at(name));
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(whole_run * fraction(rng));
    RunningProgram run(RIDE_ESTIMATE_PATH, dir.path());
    run.send("route\n200\n");
    ::usleep(static_cast<useconds_t>(delay.count()));
    run.kill(SIGKILL);
    const test_support::RunResult result = run.finish();
    ASSERT_EQ(result.status, 128 + SIGKILL);

    // The run cuts the files one after the other: those it has reached hold
    // a prefix of its own file, those it has not yet reached are untouched;
    // once it asks for the power it has reached them all.
    const Files left = working_files(dir);
    std::size_t reached = 0;
    while (reached < k_working.size() && left.at(k_working[reached]) != earlier.at(k_working[reached])) ++reached;
    for (std::size_t f = 0; f < k_working.size(); ++f) {
      const std::string& name = k_working[f];
      if (f < reached) {
        EXPECT_TRUE(is_prefix(left.at(name), complete.at(name))) << name << " after " << delay.count() << " us";
      } else {
        EXPECT_TRUE(left.at(name) == earlier.at(name)) << name << " after " << delay.count() << " us";
      }
    }
    if (result.out.find(k_power_prompt) != std::string::npos) {
      EXPECT_EQ(reached, k_working.size()) << "after " << delay.count() << " us";
    }
  }
}

TEST(WorkingFiles, ASecondRunInTheFolderChangesNothingThereUntilTheFirstEnds) {
  const std::string k_question =
      " Nom du fichier .gpx Openrunner a traiter ?\n"
      " (exemple: taper parcours pour le fichier parcours.gpx) puis envoyer\n";
  struct Case {
    const char* how_the_first_ends;
    bool killed;
    const char* second_route;  // the second run may name another route of the folder
  };
  for (const Case& c : {Case{"at its closing key", false, "route"}, Case{"by SIGKILL", true, "autre"}}) {
    SCOPED_TRACE(c.how_the_first_ends);
    TempDir dir;
    dir.write("route.gpx", long_route(300, 100));
    dir.write("autre.gpx", long_route(200, 500));
    RunningProgram first(RIDE_ESTIMATE_PATH, dir.path());
    first.send("route\n");
    ASSERT_TRUE(first.wait_for_output(k_power_prompt));
    const Files before = directory(dir);

    const test_support::RunResult second =
        test_support::run_program(RIDE_ESTIMATE_PATH, dir.path(), std::string(c.second_route) + "\n200\nq\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, k_question + k_busy);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(directory(dir), before);

    if (c.killed) {
      first.kill(SIGKILL);
    } else {
      first.send("200\nq\n");
    }
    EXPECT_EQ(first.finish().status, c.killed ? 128 + SIGKILL : 0);
    const test_support::RunResult next =
        test_support::run_program(RIDE_ESTIMATE_PATH, dir.path(), std::string(c.second_route) + "\n200\nq\n");
    EXPECT_EQ(next.status, 0) << next.out << next.err;
  }
}

}  // namespace
