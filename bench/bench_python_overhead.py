#!/usr/bin/python3
"""What a detect() call from Python costs beyond the same call through the C++ API.

Usage: bench_python_overhead.py BUILD_DIR [--rounds N] [--smoke]

The demo clip's frames, scaled to 640x360 (BGR, as a camera gives them), go through one
detector per mode, on one thread, in rounds of one call a frame: through the module in the
build tree, and through detector_call_time (bench/) on the same pixels. The two alternate, a
batch of rounds each, so that both see the same load on the machine; each batch's figure is its
fastest round's mean call, the one least disturbed by other work. Prints each side's fastest,
the share of the call the module adds (the median over pairs of batches side by side), and
what a call on an empty image costs from Python, the binding alone. --smoke: a round or two, to keep the harness working.

glibc's malloc hands out large blocks (a frame's buffers) by mmap, each one page faults again,
until frees raise its threshold, which a fresh C++ process and a Python one that has imported
numpy reach differently (a quarter of the robust mode's time apart): the harness runs itself
and detector_call_time with the threshold fixed, so that only the APIs differ."""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

FRAME_SIZE = (640, 360)
# Batches a side: each side's rounds are spread over the run, and each batch of one side is
# set against the other's next to it in time, under the same load.
BATCHES = 10
# Beyond any block the detection of a 640x360 frame asks for (32 MiB, glibc's most), and
# freed memory kept rather than given back to the system.
MALLOC_SETTINGS = {"MALLOC_MMAP_THRESHOLD_": str(1 << 25), "MALLOC_TRIM_THRESHOLD_": str(1 << 30)}


def demo_frames(clip):
    video = cv2.VideoCapture(str(clip))
    frames = []
    while True:
        ok, frame = video.read()
        if not ok:
            break
        frames.append(cv2.resize(frame, FRAME_SIZE, interpolation=cv2.INTER_AREA))
    if not frames:
        sys.exit(f"bench_python_overhead: no frames in {clip}")
    return frames


def python_rounds(detector, frames, rounds):
    means = []
    for _ in range(rounds):
        start = time.perf_counter()
        for frame in frames:
            detector.detect(frame)
        means.append((time.perf_counter() - start) / len(frames))
    return means


def cpp_rounds(program, mode, paths, rounds):
    arguments = [str(program)] + (["--robust"] if mode == "robust" else []) + [str(rounds)]
    done = subprocess.run(arguments + [str(p) for p in paths], capture_output=True, text=True,
                          check=True)
    return [float(line) for line in done.stdout.split()]


def main():
    if any(os.environ.get(name) != value for name, value in MALLOC_SETTINGS.items()):
        os.execve(sys.executable, [sys.executable, *sys.argv], {**os.environ, **MALLOC_SETTINGS})
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--rounds", type=int, default=20, help="rounds a side (default 20)")
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    import arviewer

    cv2.setNumThreads(1)  # the same OpenCV library as the module's: both sides on one thread
    frames = demo_frames(args.build / "tests" / "demo_clip.avi")
    rounds, batches = (1, 1) if args.smoke else (max(1, args.rounds // BATCHES), BATCHES)
    if args.smoke:
        frames = frames[:2]
    program = args.build / "bin" / "detector_call_time"
    with tempfile.TemporaryDirectory() as scratch:
        paths = [pathlib.Path(scratch) / f"frame{i}.png" for i in range(len(frames))]
        for path, frame in zip(paths, frames):
            cv2.imwrite(str(path), frame)
        # Read back as detector_call_time reads them, into arrays of cv2's own.
        frames = [cv2.imread(str(path), cv2.IMREAD_UNCHANGED) for path in paths]
        print(f"{len(frames)} frames {FRAME_SIZE[0]}x{FRAME_SIZE[1]}, {rounds * batches} rounds "
              f"a side in {batches} batches; fastest round's mean call, and the module's share "
              f"(median over the batches of each one's fastest rounds):")
        for mode in ["contour", "robust"]:
            detector = arviewer.Detector(mode)
            cpp, python = [], []
            for _ in range(batches):
                cpp.append(min(cpp_rounds(program, mode, paths, rounds)))
                python.append(min(python_rounds(detector, frames, rounds)))
            share = statistics.median(p / c - 1 for p, c in zip(python, cpp))
            print(f"  {mode:8} C++ {min(cpp) * 1e3:7.3f} ms  Python {min(python) * 1e3:7.3f} ms"
                  f"  overhead {100 * share:+5.2f} %")
        # The call itself: an empty image has nothing to detect.
        empty = np.zeros((0, 0), np.uint8)
        calls = python_rounds(arviewer.Detector(), [empty] * 10000, 5 * rounds * batches)
        print(f"  a call on an empty image: {min(calls) * 1e6:.2f} us")


if __name__ == "__main__":
    main()
