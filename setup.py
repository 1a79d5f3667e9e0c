"""Builds the Python module tagsift with CMake and installs it:

    pip install --no-build-isolation .

builds it for the interpreter that runs pip, offline: the build isolation that pip would
otherwise set up downloads setuptools, so it is turned off and the installed setuptools (Debian:
python3-setuptools) builds. CMake, a C++20 compiler and pybind11 (Debian: cmake g++ pybind11-dev)
must be installed, and the interpreter's headers (Debian: python3-dev).
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(tagsift VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Builds the native part with the project's CMake build, for this interpreter."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DTAGSIFT_TESTS=OFF",
            "-DTAGSIFT_PYTHON=ON",
            f"-DTAGSIFT_PYTHON_EXECUTABLE={sys.executable}",
        ]
        if not (build / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        done = subprocess.run(
            ["cmake", "--build", str(build), "--target", "_tagsift", "-j", jobs], check=False
        )
        if done.returncode != 0:
            sys.exit(
                "tagsift: the module could not be built; CMake says above what is missing"
                " (Debian: apt-get install cmake g++ pybind11-dev python3-dev)"
            )
        built = sorted((build / "python" / "tagsift").glob("_tagsift*"))
        built = [path for path in built if not path.name.endswith(".pyi")]
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["tagsift"],
    package_dir={"tagsift": "python/tagsift"},
    package_data={"tagsift": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("tagsift._tagsift", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    options={"build": {"build_base": "build-python"}},
)
