// TAGSIFT for JavaScript: the extract, the tag inventory and the starter template of drawings
// held in memory, in Node and in pages, by the engine built to WebAssembly (tagsift.js, the
// .wasm inside it). Nothing is read from or sent to anywhere but the bytes handed in.

let engine;

/** The engine, made once per process (or page) and shared by every call. */
function load() {
  if (!engine) engine = loadFactory().then((createTagsift) => createTagsift());
  return engine;
}

async function loadFactory() {
  if (typeof globalThis.createTagsift === 'function') return globalThis.createTagsift;
  if (typeof process === 'object' && process.versions && process.versions.node) {
    const { createRequire } = await import('node:module');
    return createRequire(import.meta.url)('./tagsift.js');
  }
  // A page: the engine is a classic script beside this module.
  await new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = new URL('./tagsift.js', import.meta.url).href;
    script.onload = resolve;
    script.onerror = () => reject(new Error('tagsift.js could not be loaded'));
    document.head.appendChild(script);
  });
  return globalThis.createTagsift;
}

/** A call that could not be done: a template that gives no line, a setting that cannot be used. */
export class TagsiftError extends Error {
  constructor(status) {
    super(status.text);
    this.name = 'TagsiftError';
    this.code = status.code;
    this.severity = status.severity;
    this.line = status.line;
  }
}

function drawingsOf(files) {
  if (!Array.isArray(files)) throw new TypeError('files must be an array of {name, bytes}');
  return files.map((file) => {
    if (!file || typeof file.name !== 'string') throw new TypeError('every file needs a name');
    let bytes = file.bytes;
    if (bytes instanceof ArrayBuffer) bytes = new Uint8Array(bytes);
    if (!(bytes instanceof Uint8Array)) throw new TypeError(`${file.name}: bytes must be a Uint8Array`);
    return { name: file.name, bytes };
  });
}

function progressOf(options) {
  const onProgress = options.onProgress;
  if (typeof onProgress !== 'function') return undefined;
  return (event) => {
    if (event.type === 'drawing') onProgress({ done: event.done, found: event.found, report: event.report });
  };
}

function settingsOf(options) {
  const settings = {};
  if (options.codepage !== undefined) settings.codepage = String(options.codepage);
  if (options.bak !== undefined) settings.bak = Boolean(options.bak);
  return settings;
}

function formatOf(options) {
  const format = { format: options.format === 'jsonl' ? 'jsonl' : 'csv' };
  if (options.format !== undefined && options.format !== 'csv' && options.format !== 'jsonl') {
    throw new TypeError(`format must be csv or jsonl, not ${options.format}`);
  }
  if (options.delimiter !== undefined) {
    const delimiter = options.delimiter === 'tab' ? '\t' : String(options.delimiter);
    if (delimiter.length !== 1 || delimiter.charCodeAt(0) > 0x7f) {
      throw new TypeError('delimiter must be one ASCII character or "tab"');
    }
    format.delimiter = delimiter;
  }
  for (const name of ['bom', 'header', 'escapeFormulas']) {
    if (options[name] !== undefined) format[name] = Boolean(options[name]);
  }
  return format;
}

function fail(status) {
  if (status.severity === 'fatal') throw new TagsiftError(status);
}

/**
 * The extract of `files` as `template` says: one line per block insertion with attributes, in
 * csv (the default) or jsonl, byte for byte what `tagsift -t TEMPLATE -o FILE` writes.
 */
export async function extract(template, files, options = {}) {
  if (typeof template !== 'string') throw new TypeError('template must be the text of a template');
  const tagsift = await load();
  const formats = options.formats ? options.formats.map(formatOf) : [formatOf(options)];
  const result = tagsift.extract(template, drawingsOf(files),
    { ...settingsOf(options), formats }, progressOf(options));
  fail(result.status);
  return {
    status: result.status,
    columns: result.template.columns,
    templateWarnings: result.template.warnings,
    bytes: result.outputs[0],
    outputs: result.outputs,
    drawings: result.drawings,
    warnings: result.warnings,
    summary: result.summary,
    summaryText: result.summaryText,
  };
}

const handles = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry((handle) => handle.delete()) : undefined;

/** The tag inventory of `files`: every block with attributes and its tags, as `tagsift --tags`. */
export async function inventory(files, options = {}) {
  const tagsift = await load();
  const result = tagsift.inventory(drawingsOf(files), settingsOf(options), progressOf(options));
  const handle = result.handle;
  if (result.status.severity === 'fatal') {
    handle.delete();
    fail(result.status);
  }
  const value = {
    status: result.status,
    rows: result.rows,
    drawings: result.drawings,
    warnings: result.warnings,
    summary: result.summary,
    summaryText: result.summaryText,
    /** The starter template of the blocks named (any letter case), of every block when none. */
    starterTemplate(blocks = []) {
      return handle.starterTemplate(blocks.map(String)).text;
    },
    /** The bytes of `tagsift --tags -f FORM -o FILE`: 'table', 'csv' or 'jsonl'. */
    text(form = 'table', textOptions = {}) {
      return handle.text(form, formatOf(textOptions));
    },
  };
  if (handles) handles.register(value, handle);
  return value;
}

/** The starter template `tagsift --tags --starter-template` writes for `files`. */
export async function starterTemplate(files, options = {}) {
  return (await inventory(files, options)).starterTemplate(options.blocks || []);
}

/** The engine's version, as `tagsift --version` shows it. */
export async function version() {
  return (await load()).version();
}
