"""The module as cmake --install puts it: installed into a fresh prefix and imported from there
by a fresh interpreter, away from the build tree."""

import os
import subprocess
import sys

# Imports the installed package, says where from, and finds a marker with it.
USE_INSTALLED = """
import numpy as np
import arviewer
marker = np.pad(arviewer.marker_image(433, 180), 90, constant_values=255)
print(arviewer.__file__)
print(arviewer.__version__, [d.id for d in arviewer.Detector().detect(marker)])
"""


def test_the_installed_module_imports_and_detects(tmp_path):
    build = os.environ["ARVIEWER_BUILD_DIR"]
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True,
                   capture_output=True, timeout=240)
    site_dir = prefix / os.environ["ARVIEWER_PYTHON_SITE_DIR"]
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment["PYTHONPATH"] = str(site_dir)
    used = subprocess.run([sys.executable, "-s", "-c", USE_INSTALLED], cwd=tmp_path,
                          env=environment, capture_output=True, text=True, timeout=60)
    assert used.returncode == 0, used.stderr
    where, found = used.stdout.splitlines()
    assert where == str(site_dir / "arviewer" / "__init__.py")
    assert found.endswith(" [433]")
