"""`pip install --no-build-isolation` of a copy of the checkout into a scratch folder, offline:
the installed module imports from there, has its type hints, and extracts what the module of the
build folder extracts.

    python3 pip_install_test.py SOURCE_DIR MAKE_PYTHON_ARCHIVE

Exits 77 (skipped) when pip or setuptools is missing for this interpreter, except under CI.
"""

import importlib.metadata
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

EXTRACT = """
import json, sys, warnings, tagsift
warnings.simplefilter("ignore")
template = tagsift.Template(b"BL:DWGNAME C020000\\nPART_NO C010000\\nQTY N004000\\nBL:X N009002\\n")
print(json.dumps([tagsift.__version__, tagsift.__file__,
                  list(tagsift.extract(sys.argv[1], template))]))
"""


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def extracted(pythonpath, archive):
    done = subprocess.run(
        [sys.executable, "-c", EXTRACT, archive],
        env={**os.environ, "PYTHONPATH": pythonpath},
        capture_output=True,
        text=True,
        check=True,
    )
    return json.loads(done.stdout)


def main():
    source, make_archive = sys.argv[1:3]
    needed = ["pip", "setuptools"]
    # Before 70.1 setuptools makes wheels with the package wheel.
    setuptools = importlib.metadata.version("setuptools") if importlib.util.find_spec(
        "setuptools") else "0"
    if tuple(int(part) for part in setuptools.split(".")[:2] if part.isdigit()) < (70, 1):
        needed.append("wheel")
    for module in needed:
        if importlib.util.find_spec(module) is None:
            skip(f"no {module} for {sys.executable} (Debian: apt-get install python3-{module})")
    with tempfile.TemporaryDirectory() as scratch:
        # pip builds in the folder it installs from: a copy, so that the checkout stays as it is.
        copy = os.path.join(scratch, "source")
        shutil.copytree(
            source,
            copy,
            symlinks=True,
            ignore=shutil.ignore_patterns("build*", ".git", ".cache", "*.egg-info", "node_modules"),
        )
        site = os.path.join(scratch, "site")
        subprocess.run(
            [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
             "--no-index", "--no-cache-dir", "--disable-pip-version-check", "--target", site,
             copy],
            check=True,
        )
        for name in ("__init__.py", "__init__.pyi", "_tagsift.pyi", "py.typed"):
            assert os.path.exists(os.path.join(site, "tagsift", name)), name
        archive = os.path.join(scratch, "archive")
        subprocess.run([make_archive, archive], check=True)
        installed = extracted(site, os.path.join(archive, "plant"))
        built = extracted(os.environ["PYTHONPATH"], os.path.join(archive, "plant"))
        assert installed[1].startswith(site), installed[1]
        assert installed[0] == built[0], (installed[0], built[0])
        assert installed[2] == built[2] and len(built[2]) == 5, (installed[2], built[2])
    print("the module installed by pip extracts what the built one does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
