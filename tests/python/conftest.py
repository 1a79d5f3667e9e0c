"""What the Python module's tests share: the built tagsift, the drawings they read, and the csv
that tagsift writes for the same drawings, which the module's values must equal."""

import csv
import io
import os
import subprocess

import pytest

import tagsift


def _built(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set: run the tests through ctest")
    return path


@pytest.fixture(scope="session")
def program():
    return _built("TAGSIFT_PROGRAM")


@pytest.fixture(scope="session")
def archive(tmp_path_factory):
    """The folder make_python_archive writes: plant/ and many/."""
    root = tmp_path_factory.mktemp("archive")
    subprocess.run([_built("TAGSIFT_MAKE_PYTHON_ARCHIVE"), str(root)], check=True)
    return root


@pytest.fixture(scope="session")
def real_drawings():
    folder = os.environ.get("TAGSIFT_REAL_DRAWINGS") or os.environ.get("TAGSIFT_SHARED_DWG")
    if not folder or not os.path.isdir(folder):
        pytest.skip(f"no real drawings in {folder!r}")
    return folder


PLANT_TEMPLATE = (
    b"BL:DWGNAME C020000\r\nBL:NAME C008000\r\nBL:X N009002\r\nPART_NO C010000\r\n"
    b"DESC C020000\r\nQTY N004000\r\nDWG_NO C006000\r\nSCALE N005001\r\n"
)


@pytest.fixture(scope="session")
def plant_template(tmp_path_factory):
    path = tmp_path_factory.mktemp("template") / "plant.txt"
    path.write_bytes(PLANT_TEMPLATE)
    return path


def run_program(program, *arguments):
    """tagsift's standard output (bytes) for `arguments`, with the C locale; its status 0 or 1."""
    done = subprocess.run(
        [program, "-q", *map(os.fsdecode, arguments)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env={**os.environ, "LC_ALL": "C"},
        check=False,
    )
    assert done.returncode in (0, 1), done.stderr.decode(errors="replace")
    return done.stdout


def program_csv(program, template, paths, *options):
    """The header and the rows of tagsift's csv extract, as lists of str."""
    text = run_program(program, *options, "-t", template, *paths).decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    return rows[0], rows[1:]


def as_csv(row, columns):
    """A line of the module as the csv writes its fields."""
    fields = []
    for column in columns:
        value = row[column.name]
        if value is None:
            fields.append("")
        elif column.type == "N" and column.precision > 0:
            fields.append(f"{value:.{column.precision}f}")
        else:
            fields.append(str(value))
    return fields
