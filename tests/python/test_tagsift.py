"""The Python module against the tagsift program: the same values, reports and templates, and
a process that goes on after every failure and interrupt."""

import _thread
import csv
import io
import itertools
import os
import threading
import warnings

import pytest

import tagsift
from conftest import PLANT_TEMPLATE, as_csv, program_csv, run_program


def extract_rows(paths, template, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return list(tagsift.extract(paths, template, **options))


def assert_equals_program_csv(program, template_path, paths, rows, template=None):
    template = template or tagsift.Template.from_file(template_path)
    header, expected = program_csv(program, template_path, paths)
    assert template.names == header
    assert [list(row) for row in rows] == [header] * len(rows)
    assert [as_csv(row, template.columns) for row in rows] == expected


@pytest.mark.parametrize("jobs", [1, 4, None])
def test_extract_gives_the_programs_values(program, archive, plant_template, jobs):
    paths = [archive / "plant", archive / "many"]
    rows = extract_rows(paths, plant_template, jobs=jobs)
    assert len(rows) > 20000
    assert_equals_program_csv(program, plant_template, paths, rows)


def test_values_keep_what_the_drawings_hold(archive, plant_template):
    rows = extract_rows(archive / "plant" / "a plant.dwg", plant_template)
    parts = [(row["PART_NO"], row["DESC"], row["QTY"]) for row in rows if row["BL:NAME"] == "PART"]
    assert parts == [
        ("007", "3-4", 2),
        ("=1+2", None, 12),  # written as the classic line reads it, and warned of
        ("0010", "Gr\u00f6\u00dfe \u00b0 5", None),
        ("-12A", "", None),  # a blank N value is absent; an empty C value is a text
    ]
    assert [type(row["BL:X"]) for row in rows] == [float] * 5
    assert rows[0]["BL:X"] == 1.00 and rows[3]["BL:X"] == 4.25  # as the csv rounds it
    title = rows[4]
    assert (title["BL:NAME"], title["DWG_NO"], title["SCALE"], title["PART_NO"]) == (
        "TITLE",
        "0042",
        50.0,
        None,
    )
    assert type(title["SCALE"]) is float


def test_reports_are_warnings(archive, plant_template, tmp_path):
    missing = tmp_path / "missing"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        rows = list(tagsift.extract([archive / "plant", missing], plant_template))
    drawings = [w.message for w in caught if isinstance(w.message, tagsift.DrawingWarning)]
    assert all(issubclass(w.category, UserWarning) for w in caught)
    assert [(d.path, d.state, d.lines) for d in drawings] == [
        (os.fsdecode(archive / "plant" / "b-damaged.dwg"), "damaged", 1),
        (os.fsdecode(archive / "plant" / "c-cut.dwg"), "skipped", 0),
    ]
    assert all(d.reason and d.reason in str(d) for d in drawings)
    others = {
        w.message.code: str(w.message)
        for w in caught
        if not isinstance(w.message, tagsift.DrawingWarning)
    }
    assert "'12 pcs' is not a number; written as 12" in others["not_a_number"]
    assert others["path"] == f"{missing}: No such file or directory"
    assert len(rows) == 6  # five of a plant, one kept of the damaged drawing


def test_a_warning_made_an_error_stops_the_run(archive, plant_template, program):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        warnings.simplefilter("error", tagsift.DrawingWarning)
        rows = tagsift.extract([archive / "plant", archive / "many"], plant_template)
        with pytest.raises(tagsift.DrawingWarning, match="b-damaged.dwg"):
            for _ in rows:
                pass
        assert next(rows, "ended") == "ended"
    # The process goes on: the next run reads everything.
    paths = [archive / "plant"]
    assert_equals_program_csv(program, plant_template, paths, extract_rows(paths, plant_template))


def test_templates(tmp_path):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        template = tagsift.Template("BL:NAME C008000\nBL:BOGUS C001000\nQty N004002\nQTY C001000\n")
    assert [(c.name, c.type, c.precision, c.line) for c in template.columns] == [
        ("BL:NAME", "C", 0, 1),
        ("Qty", "N", 2, 3),
    ]
    assert [(w.message.code, w.message.line) for w in caught] == [
        ("template_line", 2),
        ("template_line", 4),
    ]
    assert str(caught[0].message).startswith("<template>:2: ")

    with pytest.raises(ValueError, match=r"names no attribute tag.*line 2") as raised:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            tagsift.Template(b"BL:NAME C008000\n\tTAG C001000\n")
    assert isinstance(raised.value, tagsift.TemplateError) and raised.value.line == 2

    path = tmp_path / "t.txt"
    path.write_bytes(b"DESC C010000\r\n")
    assert tagsift.Template.from_file(path).names == ["DESC"]
    with pytest.raises(FileNotFoundError):
        tagsift.extract(tmp_path, tmp_path / "none.txt")


@pytest.mark.parametrize(
    "options, error",
    [
        ({"codepage": "cp9999"}, "unknown code page cp9999"),
        ({"jobs": 0}, "jobs is a count"),
    ],
)
def test_bad_settings_raise_value_errors(archive, plant_template, options, error):
    with pytest.raises(ValueError, match=error):
        list(tagsift.extract(archive / "plant", plant_template, **options))


def test_a_named_code_page_reads_names_and_values_as_the_program(program, archive, tmp_path):
    path = tmp_path / "page.txt"
    path.write_bytes(b"BL:NAME C008000\r\nMA\xdf C010000\r\n")
    paths = [archive / "pages"]
    header, expected = program_csv(program, path, paths, "--codepage", "cp1252")
    assert header == ["BL:NAME", "MA\u00df"] and expected == [["STREET", "Stra\u00dfe 5"]]
    rows = extract_rows(paths, path, codepage="cp1252")
    assert [list(row.items()) for row in rows] == [list(zip(header, expected[0]))]
    pandas = pytest.importorskip("pandas")
    assert list(tagsift.to_pandas(paths, path, codepage="cp1252").columns) == header


def test_inventory_and_starter_template_are_the_programs(program, archive, tmp_path):
    paths = [archive / "plant", archive / "many"]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        rows = tagsift.inventory(paths)
    assert {w.message.path for w in caught} == {
        os.fsdecode(archive / "plant" / name) for name in ("b-damaged.dwg", "c-cut.dwg")
    }
    listed = list(csv.DictReader(io.StringIO(run_program(program, "--tags", "-f", "csv", *paths)
                                             .decode("utf-8"), newline="")))
    assert [
        (r.block, r.tag, str(r.insertions), str(r.drawings), str(r.width),
         "true" if r.numeric else "false", r.sample)
        for r in rows
    ] == [tuple(r.values()) for r in listed]

    for blocks, options in [(None, []), ("title", ["--block", "TITLE"])]:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            text = tagsift.starter_template(paths, blocks)
        written = run_program(program, "--tags", "--starter-template", "-", *options, *paths)
        assert text.encode("cp850") == written

    # The starter template's extract has every value as the program writes it.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        text = tagsift.starter_template(paths)
    template_path = tmp_path / "starter.txt"
    template_path.write_bytes(text.encode("cp850"))
    template = tagsift.Template(text)
    assert_equals_program_csv(program, template_path, paths, extract_rows(paths, template),
                              template)

    with pytest.warns(tagsift.TagsiftWarning, match="block NONE: no insertion"):
        assert tagsift.starter_template(archive / "many", ["NONE"]) == ""


def test_real_drawings(program, real_drawings, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        rows = tagsift.inventory(real_drawings)
        text = tagsift.starter_template(real_drawings)
    assert rows and text
    listed = run_program(program, "--tags", "-f", "jsonl", real_drawings).decode().splitlines()
    assert len(rows) == len(listed)
    assert text.encode("cp850") == run_program(
        program, "--tags", "--starter-template", "-", real_drawings
    )
    template_path = tmp_path / "starter.txt"
    template_path.write_bytes(text.encode("cp850"))
    lines = extract_rows(real_drawings, template_path)
    assert lines
    assert_equals_program_csv(program, template_path, [real_drawings], lines)


def test_to_pandas_keeps_texts_and_types_numbers(archive, plant_template):
    pandas = pytest.importorskip("pandas")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        frame = tagsift.to_pandas(archive / "plant", plant_template)
        same = tagsift.extract(archive / "plant", plant_template, dataframe=True)
    pandas.testing.assert_frame_equal(frame, same)
    assert list(frame.columns) == tagsift.Template(PLANT_TEMPLATE).names
    assert {name: str(frame[name].dtype) for name in ("PART_NO", "BL:X", "QTY", "SCALE")} == {
        "PART_NO": "object",
        "BL:X": "float64",
        "QTY": "Int64",
        "SCALE": "float64",
    }
    assert list(frame["PART_NO"][:4]) == ["007", "=1+2", "0010", "-12A"]
    assert frame["DESC"][1] is None and frame["QTY"][2] is pandas.NA
    assert list(frame["QTY"].dropna()) == [2, 12, 7]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        empty = tagsift.to_pandas(archive / "plant" / "c-cut.dwg", plant_template)
    assert list(empty.columns) == list(frame.columns) and len(empty) == 0


def test_runs_at_once_in_one_thread_and_in_several(archive, plant_template):
    """Runs open side by side in one thread each read as their lines are taken, within their own
    queue of 4,096 lines, rather than one reading to its end in memory; runs in several threads
    at once each give all their lines."""
    paths = [archive / "many"]
    whole = extract_rows(paths, plant_template)
    plant = extract_rows(archive / "plant", plant_template)
    assert len(whole) > 2 * 4096
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        first = tagsift.extract(paths, plant_template, jobs=2)
        taken = [next(first) for _ in range(10)]
        assert extract_rows(archive / "plant", plant_template) == plant  # a second extraction
        assert tagsift.inventory(archive / "plant")  # and a call into the library
        tagsift.Template(PLANT_TEMPLATE)
        assert first.status is None  # still waiting for its lines to be taken
        rest = list(first)
        assert first.status is not None  # read to its end
        assert taken + rest == whole

        left, right = tagsift.extract(paths, plant_template), tagsift.extract(paths, plant_template)
        pairs = list(itertools.islice(zip(left, right), 10))
        assert left.status is None and right.status is None
        pairs += zip(left, right)
        assert pairs == list(zip(whole, whole))

        rows = {}

        def run(name):
            rows[name] = list(tagsift.extract(paths, plant_template, jobs=2))

        threads = [threading.Thread(target=run, args=(name,)) for name in range(3)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert rows == {name: whole for name in range(3)}


def test_an_interrupt_stops_a_waiting_run(archive, plant_template):
    """Ctrl-C while the loop waits for a line, of runs that give none: KeyboardInterrupt, the
    run stopped, and the process goes on."""
    paths = [archive / "many"]
    whole = extract_rows(paths, plant_template)
    nothing = tagsift.Template(b"NOPE C010000\r\n")
    runs = []
    timer = threading.Timer(0.2, _thread.interrupt_main)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            while True:  # nearly all the time here is spent waiting in a run
                runs.append(tagsift.extract(paths, nothing))
                assert list(runs[-1]) == []
        timer.join()
        assert next(runs[-1], "ended") == "ended"
    assert extract_rows(paths, plant_template) == whole


def test_an_interrupt_in_a_loop_leaves_the_next_run_whole(archive, plant_template):
    paths = [archive / "many"]
    whole = extract_rows(paths, plant_template)
    rows = tagsift.extract(paths, plant_template)
    with pytest.raises(KeyboardInterrupt):
        for count, _ in enumerate(rows):
            if count == 100:
                _thread.interrupt_main()
    # The interrupted run is still referenced; a run after it is whole.
    assert extract_rows(paths, plant_template) == whole
    del rows


def test_an_interrupt_stops_an_inventory(archive):
    """Ctrl-C during an inventory, which runs in one call: it stops at the next drawing."""
    interrupted = []

    def interrupt(message, *_):
        if isinstance(message, tagsift.DrawingWarning) and not interrupted:
            interrupted.append(message.path)
            _thread.interrupt_main()

    with warnings.catch_warnings():
        warnings.simplefilter("always")
        warnings.showwarning = interrupt
        with pytest.raises(KeyboardInterrupt):
            tagsift.inventory([archive / "plant", archive / "many"], jobs=1)
    assert len(interrupted) == 1
    assert len(tagsift.inventory(archive / "many")) == 2
