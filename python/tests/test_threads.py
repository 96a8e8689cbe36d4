"""arviewer.Detector from several Python threads: detection lets go of the GIL, and calls on
one detector wait for each other."""

import sys
import threading
import time

import pytest

import arviewer
from marker_scenes import SCENE_MARKERS, in_layout, marker_scene

# Far longer than any of these waits takes on a busy machine; only a hang comes near it.
WAIT_SECONDS = 120


def summary(detections):
    return sorted((d.id, d.corners.tolist()) for d in detections)


@pytest.fixture(scope="module")
def scene():
    return in_layout(marker_scene(SCENE_MARKERS), "bgr")


def run_threads(count, work):
    """Runs work(index) on count threads at once; their results, once all have finished."""
    results = [None] * count
    start = threading.Barrier(count)

    def run(index):
        start.wait(WAIT_SECONDS)
        results[index] = work(index)

    threads = [threading.Thread(target=run, args=(i,), daemon=True) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(WAIT_SECONDS)
        assert not thread.is_alive(), "a detecting thread did not finish"
    return results


@pytest.mark.parametrize("shared", [False, True], ids=["own detectors", "one detector"])
def test_threads_detect_at_once_as_one_would_alone(scene, shared):
    expected = summary(arviewer.Detector("robust").detect(scene))
    detectors = [arviewer.Detector("robust")] * 2 if shared else \
        [arviewer.Detector("robust") for _ in range(2)]
    results = run_threads(2, lambda i: [summary(detectors[i].detect(scene)) for _ in range(20)])
    assert all(found == expected for thread in results for found in thread)


def test_other_threads_run_python_while_one_detects(scene):
    """With the interpreter switching threads only when one lets go of the GIL, a counting
    thread moves on during a detection only if detection lets go of it."""
    count = 0
    stop = False

    def counting():
        nonlocal count
        while not stop:
            count += 1
            time.sleep(0)  # lets go of the GIL, so that the main thread can take it back

    interval = sys.getswitchinterval()
    counter = threading.Thread(target=counting, daemon=True)
    detector = arviewer.Detector("robust")
    try:
        sys.setswitchinterval(WAIT_SECONDS)
        counter.start()
        deadline = time.monotonic() + WAIT_SECONDS
        while count == 0 and time.monotonic() < deadline:
            time.sleep(0.001)
        assert count > 0, "the counting thread did not start"
        # The counting thread may wake too late for one detection, on a busy machine, but
        # not for every one of many.
        for _ in range(500):
            before = count
            detector.detect(scene)
            if count != before:
                break
        assert count != before, "no other thread ran during any detection"
    finally:
        stop = True
        counter.join(WAIT_SECONDS)
        sys.setswitchinterval(interval)
