"""arviewer.calibrate on rendered views of a chessboard through a known camera."""

import cv2
import numpy as np
import pytest

import arviewer
from marker_scenes import board_view, chessboard, in_layout

BOARD = (9, 6)  # inner corners
SQUARE_PIXELS = 60
SIZE = (640, 480)
# No distortion, principal point off centre.
CAMERA = np.array([[600.0, 0, 326.0], [0, 600.0, 236.5], [0, 0, 1]])
# (tilt, pan, turn) degrees and the board's centre, in squares.
POSES = [
    ((0, 0, 0), (0, 0, 18)), ((30, 0, 5), (0, 0, 20)), ((-30, 0, -5), (0, 0, 20)),
    ((0, 35, 0), (0, 0, 20)), ((0, -35, 10), (0, 0, 21)), ((25, 25, 15), (-0.5, 0, 22)),
    ((-25, 25, -15), (0.5, 0, 22)), ((25, -25, 20), (0, 0, 23)),
]


@pytest.fixture(scope="module")
def views():
    printed = chessboard(BOARD, SQUARE_PIXELS)
    return [board_view(printed, CAMERA, SIZE, pose, SQUARE_PIXELS, seed)
            for seed, pose in enumerate(POSES)]


def test_recovers_the_camera_that_took_the_views(views):
    # Grey and BGR views alike.
    mixed = [in_layout(view, "bgr" if i % 2 else "grey") for i, view in enumerate(views)]
    camera, rms = arviewer.calibrate(mixed, board=BOARD, square=2.5)
    assert isinstance(camera, arviewer.Camera) and camera.image_size == SIZE
    assert 0 < rms < 0.2  # rendered views fit a pinhole camera closely
    K = camera.camera_matrix
    assert K[0, 0] == pytest.approx(CAMERA[0, 0], rel=0.01)
    assert K[1, 1] == pytest.approx(CAMERA[1, 1], rel=0.01)
    assert np.abs(K[:2, 2] - CAMERA[:2, 2]).max() < 3


def partly_smaller_board_view():
    """A view of the board in which the board finder finds an 8x6 board in part of it."""
    camera = np.array([[800.0, 0, 486], [0, 800, 265.5], [0, 0, 1]])
    return board_view(chessboard(BOARD, 100), camera, (960, 540), ((10, -40, 30), (0, 0, 24)),
                      100, seed=109)


def test_says_why_the_views_give_no_camera(views):
    blank = np.full(SIZE[::-1], 200, np.uint8)
    cases = [
        (views[:3] + [blank] * 2, BOARD, "the board was found in 3 of 5 views; a calibration "
                                         "needs at least 5"),
        ([], BOARD, "the board was found in 0 of 0 views"),
        ([partly_smaller_board_view()], (8, 6),
         "images[0] shows a board of 9x6 inner corners, not 8x6; give board=(9, 6)"),
    ]
    for images, board, words in cases:
        with pytest.raises(arviewer.CalibrationError) as refusal:
            arviewer.calibrate(images, board=board)
        assert words in str(refusal.value)


@pytest.mark.parametrize("change, error, words", [
    (lambda v: (v, (2, 6), 1.0), ValueError, "board must be (cols, rows) of inner corners, each "
                                             "from 3 to 100, not (2, 6)"),
    (lambda v: (v, BOARD, -1.0), ValueError, "square must be a positive length"),
    (lambda v: (v[:2] + [cv2.resize(v[2], (320, 240))], BOARD, 1.0), ValueError,
     "images[2] is 320x240, images[0] 640x480: a calibration takes views of one size"),
    (lambda v: ([in_layout(v[0], "bgra")], BOARD, 1.0), ValueError,
     "images[0] must be grey or BGR, not BGRA"),
    (lambda v: (v[:1] + [v[1].astype(np.float64)], BOARD, 1.0), TypeError,
     "images[1] must be uint8, not float64"),
])
def test_refuses_what_is_no_set_of_views(views, change, error, words):
    images, board, square = change(views)
    with pytest.raises(error) as refusal:
        arviewer.calibrate(images, board=board, square=square)
    assert words in str(refusal.value)
