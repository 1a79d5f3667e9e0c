// TAGSIFT for JavaScript: the types of index.mjs.

/** A drawing held in memory; `name` is its path as BL:PATH, BL:DWGNAME and the reports show it. */
export interface DrawingFile {
  name: string;
  bytes: Uint8Array | ArrayBuffer;
}

export type Severity = 'ok' | 'warn' | 'fatal';

export type StatusCode =
  | 'ok' | 'templateLine' | 'noColumn' | 'setting' | 'path' | 'drawingSkipped' | 'tagUnmatched'
  | 'noLine' | 'tagLeftOut' | 'codepage' | 'notANumber' | 'outOfMemory' | 'threads' | 'stopped'
  | 'valueCut' | 'output' | 'templateFile' | 'nextSheet';

/** An outcome; `text` is what the command line says after "tagsift: ". */
export interface Status {
  code: StatusCode;
  severity: Severity;
  text: string;
  /** The template line it is about; 0 when none. */
  line: number;
}

/** The report of a drawing that was not read whole. */
export interface DrawingReport {
  path: string;
  state: 'read' | 'damaged' | 'skipped';
  reason: string;
  text: string;
  /** Lines kept (for the inventory, insertions with attributes). */
  lines: number;
}

export interface Summary {
  found: number;
  done: number;
  lines: number;
  countsInsertions: boolean;
  damaged: number;
  unreadable: number;
  otherVersion: number;
  notDrawing: number;
  seconds: number;
}

export interface Progress {
  done: number;
  found: number;
  report: DrawingReport;
}

export interface ReadOptions {
  /** "auto" (the page each drawing records, else cp850), or one page for every drawing. */
  codepage?: string;
  /** Called after each drawing. */
  onProgress?: (progress: Progress) => void;
}

export interface FormatOptions {
  format?: 'csv' | 'jsonl';
  /** csv: one ASCII character, or "tab"; default ",". */
  delimiter?: string;
  /** csv: the UTF-8 byte order mark first; default true, as a file the command line names. */
  bom?: boolean;
  /** csv: the line of column names first; default true. */
  header?: boolean;
  /** csv: an apostrophe before a text a spreadsheet would take for a formula. */
  escapeFormulas?: boolean;
}

export interface ExtractOptions extends ReadOptions, FormatOptions {
  /** Several forms of the same extract in one reading; `outputs` then holds one for each. */
  formats?: FormatOptions[];
}

export interface Column {
  name: string;
  type: 'C' | 'N';
  width: number;
  precision: number;
  attribute: boolean;
  line: number;
}

export interface ExtractResult {
  status: Status;
  columns: Column[];
  /** Template lines that add nothing. */
  templateWarnings: Status[];
  /** The extract, as `tagsift -t TEMPLATE -o FILE` writes it. */
  bytes: Uint8Array;
  outputs: Uint8Array[];
  /** The drawings that were skipped or damaged. */
  drawings: DrawingReport[];
  warnings: Status[];
  summary: Summary;
  /** The summary line of the command line, without "tagsift: ". */
  summaryText: string;
}

export interface InventoryRow {
  block: string;
  tag: string;
  insertions: number;
  drawings: number;
  width: number;
  numeric: boolean;
  sample: string;
}

export interface InventoryResult {
  status: Status;
  rows: InventoryRow[];
  drawings: DrawingReport[];
  warnings: Status[];
  summary: Summary;
  summaryText: string;
  /** The starter template of the blocks named (any letter case), of every block when none. */
  starterTemplate(blocks?: string[]): string;
  /** The bytes `tagsift --tags -f FORM -o FILE` writes. */
  text(form?: 'table' | 'csv' | 'jsonl', options?: FormatOptions): Uint8Array;
}

/** A call that could not be done; `code` and `line` say why and where. */
export class TagsiftError extends Error {
  code: StatusCode;
  severity: Severity;
  line: number;
}

/** Throws TagsiftError when the template gives no line or a setting cannot be used. */
export function extract(template: string, files: DrawingFile[], options?: ExtractOptions): Promise<ExtractResult>;
export function inventory(files: DrawingFile[], options?: ReadOptions): Promise<InventoryResult>;
export function starterTemplate(files: DrawingFile[], options?: ReadOptions & { blocks?: string[] }): Promise<string>;
export function version(): Promise<string>;
