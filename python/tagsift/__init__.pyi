import os
from typing import Any, Iterable, Iterator, Literal, NamedTuple, Union, overload

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Paths = Union[_Path, Iterable[_Path]]
_TemplateArg = Union["Template", _Path]
Value = Union[str, int, float, None]

class TagsiftWarning(UserWarning):
    message: str
    code: str
    line: int
    def __init__(self, message: str, code: str = ..., line: int = ...) -> None: ...

class DrawingWarning(TagsiftWarning):
    path: str
    state: Literal["skipped", "damaged"]
    reason: str
    lines: int
    def __init__(
        self, message: str, path: str = ..., state: str = ..., reason: str = ..., lines: int = ...
    ) -> None: ...

class TemplateError(ValueError):
    line: int
    def __init__(self, message: str, line: int = ...) -> None: ...

class Column(NamedTuple):
    name: str
    type: Literal["C", "N"]
    precision: int
    width: int
    attribute: bool
    line: int

class InventoryRow(NamedTuple):
    block: str
    tag: str
    insertions: int
    drawings: int
    width: int
    numeric: bool
    sample: str

class Template:
    name: str
    columns: list[Column]
    def __init__(self, text: str | bytes, *, name: str = ...) -> None: ...
    @classmethod
    def from_file(cls, path: _Path) -> Template: ...
    @property
    def names(self) -> list[str]: ...

class Extraction(Iterator[dict[str, Value]]):
    def __iter__(self) -> Extraction: ...
    def __next__(self) -> dict[str, Value]: ...
    def __enter__(self) -> Extraction: ...
    def __exit__(self, *args: object) -> None: ...
    def close(self) -> None: ...
    @property
    def status(self) -> tuple[str, str] | None: ...
    @property
    def summary(self) -> dict[str, Any] | None: ...

@overload
def extract(
    paths: _Paths,
    template: _TemplateArg,
    *,
    jobs: int | None = ...,
    codepage: str = ...,
    bak: bool = ...,
    dataframe: Literal[False] = ...,
) -> Extraction: ...
@overload
def extract(
    paths: _Paths,
    template: _TemplateArg,
    *,
    jobs: int | None = ...,
    codepage: str = ...,
    bak: bool = ...,
    dataframe: Literal[True],
) -> Any: ...
def to_pandas(
    paths: _Paths,
    template: _TemplateArg,
    *,
    jobs: int | None = ...,
    codepage: str = ...,
    bak: bool = ...,
) -> Any: ...
def inventory(
    paths: _Paths, *, jobs: int | None = ..., codepage: str = ..., bak: bool = ...
) -> list[InventoryRow]: ...
def starter_template(
    paths: _Paths,
    blocks: str | bytes | Iterable[str | bytes] | None = ...,
    *,
    jobs: int | None = ...,
    codepage: str = ...,
    bak: bool = ...,
) -> str: ...
