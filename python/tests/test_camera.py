"""arviewer.Camera and camera files: written and read back in each format, refused with the
library's reasons."""

import pickle
import subprocess

import numpy as np
import pytest

import arviewer
from marker_scenes import program

MATRIX = np.array([[812.5, 0, 330.25], [0, 808.0, 241.75], [0, 0, 1]])
DISTORTION = np.array([-0.21, 0.083, 0.0012, -0.0007, 0.015])


def camera():
    return arviewer.Camera(MATRIX, DISTORTION, (640, 480))


@pytest.mark.parametrize("name", ["camera.yml", "camera.xml", "camera.json", "camera.yml.gz"])
def test_a_written_camera_reads_back_whole(tmp_path, name):
    path = tmp_path / name
    arviewer.write_camera_file(path, camera(), 0.31)
    read = arviewer.read_camera_file(str(path))
    assert np.array_equal(read.camera_matrix, MATRIX)
    assert np.array_equal(read.distortion, DISTORTION)
    assert read.image_size == (640, 480)


def opencv_yaml(width="640", matrix="3, 3, [500, 0, 320, 0, 500, 240, 0, 0, 1]",
                distortion="1, 5, [0, 0, 0, 0, 0]"):
    """A camera file as OpenCV's FileStorage writes one, with fields replaced."""
    def field(name, rows_cols_data):
        rows, cols, data = rows_cols_data.split(", ", 2)
        return (f"{name}: !!opencv-matrix\n   rows: {rows}\n   cols: {cols}\n   dt: d\n"
                f"   data: {data}\n")
    text = f"%YAML:1.0\n---\nimage_width: {width}\nimage_height: 480\n"
    text += field("camera_matrix", matrix) if matrix else ""
    return text + (field("distortion_coefficients", distortion) if distortion else "")


REFUSED_FILES = [
    ("missing", None, "cannot read camera file"),
    ("not a camera", "hello\n", "camera file"),
    ("2x3 matrix", opencv_yaml(matrix="2, 3, [500, 0, 320, 0, 500, 240]"),
     "camera_matrix is not 3x3 (it is 2x3)"),
    ("no distortion", opencv_yaml(distortion=None), "no distortion_coefficients"),
    ("no width", opencv_yaml(width="-640"), "no image size"),
    ("negative focal length", opencv_yaml(matrix="3, 3, [-500, 0, 320, 0, 500, 240, 0, 0, 1]"),
     "focal lengths that are not positive"),
]


@pytest.mark.parametrize("name, text, words", REFUSED_FILES, ids=[f[0] for f in REFUSED_FILES])
def test_refuses_a_file_with_the_librarys_reason(tmp_path, name, text, words):
    path = tmp_path / "camera.yml"
    if text is not None:
        path.write_text(text)
    with pytest.raises(arviewer.CameraFileError) as refusal:
        arviewer.read_camera_file(path)
    # detector_results reads camera files through the C++ API and prints why it cannot.
    cpp = subprocess.run([program("DETECTOR_RESULTS"), "--camera", str(path), "unused.png"],
                         capture_output=True, text=True, timeout=60)
    assert cpp.returncode == 2
    assert f"detector_results: {refusal.value}\n" == cpp.stderr
    assert words in str(refusal.value) and str(path) in str(refusal.value)


def test_refuses_to_write_where_it_cannot(tmp_path):
    for path in [tmp_path / "no" / "camera.yml", tmp_path]:
        with pytest.raises(arviewer.CameraFileError,
                           match=f"^cannot write camera file {path}: .+"):
            arviewer.write_camera_file(path, camera(), 0.3)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("matrix, distortion, size, words", [
    (MATRIX[:2], DISTORTION, (640, 480), "camera_matrix is not 3x3 (it is 2x3)"),
    (MATRIX * [[1], [1], [2]], DISTORTION, (640, 480), "no pinhole camera's"),
    (MATRIX * [[0], [1], [1]], DISTORTION, (640, 480), "focal lengths that are not positive"),
    (MATRIX, DISTORTION[:3], (640, 480), "distortion_coefficients is not 4, 5, 8, 12 or 14"),
    (MATRIX, [np.nan] * 5, (640, 480), "not finite"),
    (MATRIX, DISTORTION, (0, 480), "no image size"),
    (np.zeros((3, 3, 3)), DISTORTION, (640, 480), "camera_matrix must be a matrix"),
])
def test_a_camera_is_checked_as_a_camera_file_is(matrix, distortion, size, words):
    with pytest.raises(ValueError) as refusal:
        arviewer.Camera(matrix, distortion, size)
    assert words in str(refusal.value)


def test_a_camera_describes_copies_and_pickles_itself():
    made = camera()
    assert repr(made) == ("Camera(image_size=(640, 480), fx=812.5, fy=808, cx=330.25, "
                          "cy=241.75, distortion=[-0.21, 0.083, 0.0012, -0.0007, 0.015])")
    made.camera_matrix[0, 0] = 1.0  # a copy: the camera does not change
    assert made.camera_matrix[0, 0] == 812.5
    copy = pickle.loads(pickle.dumps(made))
    assert np.array_equal(copy.camera_matrix, MATRIX) and copy.image_size == (640, 480)
    assert arviewer.Detector(pose=True, camera=made).camera.image_size == (640, 480)
