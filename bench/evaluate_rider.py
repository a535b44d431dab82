#!/usr/bin/env python3
"""How well the rider learnt from a recorded ride predicts other rides.

Usage: bench/evaluate_rider.py [--program PATH] RIDE.gpx ... [--same-rider RIDE.gpx ...]

Every figure comes from the program itself (its JSON lines), run in a
temporary folder on GPX files this script writes:

- split-half: each ride is cut where half its distance is reached (the
  point is in both halves); the second half's moving time is predicted from
  the first half;
- same rider: each ride given after --same-rider predicts every other one,
  whole.

Three predictors:
- "vitesse moyenne": the reference's average speed on the move, applied to
  the target's length;
- "puissance constante": the program without the real rider's model, at the
  constant power that reproduces the reference's moving time (found here by
  a secant search on --puissance, as a user of a physics planner would tune
  it by hand);
- "--reference": the program given the reference ride.

The truth is the target's moving time as the program measures it (the
moving_time_s of a ride given as a reference). The error is
(predicted - moving) / moving; the tables give it per ride, then the mean of
its absolute values and the worst.
"""
import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

R_EARTH_M = 6366000.0


def great_circle_m(a, b):
    (la1, lo1), (la2, lo2) = a, b
    k = math.pi / 180
    s1 = math.sin((la1 - la2) * 0.5 * k)
    s2 = math.sin((lo1 - lo2) * 0.5 * k)
    h = s1 * s1 + math.cos(la1 * k) * math.cos(la2 * k) * s2 * s2
    return 2 * R_EARTH_M * math.asin(min(1.0, math.sqrt(h)))


def split_halves(path, out_dir):
    """Writes NAME_1.gpx and NAME_2.gpx: the file's text with the track points
    of each half only, in the file's own layout, so that the program reads
    each half as it reads the whole."""
    raw = open(path, 'rb').read()
    text = raw.decode('utf-8-sig', errors='surrogateescape')
    spans = [m.span() for m in re.finditer(r'<trkpt\b.*?</trkpt>', text, re.S)]
    if len(spans) < 4:
        raise ValueError(path + ': too few track points to split')
    positions = []
    for a, b in spans:
        point = text[a:b]
        lat = float(re.search(r'lat\s*=\s*["\']([^"\']+)', point).group(1))
        lon = float(re.search(r'lon\s*=\s*["\']([^"\']+)', point).group(1))
        positions.append((lat, lon))
    along = [0.0]
    for k in range(1, len(positions)):
        along.append(along[-1] + great_circle_m(positions[k - 1], positions[k]))
    half = next(k for k, d in enumerate(along) if d >= along[-1] / 2)
    head, tail = text[:spans[0][0]], text[spans[-1][1]:]
    base = os.path.splitext(os.path.basename(path))[0]
    names = []
    for suffix, (first, last) in (('_1', (0, half)), ('_2', (half, len(spans) - 1))):
        name = os.path.join(out_dir, base + suffix + '.gpx')
        with open(name, 'w', encoding='utf-8', errors='surrogateescape') as f:
            f.write(head + text[spans[first][0]:spans[last][1]] + tail)
        names.append(name)
    return names


class Program:
    def __init__(self, path):
        self.path = path
        self.folder = tempfile.mkdtemp(prefix='evaluate_rider_')
        self.runs = 0

    def json(self, *args):
        self.runs += 1
        done = subprocess.run([self.path, '--json', *args], cwd=self.folder, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
        lines = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
        if not lines or any('error' in line for line in lines):
            raise RuntimeError('%s %s: %s %s' % (self.path, ' '.join(args), done.stdout, done.stderr))
        return lines

    def moving_s(self, ride):
        return self.json('--reference', ride, ride)[0]['references'][0]['moving_time_s']

    def time_at(self, power_w, route):
        return self.json('--puissance', '%.1f' % power_w, route)[0]['time_s']

    def constant_power(self, ride, moving_s):
        """The power (0.1 W steps) at which the model's own rider takes the
        ride's moving time: a secant search on the logarithms."""
        x0, x1 = math.log(150.0), math.log(220.0)
        g0 = math.log(self.time_at(math.exp(x0), ride) / moving_s)
        best = (abs(g0), math.exp(x0))
        for _ in range(20):
            p1 = round(math.exp(x1), 1)
            g1 = math.log(self.time_at(p1, ride) / moving_s)
            best = min(best, (abs(g1), p1))
            if abs(g1) < 1e-3 or g1 == g0:
                break
            x0, x1, g0 = x1, min(max(x1 - g1 * (x1 - x0) / (g1 - g0), 0.0), math.log(10000.0)), g1
        return best[1]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def predictions(program, reference, targets):
    """Predicted moving times of `targets` from `reference` by the three predictors."""
    ref = program.json('--reference', reference, reference, *targets)
    ref_moving = ref[0]['references'][0]['moving_time_s']
    ref_km = ref[0]['distance_km']
    power = program.constant_power(reference, ref_moving)
    out = []
    for k, target in enumerate(targets):
        km = ref[k + 1]['distance_km']
        out.append({
            'vitesse moyenne': ref_moving * km / ref_km,
            'puissance constante': program.time_at(power, target),
            '--reference': ref[k + 1]['time_s'],
        })
    return out


PREDICTORS = ('vitesse moyenne', 'puissance constante', '--reference')


def table(title, rows):
    print(title)
    print('%-42s' % '' + ''.join('%22s' % p for p in PREDICTORS))
    for name, errors in rows:
        print('%-42s' % name[:42] + ''.join('%21.1f%%' % (100 * errors[p]) for p in PREDICTORS))
    for label, f in (('moyenne |erreur|', lambda v: sum(map(abs, v)) / len(v)), ('pire', lambda v: max(map(abs, v)))):
        print('%-42s' % label + ''.join('%21.1f%%' % (100 * f([e[p] for _, e in rows])) for p in PREDICTORS))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--program', default=os.path.join(os.path.dirname(__file__), '..', 'build', 'src', 'ride',
                                                          'ride_estimate'))
    parser.add_argument('rides', nargs='*', help='recorded rides for the split-half table')
    parser.add_argument('--same-rider', nargs='*', default=[], help='rides of one rider, each predicting the others')
    args = parser.parse_args()
    program = Program(os.path.abspath(args.program))
    halves_dir = tempfile.mkdtemp(prefix='evaluate_halves_')
    try:
        if args.rides:
            rows = []
            for ride in args.rides:
                first, second = split_halves(ride, halves_dir)
                moving = program.moving_s(second)
                predicted = predictions(program, first, [second])[0]
                rows.append((os.path.basename(ride), {p: (predicted[p] - moving) / moving for p in PREDICTORS}))
            table('Moitie sur moitie: la seconde moitie predite par la premiere', rows)
        if len(args.same_rider) > 1:
            rows = []
            moving = {ride: program.moving_s(ride) for ride in args.same_rider}
            for ref in args.same_rider:
                targets = [t for t in args.same_rider if t != ref]
                for target, predicted in zip(targets, predictions(program, ref, targets)):
                    name = os.path.basename(ref)[:-4] + ' -> ' + os.path.basename(target)[:-4]
                    rows.append((name, {p: (predicted[p] - moving[target]) / moving[target] for p in PREDICTORS}))
            table('Meme cycliste: chaque sortie predite par chacune des autres', rows)
        print('(%d executions du programme)' % program.runs)
    finally:
        program.close()
        shutil.rmtree(halves_dir, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
