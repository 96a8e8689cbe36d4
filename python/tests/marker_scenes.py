"""Synthetic views of printed markers and chessboards, with their true corners, for the tests."""

import os
import subprocess

import cv2
import numpy as np

import arviewer

# Cells of a printed marker across (the 5 by 5 code, a black border, a white margin) and how
# far in the black square's outer edge lies.
MARKER_CELLS = 9
BORDER_CELLS = 1
# Pixels per cell of the printed image a scene warps: fine enough that warping only shrinks it.
PRINT_CELL = 40


def program(variable):
    """The built program the test run names in an environment variable."""
    path = os.environ.get(variable)
    assert path, f"{variable} names no program: run the tests through ctest"
    return path


def background(size=(360, 640), seed=0, level=128.0):
    """Broad shading and finer blotches around a grey level, no sharp edges (float, HxW)."""
    rng = np.random.default_rng(seed)
    rows, cols = size
    coarse = cv2.resize(rng.normal(0, 25, (4, 6)), (cols, rows), interpolation=cv2.INTER_CUBIC)
    fine = cv2.GaussianBlur(rng.normal(0, 12, size), (0, 0), 6)
    return level + coarse + fine


def paste(frame, printed, border, inset):
    """Lays printed (grey uint8) over frame (float) so that the square inset pixels in from its
    edges lands on border (4x2, clockwise from the printed top-left)."""
    near = inset - 0.5
    right, bottom = printed.shape[1] - inset - 0.5, printed.shape[0] - inset - 0.5
    source = np.float32([[near, near], [right, near], [right, bottom], [near, bottom]])
    homography = cv2.getPerspectiveTransform(source, np.float32(border))
    size = (frame.shape[1], frame.shape[0])
    warped = cv2.warpPerspective(printed.astype(np.float32), homography, size,
                                 flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    cover = cv2.warpPerspective(np.ones(printed.shape, np.float32), homography, size,
                                flags=cv2.INTER_LINEAR)
    frame *= 1 - cover
    frame += cover * warped


def printed_marker(marker_id):
    """The marker as printed under room light: ink never quite black, paper never white."""
    image = arviewer.marker_image(marker_id, MARKER_CELLS * PRINT_CELL).astype(np.float32)
    return (image * (190 / 255) + 35).astype(np.uint8)


def square(center, side, turn_degrees=0.0, top_scale=1.0):
    """The corners of a square side long about center, turned clockwise by turn_degrees, from
    the printed top-left; top_scale shortens the top edge, as a marker leaning away."""
    half = side / 2
    corners = np.float64([[-half * top_scale, -half], [half * top_scale, -half],
                          [half, half], [-half, half]])
    turn = np.radians(turn_degrees)
    rotation = np.array([[np.cos(turn), -np.sin(turn)], [np.sin(turn), np.cos(turn)]])
    return corners @ rotation.T + np.asarray(center, np.float64)


def marker_scene(markers, size=(360, 640), seed=0):
    """A grey uint8 view of markers, (id, border corners) pairs, over a shaded background,
    slightly soft as through a lens."""
    frame = background(size, seed)
    for marker_id, border in markers:
        paste(frame, printed_marker(marker_id), border, BORDER_CELLS * PRINT_CELL)
    frame = cv2.GaussianBlur(frame, (0, 0), 0.7)
    return np.clip(np.rint(frame), 0, 255).astype(np.uint8)


# Three markers, upright, turned a quarter and leaning back: ids and true border corners.
SCENE_MARKERS = [
    (433, square((150, 150), 120)),
    (77, square((340, 200), 100, turn_degrees=90)),
    (901, square((520, 170), 110, turn_degrees=20, top_scale=0.8)),
]


def in_layout(grey, layout):
    """The grey image as a detector's input: "grey", "bgr" or "bgra"."""
    conversions = {"grey": None, "bgr": cv2.COLOR_GRAY2BGR, "bgra": cv2.COLOR_GRAY2BGRA}
    return grey if conversions[layout] is None else cv2.cvtColor(grey, conversions[layout])


def detector_results(images, arguments, directory):
    """What detector_results (the C++ API) prints for images, one list of fields a marker."""
    paths = []
    for index, image in enumerate(images):
        paths.append(str(directory / f"frame{index}.png"))
        assert cv2.imwrite(paths[-1], image)
    done = subprocess.run([program("DETECTOR_RESULTS"), *arguments, *paths],
                          capture_output=True, text=True, timeout=120, check=True)
    return [[float(field) for field in line.split()] for line in done.stdout.splitlines()]


def chessboard(inner_corners, square_pixels):
    """A printed chessboard (grey uint8): one square more each way than its inner corners,
    the top-left square black, in a white margin one square wide."""
    cols, rows = inner_corners
    squares = (np.add.outer(np.arange(rows + 1), np.arange(cols + 1)) % 2) * 255
    board = np.kron(squares, np.ones((square_pixels, square_pixels))).astype(np.uint8)
    return cv2.copyMakeBorder(board, *[square_pixels] * 4, cv2.BORDER_CONSTANT, value=255)


def rotation(tilt, pan, turn):
    """Tilted about x, then panned about y, then turned about z (degrees)."""
    def about(axis, degrees):
        return cv2.Rodrigues(np.float64(axis) * np.radians(degrees))[0]
    return about((0, 0, 1), turn) @ about((0, 1, 0), pan) @ about((1, 0, 0), tilt)


def board_view(printed, camera_matrix, size, pose, square_pixels, seed):
    """The printed board seen through a pinhole camera at pose ((tilt, pan, turn) degrees, its
    centre in squares), drawn at four times the resolution and averaged down, as a lens
    smooths edges; grey uint8 of size (width, height)."""
    scale = 4
    offset = (scale - 1) / 2  # where cv2.resize takes the fine frame's pixel centres from
    fine = np.array([[scale, 0, offset], [0, scale, offset], [0, 0, 1]]) @ camera_matrix
    angles, centre = pose
    r = rotation(*angles)
    half = np.array([printed.shape[1], printed.shape[0]]) / 2 / square_pixels
    edge = []
    for sx, sy in [(-1, -1), (1, -1), (1, 1), (-1, 1)]:
        seen = fine @ (r @ np.array([sx * half[0], sy * half[1], 0]) + np.float64(centre))
        edge.append(seen[:2] / seen[2])
    frame = background((size[1] * scale, size[0] * scale), seed, level=110.0)
    paste(frame, (printed * (190 / 255) + 35).astype(np.uint8), np.float32(edge), 0)
    view = cv2.resize(frame, size, interpolation=cv2.INTER_AREA)
    view = cv2.GaussianBlur(view, (0, 0), 0.5)
    return np.clip(np.rint(view), 0, 255).astype(np.uint8)
