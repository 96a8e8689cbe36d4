"""arviewer.Detector on rendered markers: what it finds, its options, the arrays it takes, and
its results against the C++ API's for the same pixels."""

import pickle
import subprocess

import cv2
import numpy as np
import pytest

import arviewer
from marker_scenes import (SCENE_MARKERS, detector_results, in_layout, marker_scene, program,
                           square)


@pytest.fixture(scope="module")
def scene():
    return marker_scene(SCENE_MARKERS)


def by_id(detections):
    return {d.id: d for d in detections}


@pytest.mark.parametrize("layout", ["grey", "bgr", "bgra"])
@pytest.mark.parametrize("mode, tolerance", [("contour", 2.0), ("robust", 0.5)])
def test_finds_the_markers_of_a_scene_at_their_corners(scene, layout, mode, tolerance):
    found = by_id(arviewer.Detector(mode).detect(in_layout(scene, layout)))
    assert sorted(found) == sorted(marker_id for marker_id, _ in SCENE_MARKERS)
    for marker_id, border in SCENE_MARKERS:
        corners = found[marker_id].corners
        assert corners.dtype == np.float64 and corners.shape == (4, 2)
        # The contour mode starts at any corner; the robust one at the printed top-left.
        if mode == "contour":
            start = int(np.argmin(np.linalg.norm(corners - border[0], axis=1)))
            corners = np.roll(corners, -start, axis=0)
        assert np.abs(corners - border).max() < tolerance, (marker_id, corners, border)
        assert found[marker_id].center.shape == (2,)
    if mode == "robust":
        assert found[77].rotation == 1
        assert all(not d.symmetric and d.erased == 0 and 0 < d.confidence <= 1
                   for d in found.values())


# Each set of options through both APIs: single images, and a sequence through one detector
# (poses followed and smoothed over it), in each of the pixel layouts.
CPP_CASES = [
    ("contour", {}, [], "grey"),
    ("robust", {"mode": "robust"}, ["--robust"], "bgr"),
    ("pose", {"pose": True, "marker_side": 0.05}, ["--pose", "--marker-side", "0.05"], "bgra"),
    ("mirror", {"mode": "robust", "mirror": True}, ["--robust", "--mirror"], "grey"),
    ("smoothed", {"pose": True, "smooth": True}, ["--pose", "--smooth"], "bgr"),
]


def moving_scene(step):
    return marker_scene([(marker_id, border + [3.3 * step, 1.7 * step])
                         for marker_id, border in SCENE_MARKERS], seed=step)


@pytest.mark.parametrize("name, options, arguments, layout", CPP_CASES,
                         ids=[case[0] for case in CPP_CASES])
def test_gives_what_the_cpp_api_gives(tmp_path, name, options, arguments, layout):
    images = [in_layout(moving_scene(step), layout) for step in range(4)]
    expected = detector_results(images, arguments, tmp_path)
    detector = arviewer.Detector(**options)
    found = [[index, d] for index, image in enumerate(images) for d in detector.detect(image)]
    assert len(found) == len(expected) > 0
    for (index, d), fields in zip(found, expected):
        assert [index, d.id, d.rotation, d.symmetric, d.erased] == fields[:5]
        assert d.confidence == pytest.approx(fields[5], abs=1e-12)
        assert np.abs(d.corners.ravel() - fields[6:14]).max() <= 1e-4
        assert np.abs(d.center - fields[14:16]).max() <= 1e-4
        assert (d.pose is not None) == (len(fields) > 16)
        if d.pose is not None:
            assert np.allclose(np.r_[d.pose.rvec, d.pose.tvec, d.pose.error], fields[16:],
                               rtol=1e-9, atol=1e-12)


def test_reads_a_mirrored_source_with_mirror(scene):
    mirrored = np.ascontiguousarray(scene[:, ::-1])
    ids = {marker_id for marker_id, _ in SCENE_MARKERS}
    assert {d.id for d in arviewer.Detector(mirror=True).detect(mirrored)} == ids
    assert not ids & {d.id for d in arviewer.Detector().detect(mirrored)}


def test_measures_poses_in_marker_sides_through_the_camera(scene):
    def translations(**options):
        found = by_id(arviewer.Detector(pose=True, **options).detect(scene))
        return np.array([found[marker_id].pose.tvec for marker_id, _ in SCENE_MARKERS])

    camera = arviewer.Camera([[640, 0, 319.5], [0, 640, 179.5], [0, 0, 1]], [0] * 5, (640, 360))
    longer = arviewer.Camera([[1280, 0, 639.5], [0, 1280, 359.5], [0, 0, 1]], [0] * 5,
                             (1280, 720))
    guessed = translations()
    assert np.allclose(translations(camera=camera), guessed)  # the guess is this camera
    assert np.allclose(translations(camera=longer), guessed)  # scaled to the image
    assert np.allclose(translations(marker_side=0.05), 0.05 * guessed)
    assert all(d.pose is None for d in arviewer.Detector("robust").detect(scene))


def test_start_input_forgets_the_markers_followed(scene):
    detector = arviewer.Detector(pose=True, smooth=True)
    # Still but for a third of a pixel: the smoothed pose averages these frames in.
    for _ in range(3):
        detector.detect(marker_scene([(i, border + [0.3, 0]) for i, border in SCENE_MARKERS]))
    followed = by_id(detector.detect(scene))[433].pose.tvec
    detector.start_input()
    fresh = by_id(detector.detect(scene))[433].pose.tvec
    assert np.array_equal(fresh, by_id(arviewer.Detector(pose=True).detect(scene))[433].pose.tvec)
    assert not np.allclose(followed, fresh)


def test_reads_any_view_of_an_array_as_its_copy(scene):
    bgr = in_layout(scene, "bgr")
    read_only = bgr.copy()
    read_only.setflags(write=False)
    views = [
        (bgr[20:340, 10:630], "a crop"),
        (bgr[:, :, ::-1][:, :, ::-1], "reversed twice"),
        (np.asfortranarray(bgr), "column-major"),
        (read_only, "read-only"),
        (np.repeat(scene, 2, axis=1)[:, ::2], "every other column"),
        (scene[:, :, None], "HxWx1"),
    ]
    for view, what in views:
        as_copy = arviewer.Detector("robust").detect(np.ascontiguousarray(view))
        found = arviewer.Detector("robust").detect(view)
        assert [(d.id, d.corners.tolist()) for d in found] == \
            [(d.id, d.corners.tolist()) for d in as_copy], what
        assert len(found) == 3, what


@pytest.mark.parametrize("image, error, words", [
    (np.zeros((360, 640), np.float32), TypeError, "must be uint8, not float32"),
    (np.zeros((360, 640), bool), TypeError, "must be uint8, not bool"),
    ([[0, 255], [255, 0]], TypeError, "must be a numpy array, not list"),
    (np.zeros((360, 640, 2), np.uint8), ValueError, "not (360, 640, 2)"),
    (np.zeros(640, np.uint8), ValueError, "not (640,)"),
    (np.zeros((2, 360, 640, 3), np.uint8), ValueError, "not (2, 360, 640, 3)"),
])
def test_refuses_what_is_no_image(image, error, words):
    with pytest.raises(error, match="^image ") as refusal:
        arviewer.Detector().detect(image)
    assert words in str(refusal.value)


def test_finds_nothing_in_empty_and_markerless_images():
    for image in [np.zeros((0, 0), np.uint8), np.full((360, 640, 3), 200, np.uint8)]:
        assert arviewer.Detector("robust").detect(image) == []


@pytest.mark.parametrize("options, words", [
    ({"mode": "fast"}, 'mode must be "contour" or "robust", not "fast"'),
    ({"marker_side": 0.0}, "marker_side must be a positive length"),
    ({"marker_side": float("nan")}, "marker_side must be a positive length"),
])
def test_refuses_bad_options(options, words):
    with pytest.raises(ValueError) as refusal:
        arviewer.Detector(**options)
    assert words in str(refusal.value)


def test_lists_unread_squares_and_leaves_out_unsure_markers_on_request(scene):
    # A plain black square beside the markers: a square whose code reads as no marker.
    with_square = scene.copy()
    cv2.rectangle(with_square, (560, 280), (620, 340), 0, cv2.FILLED)
    read = arviewer.Detector().detect(with_square)
    listed = arviewer.Detector(include_unread=True).detect(with_square)
    unread = [d for d in listed if d.id == -1]
    assert unread and all(d.confidence == 0.0 for d in unread)
    assert sorted(d.id for d in listed if d.id >= 0) == sorted(d.id for d in read)
    assert all(0.0 < d.confidence <= 1.0 for d in read)
    surest = max(d.confidence for d in read)
    assert arviewer.Detector(min_confidence=surest + 1e-9).detect(with_square) == []


def test_detections_describe_and_pickle_themselves(scene):
    detector = arviewer.Detector(pose=True, marker_side=0.05)
    assert repr(detector) == ('Detector(mode="contour", pose=True, camera=None, '
                              'marker_side=0.05, mirror=False, smooth=False, '
                              'include_unread=False, min_confidence=0.0)')
    detection = by_id(detector.detect(scene))[77]
    assert repr(detection).startswith("Detection(id=77, center=(")
    assert "rotation=1" in repr(detection) and ", pose=Pose(rvec=(" in repr(detection)
    copy = pickle.loads(pickle.dumps(detection))
    for field in ["id", "rotation", "symmetric", "erased", "confidence"]:
        assert getattr(copy, field) == getattr(detection, field)
    for field in ["corners", "center"]:
        assert np.array_equal(getattr(copy, field), getattr(detection, field))
    assert np.array_equal(copy.pose.tvec, detection.pose.tvec)
    assert copy.pose.error == detection.pose.error


@pytest.mark.parametrize("side", [9, 300, 451])
def test_marker_image_is_the_printers_marker(tmp_path, side):
    path = tmp_path / "marker.png"
    subprocess.run([program("ARMARKER"), "--side", str(side), "--out", str(path), "433"],
                   check=True, capture_output=True, timeout=60)
    image = arviewer.marker_image(433, side)
    assert image.dtype == np.uint8 and image.shape == (side, side)
    assert np.array_equal(image, cv2.imread(str(path), cv2.IMREAD_GRAYSCALE))


def test_marker_images_read_back_as_their_ids():
    for marker_id in [0, 77, 433, 1023]:
        framed = cv2.copyMakeBorder(arviewer.marker_image(marker_id, 180), 90, 90, 230, 230,
                                    cv2.BORDER_CONSTANT, value=255)
        found = arviewer.Detector("robust").detect(framed)
        assert [(d.id, d.rotation) for d in found] == [(marker_id, 0)]
        assert np.abs(found[0].corners - square((319.5, 179.5), 140)).max() < 0.5


@pytest.mark.parametrize("marker_id, side, words", [
    (1024, 90, "id must be from 0 to 1023, not 1024"),
    (-1, 90, "id must be from 0 to 1023, not -1"),
    (5, 8, "side must be at least 9 pixels"),
])
def test_marker_image_refuses_what_cannot_be_printed(marker_id, side, words):
    with pytest.raises(ValueError) as refusal:
        arviewer.marker_image(marker_id, side)
    assert words in str(refusal.value)
