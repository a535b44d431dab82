#!/usr/bin/env python3
"""The moving time and learnt power of every ride given as a reference.

Usage: bench/reference_moving_times.py [--program PATH] [--before PATH] FILE ...

Each file is given to the program as its own reference and route
(--json --reference FILE FILE); the table gives its moving time (h:mm and
seconds) and the power learnt, or the program's refusal. With --before,
another build's figures stand beside them, with the change of moving time.
"""
import argparse
import json
import os
import subprocess
import tempfile


def figures(program, path, folder):
    done = subprocess.run([program, '--json', '--reference', path, path], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    line = json.loads(done.stdout.splitlines()[0]) if done.stdout.strip() else {'error': done.stderr.strip()}
    if 'error' in line:
        return None, None, line['error']
    return line['references'][0]['moving_time_s'], line['power_w'], ''


def hours(seconds):
    return '%d:%02d' % (seconds // 3600, seconds // 60 % 60) if seconds is not None else '-'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--program', default=os.path.join(os.path.dirname(__file__), '..', 'build', 'src', 'ride',
                                                          'ride_estimate'))
    parser.add_argument('--before', help='another build of the program')
    parser.add_argument('files', nargs='+')
    args = parser.parse_args()
    programs = ([os.path.abspath(args.before)] if args.before else []) + [os.path.abspath(args.program)]
    with tempfile.TemporaryDirectory(prefix='moving_times_') as folder:
        for path in args.files:
            rows = [figures(p, os.path.abspath(path), folder) for p in programs]
            cells = []
            for moving, power, _ in rows:
                cells.append('%6s %6s s %7s W' % (hours(moving), '%.0f' % moving if moving else '-',
                                                  '%.1f' % power if power else '-'))
            change = ''
            if len(rows) == 2 and rows[0][0] and rows[1][0]:
                change = '%+6.1f %%' % (100.0 * (rows[1][0] - rows[0][0]) / rows[0][0])
            refusal = next((why for _, _, why in reversed(rows) if why), '')
            print('%-52s %s %8s  %s' % (path[-52:], ' | '.join(cells), change, refusal[:100]))


if __name__ == '__main__':
    main()
