"""The xlsx extracts of whole-program runs, read back with openpyxl.

    xlsx_test.py TAGSIFT MAKE_XLSX_DRAWINGS WRITE_SMALL_SHEETS API_XLSX BUILT_IN

BUILT_IN is 1 when the build has the xlsx writer; else the runs must say "xlsx not built in".
Exits 77 (skipped) when openpyxl cannot be imported, unless CI=true.
"""

import csv
import io
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import openpyxl
except ImportError:
    openpyxl = None

TAGSIFT, MAKE_DRAWINGS, WRITE_SMALL_SHEETS, API_XLSX = sys.argv[1:5]
BUILT_IN = sys.argv[5] == "1"

TEMPLATE = """BL:DWGNAME C008000
BL:NAME C008000
REF C010000
RANGE C010000
NOTE C040000
QTY N008002
BL:X N008001
"""


# The runs' temporary files go here; each test leaves it empty.
TEMPORARY = tempfile.mkdtemp(prefix="xlsx-test-tmp-")


def run(*arguments, stdout=subprocess.PIPE, env=None):
    """Runs tagsift as a user does, in a session of its own and with standard input closed."""
    env = env or dict(os.environ, TMPDIR=TEMPORARY)
    return subprocess.run([TAGSIFT, *arguments], stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, start_new_session=True, env=env, timeout=120)


def excel_text(text):
    """A cell's text as a spreadsheet shows it: each _xHHHH_ is the character HHHH."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def rows_of(sheet):
    return [list(row) for row in sheet.iter_rows(values_only=True)]


class XlsxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="xlsx-test-")
        cls.drawings = os.path.join(cls.scratch, "drawings")
        subprocess.run([MAKE_DRAWINGS, cls.drawings], check=True)
        cls.template = os.path.join(cls.scratch, "parts.txt")
        with open(cls.template, "w") as file:
            file.write(TEMPLATE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        self.assertEqual(os.listdir(TEMPORARY), [], "the temporary folder of a run is left")

    def path(self, name):
        return os.path.join(self.scratch, name)

    def extract(self, output, *more):
        return run("-q", "-t", self.template, "-f", "xlsx", "-o", output, *more, self.drawings)

    @unittest.skipIf(BUILT_IN, "the build has the xlsx writer")
    def test_not_built_in(self):
        result = self.extract(self.path("none.xlsx"))
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"xlsx not built in", result.stderr)
        self.assertFalse(os.path.exists(self.path("none.xlsx")))


@unittest.skipUnless(BUILT_IN, "xlsx not built in")
class WorkbookTest(XlsxTest):
    def test_cells_are_what_the_csv_holds_typed(self):
        output = self.path("values.xlsx")
        result = self.extract(output)
        self.assertEqual(result.returncode, 1, result.stderr)  # a damaged and a skipped drawing
        csv_run = run("-q", "-t", self.template, self.drawings)
        csv_rows = list(csv.reader(io.StringIO(csv_run.stdout.decode("utf-8"), newline="")))
        sheet = openpyxl.load_workbook(output)["Lines"]
        rows = rows_of(sheet)
        self.assertEqual(rows[0], csv_rows[0])  # the header
        self.assertEqual(len(rows), len(csv_rows))
        numbers = {"QTY", "BL:X"}
        for row, csv_row in zip(rows[1:], csv_rows[1:]):
            for name, value, text in zip(rows[0], row, csv_row):
                if text == "":
                    self.assertIsNone(value, name)  # absent and blank: an empty cell
                elif name in numbers:
                    self.assertIsInstance(value, (int, float), name)
                    self.assertEqual(value, float(text), name)
                else:
                    self.assertIsInstance(value, str, name)
                    self.assertEqual(excel_text(value), text, name)
        # The texts a spreadsheet would turn into something else stay texts as written.
        by_ref = {row[2]: row for row in rows[1:]}
        self.assertEqual(by_ref["007"][3], "3-4")
        self.assertEqual(by_ref["007"][4], "=1+1")
        self.assertEqual(by_ref["-12A"][3], "2024-01-05")
        self.assertIn("000", by_ref)
        for cell in sheet[2] + sheet[3]:
            self.assertNotEqual(cell.data_type, "f")
        self.assertEqual(excel_text(by_ref["A-1"][4]), "tab\there and _x0041_ and \x01")

    def test_number_formats_frozen_header_filter_and_widths(self):
        output = self.path("formats.xlsx")
        self.extract(output)
        sheet = openpyxl.load_workbook(output)["Lines"]
        header = [cell.value for cell in sheet[1]]
        self.assertTrue(all(cell.font.b for cell in sheet[1]))
        qty, x = header.index("QTY") + 1, header.index("BL:X") + 1
        formats = {(cell.column, cell.number_format) for row in sheet.iter_rows(min_row=2)
                   for cell in row if isinstance(cell.value, (int, float))}
        self.assertEqual(formats, {(qty, "0.00"), (x, "0.0")})
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual(sheet.auto_filter.ref, "A1:G%d" % sheet.max_row)
        widths = {key: dimension.width for key, dimension in sheet.column_dimensions.items()}
        # NOTE's longest value is wider than its name; REF's name is wider than its values.
        self.assertGreaterEqual(widths["E"], len("tab\there and _x0041_ and \x01"))
        self.assertLess(widths["C"], widths["E"])

    def test_drawings_sheet(self):
        output = self.path("status.xlsx")
        result = self.extract(output)
        stderr = result.stderr.decode()
        book = openpyxl.load_workbook(output)
        self.assertEqual(book.sheetnames, ["Lines", "Drawings"])
        sheet = book["Drawings"]
        rows = rows_of(sheet)
        self.assertEqual(rows[0], ["drawing", "status", "detail", "lines"])
        by_name = {os.path.basename(row[0]): row for row in rows[1:]}
        self.assertEqual(sorted(by_name), ["damaged.dwg", "notadrawing.dwg", "values.dwg"])
        self.assertEqual(by_name["values.dwg"][1:], ["read", None, 5])
        damaged = by_name["damaged.dwg"]
        self.assertEqual(damaged[1], "damaged")
        self.assertEqual(damaged[3], 1)
        self.assertRegex(damaged[2], r"byte \d+")  # where
        self.assertIn(damaged[2], stderr)  # as the report on the error stream says it
        skipped = by_name["notadrawing.dwg"]
        self.assertEqual(skipped[1], "skipped")
        self.assertTrue(skipped[2].startswith("not a drawing (it begins with "), skipped[2])
        self.assertIn(skipped[2], stderr)
        self.assertEqual(skipped[3], 0)
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual(sheet.auto_filter.ref, "A1:D4")

    def test_tag_inventory(self):
        output = self.path("tags.xlsx")
        result = run("-q", "--tags", "-f", "xlsx", "-o", output, self.drawings)
        csv_run = run("-q", "--tags", "-f", "csv", self.drawings)
        csv_rows = list(csv.reader(io.StringIO(csv_run.stdout.decode("utf-8-sig"), newline="")))
        book = openpyxl.load_workbook(output)
        self.assertEqual(book.sheetnames, ["Tags", "Drawings"], result.stderr)
        rows = rows_of(book["Tags"])
        self.assertEqual(rows[0], csv_rows[0])
        for row, csv_row in zip(rows[1:], csv_rows[1:]):
            self.assertEqual([str(v) if isinstance(v, int) else excel_text(v) for v in row],
                             csv_row)
            self.assertIsInstance(row[2], int)  # insertions
        self.assertEqual(rows_of(book["Drawings"])[0][3], "insertions")

    def test_refused_to_a_terminal_written_to_a_pipe(self):
        controller, terminal = pty.openpty()
        try:
            result = run("-q", "-t", self.template, "-f", "xlsx", self.drawings, stdout=terminal)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"xlsx is not written to a terminal", result.stderr)
        piped = run("-q", "-t", self.template, "-f", "xlsx", self.drawings)
        self.assertEqual(piped.returncode, 1)
        book = openpyxl.load_workbook(io.BytesIO(piped.stdout))
        self.assertEqual(book.sheetnames, ["Lines", "Drawings"])

    def test_a_failed_run_leaves_the_old_file(self):
        output = self.path("kept.xlsx")
        for case, template, env in [
            ("no temporary folder", self.template,
             dict(os.environ, TMPDIR=self.path("no-such-folder"))),
            ("no line", self.path("nothing.txt"), None),
        ]:
            with self.subTest(case):
                with open(self.path("nothing.txt"), "w") as file:
                    file.write("NOSUCHTAG C010000\n")
                with open(output, "wb") as file:
                    file.write(b"the old extract")
                result = run("-q", "-t", template, "-f", "xlsx", "-o", output, self.drawings,
                             env=env)
                self.assertNotEqual(result.returncode, 0)
                with open(output, "rb") as file:
                    self.assertEqual(file.read(), b"the old extract")
                self.assertEqual([name for name in os.listdir(self.scratch)
                                  if name.startswith("kept.xlsx") or "tagsift" in name], ["kept.xlsx"])

    def test_the_library_sink_writes_the_command_lines_workbook(self):
        fixed = dict(os.environ, TMPDIR=TEMPORARY, SOURCE_DATE_EPOCH="1700000000")
        accented = self.path("accented.txt")
        with open(accented, "wb") as file:  # a tag with an E acute in cp1252, a box in cp850
            file.write(TEMPLATE.encode() + b"NOT\xc9 C010000\n")
        for case, program_arguments, library_arguments in [
            ("lines", ["-t", self.template], [self.template]),
            ("lines in cp1252", ["--codepage", "cp1252", "-t", accented],
             ["--codepage", "cp1252", accented]),
            ("tag inventory", ["--tags"], ["--tags"]),
        ]:
            with self.subTest(case):
                program = self.path("program %s.xlsx" % case)
                library = self.path("library %s.xlsx" % case)
                run("-q", *program_arguments, "-f", "xlsx", "-o", program, self.drawings,
                    env=fixed)
                result = subprocess.run([API_XLSX, *library_arguments, library, self.drawings],
                                        stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=fixed)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(program, "rb") as one, open(library, "rb") as other:
                    self.assertEqual(one.read(), other.read())
        # The column names are the csv header's in the run's code page.
        csv_run = run("-q", "--codepage", "cp1252", "-t", accented, self.drawings)
        csv_header = next(csv.reader(io.StringIO(csv_run.stdout.decode("utf-8"), newline="")))
        self.assertEqual(csv_header[-1], "NOT\u00c9")
        book = openpyxl.load_workbook(self.path("library lines in cp1252.xlsx"))
        self.assertEqual(rows_of(book["Lines"])[0], csv_header)

    def test_a_table_goes_on_to_further_sheets(self):
        output = self.path("sheets.xlsx")
        result = subprocess.run([WRITE_SMALL_SHEETS, output], check=True, stdout=subprocess.PIPE,
                                env=dict(os.environ, TMPDIR=TEMPORARY))
        self.assertEqual(result.stdout.decode().splitlines(), [
            "more lines than a sheet holds (2 below its header): those after %d go on the sheet "
            "Lines %d" % (2 * sheets, sheets + 1) for sheets in (1, 2, 3)])
        book = openpyxl.load_workbook(output)
        self.assertEqual(book.sheetnames, ["Lines", "Lines 2", "Lines 3", "Lines 4", "Drawings"])
        rows = []
        for name in book.sheetnames[:4]:
            sheet = book[name]
            self.assertEqual(rows_of(sheet)[0], ["name", "value"], name)
            self.assertEqual(sheet.freeze_panes, "A2", name)
            self.assertEqual(sheet.auto_filter.ref, "A1:B%d" % sheet.max_row, name)
            rows += rows_of(sheet)[1:]
        self.assertEqual(rows, [["r%d" % row, 0.5 * row] for row in range(7)])
        self.assertEqual(rows_of(book["Drawings"]),
                         [["drawing", "status", "detail", "lines"], ["a.dwg", "read", None, 7]])

    def test_an_interrupt_leaves_no_temporary_behind(self):
        folder = self.path("many")
        subprocess.run([MAKE_DRAWINGS, "--many", folder], check=True)
        # The workbook goes to a pipe that no one empties: the run waits in its last write,
        # while the workbook and its folder are there.
        fifo = self.path("pipe.xlsx")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            process = subprocess.Popen(
                [TAGSIFT, "-q", "-t", self.template, "-f", "xlsx", "-o", fifo, folder],
                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True,
                env=dict(os.environ, TMPDIR=TEMPORARY))
            workbook = []
            while not workbook and process.poll() is None:
                workbook = [name for name in os.listdir(TEMPORARY)
                            if os.path.exists(os.path.join(TEMPORARY, name, "extract.xlsx"))]
            if not workbook:
                self.fail(process.communicate()[1])
            time.sleep(0.2)  # into the write that the full pipe holds up
            process.send_signal(signal.SIGINT)
            process.communicate(timeout=60)
            self.assertEqual(process.returncode, -signal.SIGINT)
        finally:
            os.close(reader)

    def test_a_value_longer_than_a_cell_is_cut_and_reported(self):
        # BL:PATH of a drawing in a tree deeper than a cell holds characters.
        top = self.path("deep")
        os.mkdir(top)
        name = "d" * 200
        folder = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
        depth = 0
        while depth * 201 < 33000:
            os.mkdir(name, dir_fd=folder)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder, depth = inner, depth + 1
        with open(os.path.join(self.drawings, "values.dwg"), "rb") as source:
            drawing = source.read()
        handle = os.open("values.dwg", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(handle, drawing)
        os.close(handle)
        os.close(folder)
        template = self.path("path.txt")
        with open(template, "w") as file:
            file.write("BL:PATH C010000\nREF C010000\n")
        output = self.path("deep.xlsx")
        result = run("-q", "-t", template, "-f", "xlsx", "-o", output, top)
        path_length = len(top) + depth * 201 + len("/values.dwg")
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, 1, stderr)
        cut = ("BL:PATH has {:,} characters, more than a cell holds (32,767); cut to 32,767 in 5 "
               "lines".format(path_length))
        self.assertIn(cut, stderr)
        library = subprocess.run([API_XLSX, template, self.path("library-deep.xlsx"), top],
                                 stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=dict(os.environ, TMPDIR=TEMPORARY))
        self.assertIn(cut, library.stderr.decode())  # the library's sink says it alike
        self.assertIn("the sheet Drawings: 1 path longer than a cell holds", library.stderr.decode())
        self.assertIn("the sheet Drawings: 1 path longer than a cell holds", stderr)
        book = openpyxl.load_workbook(output)
        cell = book["Lines"]["A2"].value
        self.assertEqual(len(cell), 32767)
        self.assertTrue(cell.startswith(top + "/" + name + "/"))
        self.assertEqual(book["Lines"]["B2"].value, "007")
        shutil.rmtree(top)


if __name__ == "__main__":
    if os.environ.get("CI") == "true" and not BUILT_IN:
        print("a build under CI has the xlsx writer (./run fetches its source)", file=sys.stderr)
        sys.exit(1)
    if openpyxl is None:
        print("openpyxl cannot be imported by %s" % sys.executable, file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    passed = unittest.main(argv=sys.argv[:1], exit=False).result.wasSuccessful()
    shutil.rmtree(TEMPORARY, ignore_errors=True)
    sys.exit(0 if passed else 1)
