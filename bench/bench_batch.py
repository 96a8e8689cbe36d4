#!/usr/bin/python3
"""Throughput of arviewer.batch on local clusters of 1, 2, 4 and 8 worker processes, against
linear scaling from one, with a check that each run prints what one arscan prints.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_batch.py [--work DIR] [--smoke]

Inputs, made into DIR (default /tmp/arviewer-bench-batch) once and kept: 400 pictures of the
quality harness's scenes on wallpaper photographs (build/bin/write_bench_scenes) and a
2000-frame 1920x1080 demo clip (build/bin/make_demo_video). Each cluster is started first, as
on machines whose workers are up ("cluster s", the time that takes), and the batch given its
address: "scan s" is the batch's whole run, "vs linear" its throughput against the one-worker
run's times the number of workers, "vs arscan" against one arscan process over the same inputs
(which uses more than one processor for decoding and scaling).
--smoke: 4 pictures, a 60-frame clip, 1 and 2 workers (the harness kept working; figures
meaningless).
"""

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

from distributed import LocalCluster

import arviewer

BIN = Path(os.environ.get("ARVIEWER_BIN_DIR", Path(arviewer.__file__).resolve().parents[2] / "bin"))


def make_inputs(work: Path, pictures: int, frames: int):
    """The pictures and the clip, made where missing; returns their paths in scan order."""
    scenes = work / f"scenes-{pictures}"
    if not (scenes / "truth.txt").exists():
        scenes.mkdir(parents=True, exist_ok=True)
        subprocess.run([BIN / "write_bench_scenes", scenes, str(pictures)], check=True)
    clip = work / f"clip-{frames}.avi"
    if not clip.exists():
        partial = work / f"clip-{frames}.partial.avi"
        subprocess.run([BIN / "make_demo_video", "--frames", str(frames), "--width", "1920",
                        "--height", "1080", partial, work / f"clip-{frames}.txt"], check=True,
                       stdout=subprocess.DEVNULL)
        partial.rename(clip)
    pictures = sorted(str(path) for path in scenes.glob("scene_*.png"))
    # The clip in the middle, so that pictures come before and after its ranges.
    half = len(pictures) // 2
    return pictures[:half] + [str(clip)] + pictures[half:]


def timed(command):
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit(f"{command[:4]}... failed ({done.returncode}): {done.stderr.decode()}")
    return time.monotonic() - start, done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", type=Path, default=Path("/tmp/arviewer-bench-batch"))
    parser.add_argument("--smoke", action="store_true")
    arguments = parser.parse_args()
    pictures, frames, workers = (4, 60, [1, 2]) if arguments.smoke else (400, 2000, [1, 2, 4, 8])
    arguments.work.mkdir(parents=True, exist_ok=True)
    inputs = make_inputs(arguments.work, pictures, frames)

    seconds, expected = timed([BIN / "arscan"] + inputs)
    lines = expected.count(b"\n")
    alone = lines / seconds
    print(f"{lines} frames ({pictures} pictures 640x360, {frames} frames 1920x1080 MJPG); "
          f"nproc {os.cpu_count()}, load {os.getloadavg()[0]:.1f}")
    print(f"arscan alone: {seconds:.1f} s, {alone:.1f} frames/s")
    print("workers  cluster s  scan s  frames/s  vs linear  vs arscan  same as arscan")
    one = None
    for count in workers:
        start = time.monotonic()
        with LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                          dashboard_address=":0", scheduler_kwargs={"dashboard": False}) as cluster:
            started = time.monotonic() - start
            seconds, output = timed([sys.executable, "-m", "arviewer.batch", "--scheduler",
                                     cluster.scheduler_address] + inputs)
        rate = lines / seconds
        one = one or rate
        print(f"{count:7d}  {started:9.1f}  {seconds:6.1f}  {rate:8.1f}  {rate / (one * count):9.2f}"
              f"  {rate / alone:9.2f}  {'yes' if output == expected else 'NO'}", flush=True)
        if output != expected:
            sys.exit("the batch's lines differ from arscan's")


if __name__ == "__main__":
    main()
