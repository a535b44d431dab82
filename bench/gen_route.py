#!/usr/bin/env python3
"""Writes a GPX route of N points in the layout the program reads.

Usage: gen_route.py N SEED OUTPUT [one-line | ride]

With one-line, the same route is written as the whole file on one line with
the longitude before the latitude (a layout that devices write). With ride, it
is a recorded ride: each point has a time, ridden at a speed that falls on
climbs and rises on descents (braked at 50 km/h), with a stop of a few
minutes now and then.

Points are 5 to 30 m apart along a wandering course kept within a region of
France; the elevation follows a smoothly varying slope (at most 12 %) and stays
within 0 to 4000 m. The same N and SEED always give the same file.
"""
import math
import random
import sys
import time


def main():
    n, seed, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    one_line = len(sys.argv) > 4 and sys.argv[4] == 'one-line'
    ride = len(sys.argv) > 4 and sys.argv[4] == 'ride'
    t = 1714550400.0  # 2024-05-01T08:00:00Z
    point = '\t\t\t\t\t<trkpt lon="%.6f" lat="%.6f">' if one_line else '\t\t\t\t\t<trkpt lat="%.6f" lon="%.6f">'
    rng = random.Random(seed)
    lat, lon = 45.5, 4.5
    heading = rng.uniform(0, 2 * math.pi)
    ele, slope = 400.0, 0.0
    metres_per_deg_lat = 6366000.0 * math.pi / 180.0
    out = [
        '<?xml version="1.0" encoding="UTF-8" ?>',
        '<gpx version="1.1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" ',
        '    xmlns="http://www.topografix.com/GPX/1/1" ',
        '    creator="ride_estimate bench" >\t<trk>',
        '\t\t\t\t\t\t<name>Parcours de test %d points</name>' % n,
        '\t\t\t\t\t\t<trkseg>',
    ]
    for _ in range(n):
        out.append(point % ((lon, lat) if one_line else (lat, lon)))
        out.append('\t\t\t\t\t\t<ele>%d</ele>' % round(ele))
        if ride:
            stamp = time.strftime('%Y-%m-%dT%H:%M:%S', time.gmtime(int(t)))
            out.append('\t\t\t\t\t\t<time>%s.%03dZ</time>' % (stamp, int((t - int(t)) * 1000)))
        out.append('\t\t\t\t\t</trkpt>')
        step = rng.uniform(5.0, 30.0)
        if ride:
            t += step / min(max(7.0 - 60.0 * slope, 2.0), 50 / 3.6) + (rng.uniform(60, 600) if rng.random() < 2e-4 else 0)
        heading += rng.gauss(0.0, 0.15)
        lat += step * math.cos(heading) / metres_per_deg_lat
        lon += step * math.sin(heading) / (metres_per_deg_lat * math.cos(math.radians(lat)))
        # Turn back inside the region.
        if not 43.0 < lat < 48.0:
            heading = math.pi - heading
            lat = min(max(lat, 43.0), 48.0)
        if not 1.0 < lon < 7.0:
            heading = -heading
            lon = min(max(lon, 1.0), 7.0)
        slope = min(max(slope + rng.gauss(0.0, 0.004), -0.12), 0.12)
        ele += slope * step
        if ele < 20.0 or ele > 3900.0:
            slope = -slope
            ele = min(max(ele, 20.0), 3900.0)
    out += ['\t\t\t\t\t</trkseg>', '\t\t\t\t</trk>', '\t\t\t</gpx>']
    with open(output, 'w', encoding='ascii') as f:
        f.write(''.join(out) if one_line else '\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
