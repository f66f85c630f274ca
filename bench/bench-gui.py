#!/usr/bin/env python3
"""The windowed program under Xvfb: time from process start to the main window's first frame,
Get Structure on the 255-column sample, and resident memory with that report shown; then the
two speed ratios side by side: a 100,000-entry folder listed against reading it, and the first
frame against a bare Qt Widgets window's.

usage: bench-gui.py BUILD_DIR [--display :N] [--first-frame]

BUILD_DIR is a configured and built tree (targets bench_gui, bench_filelist and
tabulix_samples). Without --display an Xvfb of its own is started and stopped again.
--first-frame measures the first frames alone, against the bare window's."""
import os
import statistics
import subprocess
import sys
import time

STARTUP_RUNS = 25
STRUCTURE_RUNS = 50

GOAL_FIRST_FRAME_MS = 300
GOAL_STRUCTURE_MS = 50
GOAL_RSS_MIB = 80
GOAL_LISTING_RATIO = 2.0
GOAL_FIRST_FRAME_RATIO = 1.5


def start_xvfb():
    """-> (process, display) of an Xvfb on the first free display number."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24',
                             '-nolisten', 'tcp'], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit('Xvfb did not start')
    return xvfb, ':' + number


def figures(output):
    """'key value' lines -> dict of floats."""
    values = {}
    for line in output.splitlines():
        key, _, value = line.partition(' ')
        values[key] = float(value)
    return values


def run(argv, env, timeout=60):
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=timeout)
    if result.returncode != 0:
        sys.exit('%s failed:\n%s' % (' '.join(argv), result.stderr))
    return figures(result.stdout)


def first_frame(program, env, mode='first-frame'):
    # The spawn time on the clock the program reads (steady_clock is CLOCK_MONOTONIC).
    return run([program, mode, str(time.monotonic_ns())], env)


def verdict(value, goal, strict=False):
    return 'ok' if (value < goal if strict else value <= goal) else 'MISSED'


def print_first_frames(starts, bare):
    frame_ms = statistics.median(s['first-frame-ms'] for s in starts)
    bare_ms = statistics.median(s['first-frame-ms'] for s in bare)
    ratio = frame_ms / bare_ms
    print('%-46s %8.1f / %7.1f ms %6.2fx %5.1fx  %s' % (
        'first frame / bare Qt Widgets window, medians of %d' % len(starts), frame_ms, bare_ms,
        ratio, GOAL_FIRST_FRAME_RATIO, verdict(ratio, GOAL_FIRST_FRAME_RATIO)))


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith('-'):
        sys.exit(__doc__)
    build = args[0]
    program = os.path.join(build, 'bench', 'bench_gui')
    filelist = os.path.join(build, 'bench', 'bench_filelist')
    table = os.path.join(build, 'samples', 'wide255.dbf')
    for path in (program, filelist, table):
        if not os.path.exists(path):
            sys.exit('%s is missing: build the targets bench_gui and tabulix_samples' % path)

    xvfb = None
    if '--display' in args:
        display = args[args.index('--display') + 1]
    else:
        xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb')
    env.pop('WAYLAND_DISPLAY', None)
    try:
        cold = first_frame(program, env)  # fills the file system cache; kept apart
        # Taken in turns, so that a change in the machine's load touches both alike.
        starts, bare = [], []
        for _ in range(STARTUP_RUNS):
            starts.append(first_frame(program, env))
            bare.append(first_frame(program, env, 'bare-first-frame'))
        if '--first-frame' in args:
            print_first_frames(starts, bare)
            return
        structure = run([program, 'structure', table, str(STRUCTURE_RUNS)], env)
        # Making 100,000 files takes a while.
        listing = run([filelist, 'figures'], dict(env, QT_QPA_PLATFORM='offscreen'), 900)
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()

    frame = [s['first-frame-ms'] for s in starts]
    expose = [s['expose-ms'] for s in starts]
    frame_ms = statistics.median(frame)
    shown_ms = structure['structure-shown-ms']
    rss_mib = structure['rss-kib'] / 1024
    hwm_mib = structure['hwm-kib'] / 1024

    print('Tabulix windowed program under Xvfb (display %s), no window manager' % display)
    print('%-46s %10s %8s  %s' % ('measure', 'figure', 'goal', ''))
    print('%-46s %7.1f ms %5d ms  %s' % ('start to first frame of Form1, median of %d'
                                         % STARTUP_RUNS, frame_ms, GOAL_FIRST_FRAME_MS,
                                         verdict(frame_ms, GOAL_FIRST_FRAME_MS)))
    print('%-46s %7.1f ms' % ('  start to expose of Form1, median', statistics.median(expose)))
    print('%-46s %7.1f ms' % ('  first frame: min / max', min(frame)) + ' / %.1f ms' % max(frame))
    print('%-46s %7.1f ms' % ('  first frame: first (cold) run', cold['first-frame-ms']))
    print('%-46s %7.2f ms %5d ms  %s' % ('Get Structure, 255 columns, median of %d'
                                         % int(structure['runs']), shown_ms, GOAL_STRUCTURE_MS,
                                         verdict(shown_ms, GOAL_STRUCTURE_MS)))
    print('%-46s %7.2f ms' % ('  click to handler done, median', structure['structure-handler-ms']))
    print('%-46s %7.2f ms' % ('  first (cold) run', structure['structure-cold-ms']))
    print('%-46s %7.2f ms' % ('  min / max', structure['structure-shown-min-ms'])
          + ' / %.2f ms' % structure['structure-shown-max-ms'])
    print('%-46s %7.1f MiB %4d MiB  %s' % ('VmRSS with the report shown', rss_mib, GOAL_RSS_MIB,
                                           verdict(rss_mib, GOAL_RSS_MIB, strict=True)))
    print('%-46s %7.1f MiB %4d MiB  %s' % ('VmHWM (peak) with the report shown', hwm_mib,
                                           GOAL_RSS_MIB, verdict(hwm_mib, GOAL_RSS_MIB,
                                                                 strict=True)))
    print('%-46s %7.1f MiB' % ('  VmRSS at start, before the report',
                               structure['start-rss-kib'] / 1024))
    print('%-46s %7.1f MiB' % ('  VmRSS at first frame, median',
                               statistics.median(s['rss-kib'] for s in starts) / 1024))
    print('report: %d lines, %d characters' % (structure['report-lines'],
                                               structure['report-chars']))

    bare_ms = statistics.median(s['first-frame-ms'] for s in bare)
    listing_ratio = listing['listed-ms'] / listing['read-ms']
    frame_ratio = frame_ms / bare_ms
    print()
    print('%-46s %21s %7s %6s' % ('ratio', 'Tabulix / baseline', 'ratio', 'goal'))
    print('%-46s %8.1f / %7.1f ms %6.2fx %5.1fx  %s' % (
        '100,000-entry folder listed / read and masked', listing['listed-ms'],
        listing['read-ms'], listing_ratio, GOAL_LISTING_RATIO,
        verdict(listing_ratio, GOAL_LISTING_RATIO)))
    print('%-46s %8.1f / %7.1f ms %6.2fx %5.1fx  %s' % (
        'first frame / bare Qt Widgets window, medians', frame_ms, bare_ms, frame_ratio,
        GOAL_FIRST_FRAME_RATIO, verdict(frame_ratio, GOAL_FIRST_FRAME_RATIO)))


if __name__ == '__main__':
    main()
