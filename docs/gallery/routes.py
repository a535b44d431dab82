#!/usr/bin/env python3
"""Writes the gallery's four routes as GPX files: invented routes that look
like real ones (hairpins, river bends, a town's steep street, a day's tour in
the hills), with the small irregularities of surveyed elevations.

Usage: docs/gallery/routes.py FOLDER
Prints one line per route: its base name and the power it is ridden at (W).
"""
import math
import random
import sys

EARTH_M = 6371000.0


class Route:
    """A path drawn heading by heading from a start point; each point gets the
    elevation of the profile at its distance along the path."""

    def __init__(self, lat, lon, heading_deg):
        self.lat, self.lon, self.heading = lat, lon, heading_deg
        self.d_m = 0.0
        self.points = [(lat, lon, 0.0)]

    def step(self, length_m):
        h = math.radians(self.heading)
        self.lat += math.degrees(length_m * math.cos(h) / EARTH_M)
        self.lon += math.degrees(length_m * math.sin(h) / (EARTH_M * math.cos(math.radians(self.lat))))
        self.d_m += length_m
        self.points.append((self.lat, self.lon, self.d_m))

    def straight(self, length_m, spacing_m=25.0):
        n = max(1, round(length_m / spacing_m))
        for _ in range(n):
            self.step(length_m / n)

    def bend(self, angle_deg, radius_m, spacing_m=8.0):
        arc_m = abs(math.radians(angle_deg)) * radius_m
        n = max(2, round(arc_m / spacing_m))
        for _ in range(n):
            self.heading += angle_deg / n
            self.step(arc_m / n)

    def wander(self, length_m, rng, spacing_m=40.0, swing_deg=6.0):
        """A road that follows the land: small turns at every point."""
        n = max(1, round(length_m / spacing_m))
        for _ in range(n):
            self.heading += rng.uniform(-swing_deg, swing_deg)
            self.step(length_m / n)


def profile_from_grades(grades):
    """grades: (length_m, percent) pieces; returns elevation(d) by pieces."""
    marks = [(0.0, 0.0)]
    for length_m, pct in grades:
        d, e = marks[-1]
        marks.append((d + length_m, e + length_m * pct / 100.0))

    def elevation(d_m):
        for (d0, e0), (d1, e1) in zip(marks, marks[1:]):
            if d_m <= d1:
                return e0 + (e1 - e0) * (d_m - d0) / (d1 - d0)
        return marks[-1][1]

    return elevation


def write_gpx(path, name, route, elevation, base_m, rng, noise_m):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write('<gpx version="1.1" creator="ride_estimate gallery" xmlns="http://www.topografix.com/GPX/1/1">\n')
        f.write(f"  <trk>\n    <name>{name}</name>\n    <trkseg>\n")
        for lat, lon, d_m in route.points:
            ele = base_m + elevation(d_m) + rng.gauss(0.0, noise_m)
            f.write(f'      <trkpt lat="{lat:.6f}" lon="{lon:.6f}"><ele>{ele:.1f}</ele></trkpt>\n')
        f.write("    </trkseg>\n  </trk>\n</gpx>\n")


def alpine_pass(folder, rng):
    """Up a valley, hairpins to a pass at about 2100 m, hairpins down the
    other side and a long run out."""
    climb = [(6000, 1.5), (3000, 5.5), (4000, 7.8), (3500, 9.2), (2500, 8.4), (3000, 6.6), (1500, 10.5), (1000, 4.0)]
    down = [(2500, -7.5), (4000, -9.0), (3000, -8.2), (2000, -3.0), (3500, -6.8), (4000, -2.5), (5000, -1.2)]
    summit_m = sum(length for length, _ in climb)
    r = Route(45.20, 6.40, 90.0)
    r.wander(6000, rng)
    for k in range(14):  # the hairpins: ever shorter legs as the slope steepens
        r.straight(1100 - 40 * k)
        r.bend(180 if k % 2 == 0 else -180, 14)
    r.wander(summit_m - r.d_m, rng)
    for k in range(8):
        r.straight(900)
        r.bend(170 if k % 2 == 0 else -170, 18)
    r.wander(summit_m + sum(length for length, _ in down) - r.d_m, rng)
    write_gpx(f"{folder}/col_du_pre_gele.gpx", "Col du Pr\u00e9 Gel\u00e9", r, profile_from_grades(climb + down),
              720.0, rng, 0.6)
    return "col_du_pre_gele", 200


def river_route(folder, rng):
    """85 km down a river: the towpath's gentle fall, bridges and levees."""
    r = Route(47.40, 0.70, 80.0)
    r.wander(85000, rng, spacing_m=50.0, swing_deg=4.0)
    fall = profile_from_grades([(85000, -0.09)])

    def elevation(d_m):
        bump = 0.0
        for centre_m in range(4000, 85000, 7300):  # a bridge ramp every few km
            bump += 6.0 * math.exp(-(((d_m - centre_m) / 180.0) ** 2))
        levee = 2.5 * math.sin(d_m / 2300.0) + 1.5 * math.sin(d_m / 610.0)
        return fall(d_m) + bump + levee

    write_gpx(f"{folder}/veloroute_deux_rives.gpx", "V\u00e9loroute des Deux Rives", r, elevation, 118.0, rng, 0.4)
    return "veloroute_deux_rives", 150


def steep_hill(folder, rng):
    """A town loop of 4 km with a cobbled street at 17 to 24 %, walked at
    100 W."""
    r = Route(49.00, 2.30, 10.0)
    r.straight(900, 20)
    r.bend(75, 12)
    r.straight(700, 15)
    r.bend(-40, 20)
    r.straight(800, 20)
    r.bend(120, 15)
    r.wander(1600, rng, spacing_m=20, swing_deg=8)
    grades = [(900, 0.4), (250, 6.0), (180, 17.0), (200, 24.0), (150, 12.0), (500, 2.0), (600, -4.5), (500, -8.0),
              (400, -1.0), (300, 0.5)]
    write_gpx(f"{folder}/cote_du_calvaire.gpx", "C\u00f4te du Calvaire", r, profile_from_grades(grades), 64.0, rng,
              0.3)
    return "cote_du_calvaire", 100


def rolling_tour(folder, rng):
    """A day's tour of 170 km over hills: climbs of 2 to 8 km at 3 to 8 %."""
    r = Route(44.30, 2.60, 200.0)
    r.wander(170000, rng, spacing_m=60.0, swing_deg=7.0)
    grades = []
    while sum(length for length, _ in grades) < 170000:
        up = rng.uniform(2000, 8000)
        pct = rng.uniform(3.0, 8.0)
        grades.append((up, pct))
        grades.append((rng.uniform(1000, 5000), rng.uniform(-0.8, 0.8)))
        grades.append((up * pct / rng.uniform(4.0, 9.0), -rng.uniform(4.0, 9.0)))
        grades.append((rng.uniform(2000, 9000), rng.uniform(-1.5, 1.5)))
    grade_shape = profile_from_grades(grades)

    def shape(d_m):  # the land's folds over the long grades
        return grade_shape(d_m) + 9.0 * math.sin(d_m / 1300.0) + 5.0 * math.sin(d_m / 410.0 + 1.0)

    low = min(shape(d) for d in range(0, 170001, 100))
    write_gpx(f"{folder}/tour_trois_vallees.gpx", "Tour des Trois Vall\u00e9es", r, lambda d: shape(d) - low, 310.0,
              rng, 0.8)
    return "tour_trois_vallees", 180


def main():
    folder = sys.argv[1]
    for make in (alpine_pass, river_route, steep_hill, rolling_tour):
        name, power_w = make(folder, random.Random(make.__name__))
        print(name, power_w)


if __name__ == "__main__":
    main()
