"""Attributes of the block insertions of old DWG drawings (AC1002 to AC1009), read from their bytes.

A template names the columns (block fields ``BL:NAME``, ``BL:X``, ... and attribute tags, each
``C`` text or ``N`` number), as for the ``tagsift`` program; every insertion that carries one of
its tags gives one line::

    import tagsift
    for row in tagsift.extract(["archive/"], "bom.txt"):
        print(row["BL:DWGNAME"], row["PART_NO"], row["QTY"])

A line is a dict whose keys are the csv header's column names, in the template's order: ``None``
for a value the insertion does not carry, a ``str`` for a ``C`` column, and for an ``N`` column
the number the csv writes, an ``int`` when the template gives it no decimals, else a ``float``.

Nothing here ends the process or prints. A drawing that is skipped or damaged is a
:class:`DrawingWarning`; what else the ``tagsift`` program warns of (a path without drawings, a
tag that matched nothing, a value of an ``N`` column that is no number, a template line that
adds nothing) is a :class:`TagsiftWarning`; a template that names no attribute tag raises
:class:`TemplateError`, a ``ValueError``. Use :mod:`warnings` to collect them, show them or turn
them into errors (``warnings.simplefilter("error", tagsift.DrawingWarning)``).

The drawings are read on threads of their own (``jobs`` at once), without the GIL; the lines of
an extraction wait in a queue of a few thousand lines for the loop that takes them, so memory
stays small however big the archive. Ctrl-C (``KeyboardInterrupt``) stops a run. Several
extractions may be open at once, in one thread (``zip(extract(a, t), extract(b, t))``) or in
several threads, which then read at the same time; each keeps to its own queue.
"""

from __future__ import annotations

import json
import os
import warnings
from typing import NamedTuple

from . import _tagsift

__all__ = [
    "Column",
    "DrawingWarning",
    "Extraction",
    "InventoryRow",
    "TagsiftWarning",
    "Template",
    "TemplateError",
    "extract",
    "inventory",
    "starter_template",
    "to_pandas",
]

__version__ = _tagsift.version()

Extraction = _tagsift.Extraction


class TagsiftWarning(UserWarning):
    """What the ``tagsift`` program warns of on its standard error.

    ``code`` says what it is about: ``"path"``, ``"tag_unmatched"``, ``"not_a_number"``,
    ``"template_line"``, ``"no_line"``, ``"codepage"``, ``"tag_left_out"``, ``"setting"``;
    ``line`` is the template line it is about, 0 when none.
    """

    def __init__(self, message: str, code: str = "", line: int = 0) -> None:
        super().__init__(message)
        self.message = message
        self.code = code
        self.line = line

    def __reduce__(self):
        return (type(self), (self.message, self.code, self.line))


class DrawingWarning(TagsiftWarning):
    """A drawing that was skipped or is damaged.

    ``path`` is the drawing's path as found, ``state`` ``"skipped"`` or ``"damaged"``,
    ``reason`` why it was skipped or where the damage is, ``lines`` the lines it gave (a
    damaged drawing keeps those before its damage). The message is what the ``tagsift``
    program says of it.
    """

    def __init__(
        self, message: str, path: str = "", state: str = "", reason: str = "", lines: int = 0
    ) -> None:
        super().__init__(message, "drawing_skipped")
        self.path = path
        self.state = state
        self.reason = reason
        self.lines = lines

    def __reduce__(self):
        return (type(self), (self.message, self.path, self.state, self.reason, self.lines))


class TemplateError(ValueError):
    """A template that names no attribute tag, so that no line could be written.

    ``line`` is the template line the message names (the first that was ignored), 0 when none.
    """

    def __init__(self, message: str, line: int = 0) -> None:
        super().__init__(message)
        self.line = line

    def __reduce__(self):
        return (type(self), (self.args[0], self.line))


class Column(NamedTuple):
    """One column of the extract: one line of the template."""

    name: str  #: the csv header's name: "BL:NAME", or the tag as the template writes it
    type: str  #: "C" (text) or "N" (number)
    precision: int  #: an N column's decimal places
    width: int  #: the width the template gives
    attribute: bool  #: an attribute tag's column (else a block field BL:...)
    line: int  #: its line in the template


class InventoryRow(NamedTuple):
    """One tag of one block, as ``tagsift --tags`` lists it."""

    block: str
    tag: str  #: in capitals, as tags are matched
    insertions: int
    drawings: int
    width: int  #: the longest value, in characters
    numeric: bool  #: an N column writes every value that is not blank back unchanged
    sample: str  #: the first value that is not blank


class Template:
    """A template: one column a line, ``BL:NAME C008000``, ``QTY N004000``, ...

    ``text`` is the template's text: ``bytes`` as a template file holds them, or a ``str``,
    whose tags are then taken in the code page cp850 (the page of drawings that record none).
    Lines that add nothing are a :class:`TagsiftWarning` each; a template that names no
    attribute tag raises :class:`TemplateError`. ``name`` is what the warnings call it.
    """

    def __init__(self, text: str | bytes, *, name: str = "<template>") -> None:
        if isinstance(text, str):
            try:
                data = text.encode("cp850")
            except UnicodeEncodeError as error:
                raise ValueError(
                    f"{name}: {text[error.start:error.end]!r} has no character in cp850;"
                    " give the template as bytes"
                ) from None
        elif isinstance(text, (bytes, bytearray, memoryview)):
            data = bytes(text)
        else:
            raise TypeError(f"a template is a str or bytes, not {type(text).__name__}")
        self.name = name
        self._native = _tagsift.Template(data)
        for message, line in self._native.warnings:
            warnings.warn(
                TagsiftWarning(f"{name}:{message}", "template_line", line), stacklevel=2
            )
        if not self._native.ok:
            raise TemplateError(f"{name}: {self._native.error}", self._native.error_line)
        self.columns = [Column(*column) for column in self._native.columns]

    @classmethod
    def from_file(cls, path: str | bytes | os.PathLike) -> Template:
        """Reads the template file at ``path`` (any name, bytes as they are)."""
        with open(path, "rb") as file:
            data = file.read()
        return cls(data, name=os.fsdecode(path))

    @property
    def names(self) -> list[str]:
        """The column names, in order: the keys of an extract line."""
        return [column.name for column in self.columns]

    def __repr__(self) -> str:
        return f"<tagsift.Template {self.name}: {', '.join(self.names)}>"


def _template(template: Template | str | bytes | os.PathLike) -> Template:
    if isinstance(template, Template):
        return template
    if isinstance(template, (str, bytes, os.PathLike)):
        return Template.from_file(template)
    raise TypeError(
        f"template is a tagsift.Template or the path of a template file,"
        f" not {type(template).__name__}"
    )


def _names(template: Template, codepage: str) -> list[str]:
    """The column names as the extract's header has them with `codepage`: a template's bytes
    beyond ASCII are read in the page named (cp850 for "auto")."""
    if codepage.lower() == "auto":
        return template.names
    line = template._native.empty_json_line(codepage)
    return json.loads(line, object_pairs_hook=lambda pairs: [key for key, _ in pairs])


def _paths(paths) -> list[bytes]:
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    return [os.fsencode(path) for path in paths]


def _jobs(jobs: int | None) -> int:
    if jobs is None:
        return 0
    if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
        raise ValueError(f"jobs is a count of 1 or more, or None, not {jobs!r}")
    return jobs


def _reporter(stacklevel: int):
    """The callback that turns the reports of a run into warnings of the caller's code: the
    frame `stacklevel` - 1 above the native call (the loop that takes the lines of an
    extraction, the caller of a function of this module)."""

    def report(kind: str, text: str, *details) -> None:
        if kind == "drawing":
            path, state, reason, lines = details
            warning: TagsiftWarning = DrawingWarning(text, path, state, reason, lines)
        else:
            code, line = details
            warning = TagsiftWarning(text, code, line)
        warnings.warn(warning, stacklevel=stacklevel)

    return report


_report = _reporter(2)
_report_to_caller = _reporter(3)


def extract(
    paths,
    template: Template | str | bytes | os.PathLike,
    *,
    jobs: int | None = None,
    codepage: str = "auto",
    bak: bool = False,
    dataframe: bool = False,
):
    """The extract lines of the drawings at ``paths``, one dict a line.

    ``paths`` is a path or a list of paths (``str``, ``bytes`` or ``os.PathLike``): a drawing
    file, read whatever its name, or a folder searched with its subfolders for ``.dwg`` files
    (and ``.bak`` with ``bak=True``), read in order, each folder sorted by name in byte order.
    ``template`` is a :class:`Template` or the path of a template file. ``jobs`` drawings are
    read at once (``None``: ``TAGSIFT_JOBS``, else the processors); the lines are the same for
    every count. ``codepage`` is how drawing texts become ``str``: ``"auto"`` (each drawing's
    own page, else cp850) or a page for every drawing (``"cp1252"``, ...; an unknown one raises
    ``ValueError`` at the first line).

    Returns an :class:`Extraction`: an iterator of the lines that reads the drawings as they
    are asked for. Leaving a loop early, ``close()`` or the end of a ``with`` block stops the
    run; after the last line its ``status`` and ``summary`` tell how it went. With
    ``dataframe=True``, returns :func:`to_pandas` of the same instead.
    """
    if dataframe:
        return to_pandas(paths, template, jobs=jobs, codepage=codepage, bak=bak)
    tmpl = _template(template)
    return _tagsift.Extraction(
        tmpl._native, _paths(paths), _jobs(jobs), codepage, bool(bak), _report, False,
        _names(tmpl, codepage),
    )


def to_pandas(
    paths,
    template: Template | str | bytes | os.PathLike,
    *,
    jobs: int | None = None,
    codepage: str = "auto",
    bak: bool = False,
):
    """The extract of :func:`extract` as a ``pandas.DataFrame`` (pandas must be installed).

    Its columns are the template's, in order. A ``C`` column holds ``str`` (dtype ``object``:
    ``"007"`` keeps its zeros, ``"3-4"`` stays a text) and ``None`` where a value is absent; an
    ``N`` column without decimals is ``Int64`` (pandas' integers with ``<NA>`` for an absent
    value), one with decimals ``float64`` (``NaN`` where absent).
    """
    import pandas

    tmpl = _template(template)
    names = _names(tmpl, codepage)
    with _tagsift.Extraction(
        tmpl._native, _paths(paths), _jobs(jobs), codepage, bool(bak), _report_to_caller, True
    ) as rows:
        lines = list(rows)
    values = list(zip(*lines)) if lines else [() for _ in tmpl.columns]
    data = {}
    for name, column, column_values in zip(names, tmpl.columns, values):
        data[name] = _series(pandas, column, list(column_values))
    return pandas.DataFrame(data, columns=names)


def _series(pandas, column: Column, values: list):
    if column.type == "N" and column.precision == 0:
        try:
            return pandas.Series(pandas.array(values, dtype="Int64"))
        except (TypeError, ValueError, OverflowError):
            # A number beyond 64 bits, or no finite number: kept as Python values.
            return pandas.Series(values, dtype=object)
    if column.type == "N":
        return pandas.Series(values, dtype="float64")
    return pandas.Series(values, dtype=object)


def inventory(
    paths, *, jobs: int | None = None, codepage: str = "auto", bak: bool = False
) -> list[InventoryRow]:
    """The tag inventory of the drawings at ``paths`` (as ``tagsift --tags``): every block
    whose insertions carry attributes, each tag once under its block, sorted by block name and
    then in the order the tags first appear. Paths and settings as for :func:`extract`."""
    rows = _tagsift.inventory(_paths(paths), _jobs(jobs), codepage, bool(bak), _report_to_caller)
    return [InventoryRow(*row) for row in rows]


def starter_template(
    paths,
    blocks=None,
    *,
    jobs: int | None = None,
    codepage: str = "auto",
    bak: bool = False,
) -> str:
    """The text of the starter template ``tagsift --tags --starter-template`` writes for the
    drawings at ``paths``: ``BL:DWGNAME``, ``BL:PATH`` and ``BL:NAME``, then a column for every
    tag, ``N`` when every value is a number the column writes unchanged, else ``C`` as wide as
    the longest value. ``blocks`` (a name or a list of names, any letter case) limits it to the
    tags of those blocks; a name no block has, and a tag no template line can name, is a
    :class:`TagsiftWarning`. ``""`` when there is no tag. Its lines end in CR LF, and its
    tags are the drawings' own bytes taken as cp850, as :class:`Template` takes a ``str``: pass
    it to ``Template(text)``, or write the program's file byte for byte with
    ``open(name, "w", encoding="cp850", newline="")``."""
    if blocks is None:
        blocks = []
    elif isinstance(blocks, (str, bytes)):
        blocks = [blocks]
    names = [block.encode("cp850") if isinstance(block, str) else bytes(block) for block in blocks]
    text = _tagsift.starter_template(
        _paths(paths), names, _jobs(jobs), codepage, bool(bak), _report_to_caller
    )
    return text.decode("cp850")
