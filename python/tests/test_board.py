"""arviewer.board_pose: a board of two markers seen face on at a known distance, whole, with
one marker covered and with none of its markers in view; boards that make no sense refused."""

import cv2
import numpy as np
import pytest

import arviewer
from marker_scenes import marker_scene, square

FOCAL = 640.0
CAMERA = arviewer.Camera(np.array([[FOCAL, 0, 319.5], [0, FOCAL, 179.5], [0, 0, 1]]),
                         np.zeros(5), (640, 360))
DISTANCE = 5.0
# Two markers of side 1 a side and a half apart, their centres either side of the origin.
BOARD = [(433, (-0.75, 0.2), 1.0), (77, (0.75, 0.2), 1.0)]


def seen_face_on(board):
    """Each marker of board where a camera looking straight at the board's face from DISTANCE
    sees it: x to the right, y up (so down the image), corners from the printed top-left."""
    scale = FOCAL / DISTANCE
    return [(marker_id, square((319.5 + scale * x, 179.5 - scale * y), scale * side))
            for marker_id, (x, y), side in board]


def board_pose(markers):
    detections = arviewer.Detector(pose=True, camera=CAMERA).detect(marker_scene(markers))
    return arviewer.board_pose(BOARD, detections, CAMERA)


@pytest.mark.parametrize("shown", [BOARD, BOARD[1:]], ids=["both", "one"])
def test_the_boards_pose_comes_from_the_markers_in_view(shown):
    found = board_pose(seen_face_on(shown))
    assert found is not None
    pose, ids = found
    assert sorted(ids) == sorted(marker_id for marker_id, _, _ in shown)
    # Face on: the board's z toward the camera, its y up, so a half turn about x.
    turn = cv2.Rodrigues(pose.rvec)[0].T @ np.diag([1.0, -1.0, -1.0])
    assert np.degrees(np.arccos(np.clip((np.trace(turn) - 1) / 2, -1, 1))) < 1.0
    assert np.allclose(pose.tvec, [0, 0, DISTANCE], atol=0.02 * DISTANCE)


def test_no_pose_without_a_marker_of_the_board():
    assert board_pose(seen_face_on([(901, (0, 0), 1.0)])) is None


@pytest.mark.parametrize("board, problem", [
    ([], "no markers"),
    ([(1024, (0, 0), 1.0)], "id not within 0..1023"),
    ([(5, (0, 0), 1.0), (5, (1, 0), 1.0)], "given twice"),
    ([(5, (float("nan"), 0), 1.0)], "centre not finite"),
    ([(5, (0, 0), 0.0)], "side not a finite number above 0"),
])
def test_a_board_that_makes_no_sense_is_refused(board, problem):
    with pytest.raises(ValueError, match=problem):
        arviewer.board_pose(board, [], CAMERA)
