"""Square fiducial markers: detection, poses and camera files, from the arviewer library."""

from ._arviewer import *  # noqa: F401,F403
from ._arviewer import __version__  # noqa: F401
