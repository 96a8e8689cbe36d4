"""arviewer.batch run as a user runs it, on a local cluster of two worker processes, against
arscan over the same inputs; and arscan's --frames and --number-from that it is built on."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import arviewer

BIN = Path(os.environ.get("ARVIEWER_BIN_DIR", Path(arviewer.__file__).resolve().parents[2] / "bin"))
ARSCAN = str(BIN / "arscan")
# Every run ends well within this on a busy machine; one that does not has hung.
RUN_TIMEOUT = 240
CLIP_FRAMES = 60
# Ranges of a few frames, so that the clip spreads over several tasks and the workers.
FRAMES_PER_TASK = 16


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, timeout=RUN_TIMEOUT)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """Relative names in a folder: marker pictures, a demo clip (Motion JPEG) and the same
    clip in H.264, a missing file, a damaged picture, a cut-off video and a text file."""
    folder = tmp_path_factory.mktemp("inputs")
    for marker in (5, 433):
        subprocess.run([BIN / "armarker", "--side", "120", str(marker)], cwd=folder, check=True,
                       capture_output=True, timeout=RUN_TIMEOUT)
    subprocess.run([BIN / "make_demo_video", "--frames", str(CLIP_FRAMES), "--width", "640",
                    "--height", "360", "clip.avi", "truth.txt"], cwd=folder, check=True,
                   capture_output=True, timeout=RUN_TIMEOUT)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "clip.avi", "-c:v", "libx264",
                    "-preset", "veryfast", "-g", "12", "-pix_fmt", "yuv420p", "clip.mp4"],
                   cwd=folder, check=True, timeout=RUN_TIMEOUT)
    (folder / "cut.avi").write_bytes((folder / "clip.avi").read_bytes()[:4000])
    # A picture by its signature that does not decode: it takes no frame number.
    (folder / "damaged.png").write_bytes((folder / "marker-5.png").read_bytes()[:8] + b"x" * 64)
    return folder


GOOD = ["marker-5.png", "clip.avi", "marker-433.png", "clip.mp4"]
BAD = ["marker-5.png", "missing.png", "damaged.png", "clip.avi", "cut.avi", "truth.txt",
       "marker-433.png", "damaged.png", "clip.mp4"]


@pytest.mark.parametrize("options, names, status", [
    ([], GOOD, 0),
    (["--all"], BAD, 1),
    (["--robust", "--mirror"], BAD, 1),
    (["--pose"], GOOD, 0),
    (["--smooth", "--marker-side", "0.05"], BAD, 1),
])
def test_batch_prints_what_arscan_prints(inputs, options, names, status):
    # On one thread, so that the image library's own warnings about the damaged picture, which
    # it writes as it decodes it, come where they do in the batch's one-thread pieces.
    expected = run([ARSCAN, "--jobs", "1"] + options + names, inputs)
    batch = run([sys.executable, "-m", "arviewer.batch", "--workers", "2", "--frames-per-task",
                 str(FRAMES_PER_TASK), "--pictures-per-task", "2"] + options + names, inputs)
    assert expected.returncode == status
    assert batch.returncode == status, batch.stderr.decode()
    assert batch.stdout == expected.stdout
    assert batch.stderr.decode().splitlines() == expected.stderr.decode().splitlines()


@pytest.mark.parametrize("options, said", [
    (["--marker-side", "-1"], "arscan: --marker-side: needs a positive number, not -1"),
    (["--arscan", "/nonexistent/arscan"], "arviewer.batch: cannot run arscan:"),
])
def test_batch_refusals_are_said_once(inputs, options, said):
    batch = run([sys.executable, "-m", "arviewer.batch", "--workers", "2", "--frames-per-task",
                 str(FRAMES_PER_TASK)] + options + GOOD, inputs)
    assert batch.returncode == 2
    assert batch.stdout == b""
    lines = batch.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith(said), lines


def test_batch_says_its_version(inputs):
    said = run([sys.executable, "-m", "arviewer.batch", "--version"], inputs)
    assert said.returncode == 0
    assert said.stdout.decode() == f"arviewer.batch {arviewer.__version__}\n"


def scan_lines(options, cwd):
    done = run([ARSCAN] + options, cwd)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout.decode().splitlines()


@pytest.mark.parametrize("clip", ["clip.avi", "clip.mp4"])
@pytest.mark.parametrize("options", [[], ["--robust"]])
def test_ranges_of_a_video_are_its_scan(inputs, clip, options):
    # Cut inside and across the H.264 clip's groups of 12 frames, the last range past the end.
    cuts = [0, 7, 12, 13, 40, CLIP_FRAMES + 20]
    pieces = []
    for first, end in zip(cuts, cuts[1:]):
        pieces += scan_lines(options + ["--frames", f"{first}:{end - first}", "--number-from",
                                        str(first), clip], inputs)
    assert pieces == scan_lines(options + [clip], inputs)


def test_frames_apply_to_videos_only(inputs):
    whole = scan_lines(["marker-5.png", "clip.avi"], inputs)
    assert scan_lines(["--frames", "10:3", "--number-from", "100", "marker-5.png", "clip.avi"],
                      inputs) == [whole[0].replace('"frame":0,', '"frame":100,')] + [
        line.replace(f'"frame":{n},', f'"frame":{n + 90},') for n, line in
        enumerate(whole[11:14], 11)]


@pytest.mark.parametrize("arguments, status, said", [
    (["--frames", f"{CLIP_FRAMES}:1", "clip.avi"], 1, "arscan: cannot open clip.avi"),
    (["--frames", "3", "clip.avi"], 2, "arscan: --frames: not FIRST:COUNT"),
    (["--frames", "3:0", "clip.avi"], 2, "arscan: --frames: not FIRST:COUNT"),
    (["--frames", "-1:2", "clip.avi"], 2, "arscan: --frames: not FIRST:COUNT"),
    (["--number-from", "-1", "clip.avi"], 2, "arscan: --number-from:"),
])
def test_ranges_refused_or_empty(inputs, arguments, status, said):
    done = run([ARSCAN] + arguments, inputs)
    assert done.returncode == status
    assert done.stdout == b""
    assert done.stderr.decode().startswith(said)
