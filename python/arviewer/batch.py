"""Batch scanning on Dask distributed: arscan's lines for many inputs, scanned by many workers.

    python3 -m arviewer.batch [--scheduler ADDR] [--workers N] [OPTIONS] FILES... > out.jsonl

The workers run the arscan program itself on pieces of the work, so that every line is one
arscan prints: a worker first counts each input's frames (a picture counts one), then videos
are cut into ranges of frames (arscan --frames FIRST:COUNT) and pictures gathered into groups,
each numbered where a single arscan over all the inputs would number it (--number-from). The
client writes each piece's lines once every piece before it is written, so standard output is
arscan's over the same inputs, in their order; a piece that could not read a picture has the
pieces after it numbered again and rerun. With --pose or
--smooth a video stays whole: a pose follows each marker from frame to frame, and a range
started mid-video would start its tracks afresh (the smoothed poses of such a range differ
from the whole scan's in the fifth decimal at first, less further on).
"""

import argparse
import logging
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import List, Optional

from ._arviewer import __version__

# Frames of a video in one task at most: arscan takes about 0.2 s to start and seek, a tenth
# of the scanning of 200 frames of 1080p.
DEFAULT_FRAMES_PER_TASK = 200
# Pictures in one task at most, for the same share of start-up at about 10 ms a picture.
DEFAULT_PICTURES_PER_TASK = 50
# Unless told the sizes, tasks are made smaller where that gives each worker this many, so
# that the last tasks of a scan do not leave most workers idle while a few finish; but no
# smaller than these, below which starting arscan would take a third of the time or more.
TASKS_PER_WORKER = 2
FEWEST_FRAMES_PER_TASK = 60
FEWEST_PICTURES_PER_TASK = 10
# Inputs counted in one task: a picture costs nothing to count, a video a seek.
INPUTS_PER_COUNT = 20

DETECTION_FLAGS = ["--robust", "--pose", "--smooth", "--mirror", "--all"]
DETECTION_VALUES = {"--camera-file": "FILE", "--marker-side": "LENGTH"}


def find_arscan(given: Optional[str] = None) -> str:
    """The arscan to run: the one given, else one in a bin/ beside an ancestor of this module
    (build/bin from build/python/arviewer, PREFIX/bin when installed under PREFIX), else the
    one on PATH."""
    if given:
        return given
    for folder in Path(__file__).resolve().parents:
        candidate = folder / "bin" / "arscan"
        if os.access(candidate, os.X_OK):
            return str(candidate)
    found = shutil.which("arscan")
    if not found:
        raise FileNotFoundError("arscan is neither beside the arviewer package nor on PATH")
    return found


def count_frames(path: str) -> int:
    """The frames arscan reads from one input: as it does, a file with an image reader is a
    picture, any other a video through FFmpeg. A picture counts one unread, as decoding it
    would cost about what scanning it does (the run that finds it unreadable corrects the
    numbers after it, see Scan.renumber). A video's own frame count is taken when seeking to its
    last frame finds it the last; else the frames are counted by reading them."""
    os.environ.setdefault("OPENCV_FFMPEG_LOGLEVEL", "-8")  # arscan's says nothing either
    import cv2

    cv2.setLogLevel(0)  # silent, as arscan is
    if cv2.haveImageReader(path):
        return 1
    video = cv2.VideoCapture(path, cv2.CAP_FFMPEG)
    if not video.isOpened():
        return 0
    claimed = int(video.get(cv2.CAP_PROP_FRAME_COUNT))
    if claimed > 0 and video.set(cv2.CAP_PROP_POS_FRAMES, claimed - 1):
        if video.grab() and not video.grab():
            return claimed
    video = cv2.VideoCapture(path, cv2.CAP_FFMPEG)
    counted = 0
    while video.grab():
        counted += 1
    return counted


def count_inputs(paths: List[str], cwd: str) -> List[int]:
    """count_frames of each path, relative ones from the client's directory where the worker
    has it."""
    if os.path.isdir(cwd):
        os.chdir(cwd)
    return [count_frames(path) for path in paths]


@dataclass
class Task:
    """One arscan run: its inputs, the number of its first frame, its range of each video."""

    inputs: List[str]
    counts: List[int]  # each input's frames in it, as counted
    number_from: int
    first: Optional[int] = None  # with a range, the video's frame it starts at
    video: Optional[str] = None  # the video it is a range of, when there are several

    @property
    def frames(self) -> int:
        return sum(self.counts)

    def numbered(self, result: "Result") -> int:
        """The frame numbers the run took: none for an input it could not read."""
        said = set(result.err.decode(errors="replace").splitlines())
        return sum(
            count
            for path, count in zip(self.inputs, self.counts)
            if f"arscan: cannot open {path}" not in said
        )

    def arguments(self, options: List[str]) -> List[str]:
        # One thread each: the workers spread the work, each arscan on a processor of its own.
        arguments = options + ["--jobs", "1", "--number-from", str(self.number_from)]
        if self.first is not None:
            arguments += ["--frames", f"{self.first}:{self.frames}"]
        return arguments + ["--"] + self.inputs


@dataclass
class Result:
    status: int
    out: bytes
    err: bytes


def own_processor() -> Optional[int]:
    """The processor for this worker's arscan, where the worker is numbered among those of its
    machine (a local cluster's are 0, 1, ...) and there are processors enough for each its
    own. The video decoder starts a thread for every processor it may run on, in every arscan:
    on one processor it decodes as fast, without the threads of several arscans crowding each
    other (at 1080p, 1.7 s of processor time for 200 frames rather than 3.9)."""
    from distributed import get_worker

    try:
        number = get_worker().name
    except ValueError:  # not on a worker
        return None
    allowed = sorted(os.sched_getaffinity(0))
    if not isinstance(number, int) or not 0 <= number < len(allowed):
        return None
    return allowed[number]


def run_task(arscan: Optional[str], arguments: List[str], cwd: str) -> Result:
    """arscan run on the worker, from the client's directory where the worker has it, so
    that relative paths name the same files and print as given."""
    processor = own_processor()
    if processor is not None:
        # This thread's processor, which arscan, started from it, keeps.
        os.sched_setaffinity(0, {processor})
    # Dask's nanny sets this for its worker's own memory; in arscan it makes every frame's
    # buffers go back to the system and come again, a tenth slower at 1080p.
    environment = {k: v for k, v in os.environ.items() if k != "MALLOC_TRIM_THRESHOLD_"}
    try:
        done = subprocess.run(
            [find_arscan(arscan)] + arguments,
            cwd=cwd if os.path.isdir(cwd) else None,
            env=environment,
            stdin=subprocess.DEVNULL,
            capture_output=True,
        )
    except OSError as error:  # told as arscan tells a refusal: once, and the scan ends
        return Result(2, b"", f"arviewer.batch: cannot run arscan: {error}\n".encode())
    return Result(done.returncode, done.stdout, done.stderr)


def task_size(given: Optional[int], largest: int, fewest: int, work: int, workers: int) -> int:
    """The size of a task: as given, else the largest that still gives every worker
    TASKS_PER_WORKER tasks of the work, within fewest and largest."""
    if given is not None:
        return given
    shared = -(-work // (TASKS_PER_WORKER * max(workers, 1)))
    return max(fewest, min(largest, shared))


def plan_tasks(inputs, counts, number_from, whole_videos, frames_per_task, pictures_per_task):
    """The tasks for consecutive inputs with their frame counts, numbered from number_from:
    videos (inputs of more than one frame) in ranges unless whole_videos, the others in
    groups of pictures_per_task; frames_per_task gives the range for a video of a count.
    Returns the tasks and the number after their last frame."""
    tasks: List[Task] = []
    group: List[str] = []
    group_counts: List[int] = []
    group_from = 0

    def close_group():
        nonlocal group, group_counts
        if group:
            tasks.append(Task(group, group_counts, group_from))
        group, group_counts = [], []

    for path, count in zip(inputs, counts):
        if count > 1:
            close_group()
            step = count if whole_videos else frames_per_task(count)
            if count <= step:
                tasks.append(Task([path], [count], number_from))
            else:
                for first in range(0, count, step):
                    frames = min(step, count - first)
                    tasks.append(Task([path], [frames], number_from + first, first, path))
        else:
            if not group:
                group_from = number_from
            group.append(path)
            group_counts.append(count)
            if len(group) >= pictures_per_task:
                close_group()
        number_from += count
    close_group()
    return tasks, number_from


@dataclass
class Progress:
    """A bar of frames done on a terminal's standard error; nothing elsewhere."""

    shown: bool
    done: int = 0
    total: int = 0
    width: int = 40

    def draw(self):
        if not self.shown or self.total == 0:
            return
        filled = self.width * self.done // self.total
        bar = "#" * filled + "-" * (self.width - filled)
        sys.stderr.write(f"\r[{bar}] {self.done} of {self.total} frames")
        sys.stderr.flush()

    def clear(self):
        if self.shown and self.total:
            sys.stderr.write("\r" + " " * (self.width + 40) + "\r")


class Scan:
    """The tasks on the client's cluster, planned as the inputs' counts come in and written in
    their order, each once all before it are."""

    def __init__(self, client, options, arscan, progress):
        from distributed import as_completed

        self.client, self.options, self.arscan, self.progress = client, options, arscan, progress
        self.cwd = os.getcwd()
        self.whole_videos = "--pose" in options or "--smooth" in options
        self.running = as_completed()
        self.tasks: List[Task] = []
        self.running_task = {}  # each scanning future's task, by the future's key
        self.futures = {}  # each task's future, by the task's index
        self.results = {}  # finished tasks not yet written, by index
        self.written = 0  # tasks written
        self.number_from = 0  # the number of the next input's first frame
        self.status = 0
        self.said = {}  # per video split in ranges, its lines on standard error

    def submit(self, index: int):
        task = self.tasks[index]
        future = self.client.submit(
            run_task, self.arscan, task.arguments(self.options), self.cwd, pure=False
        )
        self.running_task[future.key] = index
        self.futures[index] = future
        self.running.add(future)

    def plan(self, inputs, counts, frames_per_task, pictures_per_task):
        self.progress.total += sum(counts)
        tasks, self.number_from = plan_tasks(
            inputs,
            counts,
            self.number_from,
            self.whole_videos,
            frames_per_task,
            pictures_per_task,
        )
        for task in tasks:
            self.tasks.append(task)
            self.submit(len(self.tasks) - 1)

    def renumber(self, after: int, shift: int):
        """Every task after the given one numbered shift further on, run again where it was
        run: a picture counted one turned out unreadable, as a single arscan would have
        found."""
        for index in range(after + 1, len(self.tasks)):
            self.running_task.pop(self.futures[index].key, None)
            self.futures[index].cancel()
            self.results.pop(index, None)
            self.tasks[index].number_from += shift
            self.submit(index)
        self.number_from += shift
        self.progress.total += shift

    def finish(self, future):
        """A scanning future's result taken, and what can be written written. False when arscan
        refused the options: each task would say so."""
        index = self.running_task.pop(future.key, None)
        if index is None:  # cancelled, run again renumbered
            return True
        result = future.result()
        if result.status == 2:
            sys.stderr.write(result.err.decode(errors="replace"))
            return False
        self.results[index] = result
        while self.written in self.results:
            task, result = self.tasks[self.written], self.results.pop(self.written)
            self.write(task, result)
            self.progress.done += task.frames
            shift = task.numbered(result) - task.frames
            if shift:
                self.progress.done += shift
                self.renumber(self.written, shift)
            self.written += 1
        self.progress.draw()
        return True

    def write(self, task: Task, result: Result):
        sys.stdout.buffer.write(result.out)
        sys.stdout.flush()
        lines = result.err.decode(errors="replace").splitlines(keepends=True)
        if task.video is not None:  # a warning once for the video, as one arscan gives it
            said = self.said.setdefault(task.video, set())
            lines, fresh = [line for line in lines if line not in said], lines
            said.update(fresh)
        if lines:
            self.progress.clear()
            sys.stderr.write("".join(lines))
            sys.stderr.flush()
        self.status = max(self.status, result.status)


def scan(client, inputs, options, arscan, frames_per_task, pictures_per_task, progress):
    """Counts, plans and runs the tasks on the client's cluster, writing as it goes; the exit
    status is arscan's worst."""
    work = Scan(client, options, arscan, progress)
    workers = sum(client.nthreads().values())
    pictures_per_task = task_size(pictures_per_task, DEFAULT_PICTURES_PER_TASK,
                                  FEWEST_PICTURES_PER_TASK, len(inputs), workers)
    given_frames = frames_per_task

    def frames_per_task(count):
        return task_size(given_frames, DEFAULT_FRAMES_PER_TASK, FEWEST_FRAMES_PER_TASK, count,
                         workers)

    batches = [inputs[i : i + INPUTS_PER_COUNT] for i in range(0, len(inputs), INPUTS_PER_COUNT)]
    counting = {}
    for index, names in enumerate(batches):
        future = client.submit(count_inputs, names, work.cwd, pure=False)
        counting[future.key] = index
        work.running.add(future)
    counted = {}
    next_batch = 0
    for future in work.running:
        if future.key not in counting:
            if not work.finish(future):
                return 2
            continue
        counted[counting.pop(future.key)] = future.result()
        while next_batch in counted:
            work.plan(batches[next_batch], counted.pop(next_batch), frames_per_task,
                      pictures_per_task)
            next_batch += 1
    progress.clear()
    return work.status


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m arviewer.batch",
        description="Prints arscan's lines for FILES (videos and images), scanned on a Dask "
        "cluster: a local one of worker processes, or the scheduler at ADDR. Videos are "
        "split into ranges of frames over the workers (kept whole with --pose or --smooth, "
        "whose poses follow markers from frame to frame), pictures gathered in groups; the "
        "lines come in input order, numbered as one arscan numbers them. An input that cannot "
        "be read is one line on standard error, the rest is scanned, and the status is 1. "
        "A progress bar goes to standard error when it is a terminal.",
        epilog="Over several machines: 'dask scheduler' on one (it prints its ADDR), "
        "'dask worker ADDR --nthreads 1 --nworkers N' on each, the inputs (and the camera "
        "file) on storage every machine mounts at the same path, the arviewer package and "
        "arscan installed on each; then --scheduler ADDR.",
    )
    parser.add_argument("--version", action="version", version=f"arviewer.batch {__version__}")
    parser.add_argument("--scheduler", metavar="ADDR", help="the Dask scheduler to use")
    parser.add_argument(
        "--workers",
        type=int,
        default=os.cpu_count(),
        metavar="N",
        help="worker processes of the local cluster (default: one per processor)",
    )
    parser.add_argument(
        "--arscan",
        metavar="PATH",
        help="the arscan every worker runs (default: the one beside the arviewer package, "
        "PREFIX/bin/arscan installed or build/bin/arscan in the build tree, else arscan on PATH)",
    )
    parser.add_argument(
        "--frames-per-task",
        type=int,
        metavar="N",
        help=f"frames of a video in one task (default: up to {DEFAULT_FRAMES_PER_TASK}, fewer "
        f"where that gives each worker {TASKS_PER_WORKER} tasks, {FEWEST_FRAMES_PER_TASK} at least)",
    )
    parser.add_argument(
        "--pictures-per-task",
        type=int,
        metavar="N",
        help=f"pictures in one task (default: up to {DEFAULT_PICTURES_PER_TASK}, fewer where "
        f"that gives each worker {TASKS_PER_WORKER} tasks, {FEWEST_PICTURES_PER_TASK} at least)",
    )
    for flag in DETECTION_FLAGS:
        parser.add_argument(flag, action="store_true", help=f"arscan's {flag}")
    for option, metavar in DETECTION_VALUES.items():
        parser.add_argument(option, metavar=metavar, help=f"arscan's {option}")
    parser.add_argument("files", nargs="+", metavar="FILES", help="videos and images")
    arguments = parser.parse_args(argv)
    for name in ("workers", "frames_per_task", "pictures_per_task"):
        if getattr(arguments, name) is not None and getattr(arguments, name) < 1:
            parser.error(f"--{name.replace('_', '-')} must be at least 1")
    return arguments


def arscan_options(arguments) -> List[str]:
    """The detection options for arscan, as given."""
    options = [flag for flag in DETECTION_FLAGS if getattr(arguments, flag[2:])]
    for option in DETECTION_VALUES:
        value = getattr(arguments, option[2:].replace("-", "_"))
        if value is not None:
            options += [option, value]
    return options


def start_client(arguments):
    """A client of the scheduler named, or of a local cluster, and the cluster to close."""
    from distributed import Client, LocalCluster

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    # Each worker one thread: the scanning runs in arscan's processes, one per task. The
    # scheduler's web server, which it starts whatever the dashboard, on a free port, so that
    # scans run at once do not compete for one (and warn); no dashboard. The cluster is the
    # batch's own: its warnings (a worker's last heartbeat reaching the scheduler after the
    # worker has left, on a busy machine) are none of the user's, and would mix with arscan's
    # messages; its errors still show.
    cluster = LocalCluster(
        n_workers=arguments.workers,
        threads_per_worker=1,
        processes=True,
        dashboard_address=":0",
        scheduler_kwargs={"dashboard": False},
        silence_logs=logging.ERROR,
    )
    return Client(cluster), cluster


def main(argv=None) -> int:
    arguments = parse_arguments(argv)
    try:
        client, cluster = start_client(arguments)
    except OSError as error:  # the scheduler cannot be reached
        print(f"arviewer.batch: {error}", file=sys.stderr)
        return 2
    try:
        return scan(
            client,
            arguments.files,
            arscan_options(arguments),
            arguments.arscan,
            arguments.frames_per_task,
            arguments.pictures_per_task,
            Progress(sys.stderr.isatty()),
        )
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    # Run through the package's module, so that the workers find the task functions by name.
    from arviewer import batch

    sys.exit(batch.main())
