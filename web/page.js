// The page and its worker, after the engine in tagsift.js. In a page that holds the app
// (index.html) this script runs the page; started as a worker it reads the drawings; under Node
// it does nothing (index.mjs takes createTagsift from it).

/**
 * The worker: reads the drawings the page hands over and answers with the inventory, the starter
 * template and the extract. Self-contained, as the page may start it from its own source text.
 */
function tagsiftWorker() {
  'use strict';
  let engine;
  let inventoryHandle;

  async function drawingsOf(files) {
    const drawings = [];
    for (const { name, file } of files) drawings.push({ name, bytes: new Uint8Array(await file.arrayBuffer()) });
    return drawings;
  }

  function progress(event) {
    if (event.type === 'found') postMessage({ type: 'found', found: event.found });
    if (event.type === 'drawing') {
      postMessage({ type: 'progress', done: event.done, found: event.found, report: event.report });
    }
  }

  // The engine would first fetch() its own .wasm from the data: URL it holds, which the page's
  // policy refuses (saying so in the console), and then decode it itself: the worker, which
  // connects nowhere, has no fetch.
  self.fetch = undefined;

  async function answer(request) {
    if (!engine) engine = await createTagsift();
    if (request.type === 'inventory') {
      postMessage({ type: 'loading', files: request.files.length });
      const result = engine.inventory(await drawingsOf(request.files), request.settings, progress);
      if (inventoryHandle) inventoryHandle.delete();
      inventoryHandle = result.handle;
      delete result.handle;
      return { type: 'inventory', ...result };
    }
    if (request.type === 'starter') {
      return { type: 'starter', ...inventoryHandle.starterTemplate(request.blocks) };
    }
    if (request.type === 'extract') {
      postMessage({ type: 'loading', files: request.files.length });
      const settings = { ...request.settings, formats: request.formats };
      const result = engine.extract(request.template, await drawingsOf(request.files), settings, progress);
      const outputs = result.outputs.map((bytes) => bytes.buffer);
      return [{ type: 'extract', ...result, outputs }, outputs];
    }
    throw new Error('unknown request ' + request.type);
  }

  self.onmessage = async (message) => {
    try {
      const reply = await answer(message.data);
      if (Array.isArray(reply)) postMessage(reply[0], reply[1]);
      else postMessage(reply);
    } catch (error) {
      postMessage({ type: 'failed', text: String(error && error.message ? error.message : error) });
    }
  };
}

/** The page: choosing the drawings, the inventory, the template, the extract and its downloads. */
function tagsiftPage(app, scriptUrl) {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const state = {
    files: [], // {name: the path as found, file: File}, in the order the command line reads them
    rows: [],
    result: null, // the last extract: {outputs, formats, columns}
    busy: false,
  };

  // --- The worker ---------------------------------------------------------------------------

  function startWorker() {
    try {
      return new Worker(scriptUrl);
    } catch (error) {
      // A page opened from a local folder may not start a worker from a file: it gets one made
      // of this script's own functions.
      const source = 'var _scriptDir;\nvar createTagsift = ' + createTagsift.toString() + ';\n' +
        tagsiftWorker.toString() + '\ntagsiftWorker();\n';
      return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    }
  }
  const worker = startWorker();
  let pending = null; // {resolve, reject, onProgress}
  worker.onmessage = (message) => {
    const data = message.data;
    if (!pending) return;
    if (data.type === 'loading') return showProgress(0, data.files, 'Loading ' + plural(data.files, 'file'));
    if (data.type === 'found') return showProgress(0, data.found);
    if (data.type === 'progress') return showProgress(data.done, data.found, null, data.report);
    const { resolve, reject } = pending;
    pending = null;
    if (data.type === 'failed') reject(new Error(data.text));
    else resolve(data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (pending) {
      pending.reject(new Error(event.message || 'the worker stopped'));
      pending = null;
    } else {
      showError('The engine could not be started: ' + (event.message || 'unknown error'));
    }
  };
  function ask(request) {
    return new Promise((resolve, reject) => {
      pending = { resolve, reject };
      worker.postMessage(request);
    });
  }

  // --- Small helpers ------------------------------------------------------------------------

  const numberFormat = new Intl.NumberFormat('en-US');
  function plural(count, word) {
    return numberFormat.format(count) + ' ' + word + (count === 1 ? '' : 's');
  }
  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }
  function showError(text) {
    const box = $('error');
    box.textContent = text;
    box.hidden = !text;
  }
  function setBusy(busy) {
    state.busy = busy;
    for (const id of ['pick-files', 'pick-folder', 'extract', 'download-csv', 'download-jsonl']) {
      $(id).disabled = busy;
    }
    app.setAttribute('aria-busy', busy ? 'true' : 'false');
  }
  function settings() {
    return { codepage: $('codepage').value, bak: $('bak').checked };
  }

  // --- Progress and the drawings not read whole -------------------------------------------------

  let problemsShown = 0;
  function showProgress(done, found, text, report) {
    const bar = $('progress');
    bar.max = Math.max(found, 1);
    bar.value = done;
    $('progress-text').textContent = text || (numberFormat.format(done) + ' of ' + plural(found, 'drawing') + ' done');
    if (report && report.state !== 'read') addProblem(report.text);
  }
  function clearProblems() {
    $('problems').replaceChildren();
    $('warnings').replaceChildren();
    problemsShown = 0;
    $('problems-section').hidden = true;
  }
  function addProblem(text) {
    $('problems').append(element('li', text));
    ++problemsShown;
    $('problems-section').hidden = false;
  }
  function showWarnings(warnings) {
    const list = $('warnings');
    list.replaceChildren();
    for (const warning of warnings) list.append(element('li', warning.text));
    if (warnings.length) $('problems-section').hidden = false;
  }

  // --- Choosing the drawings ----------------------------------------------------------------

  const encoder = new TextEncoder();
  /** Byte order of the UTF-8 names, component by component, as the command line reads folders. */
  function comparePaths(a, b) {
    const left = a.parts, right = b.parts;
    for (let i = 0; i < Math.min(left.length, right.length); ++i) {
      const x = left[i], y = right[i];
      for (let j = 0; j < Math.min(x.length, y.length); ++j) if (x[j] !== y[j]) return x[j] - y[j];
      if (x.length !== y.length) return x.length - y.length;
    }
    return left.length - right.length;
  }
  /** Whether a file found in a folder is read: a drawing's name, no hidden part. */
  function wanted(path, inFolder) {
    const parts = path.split('/');
    if (parts.some((part) => part.startsWith('.'))) return false;
    if (!inFolder) return true;
    const name = parts[parts.length - 1].toLowerCase();
    return name.endsWith('.dwg') || (settings().bak && name.endsWith('.bak'));
  }
  function choose(found) {
    const seen = new Set();
    const chosen = [];
    for (const item of found) {
      if (seen.has(item.name) || !wanted(item.name, item.inFolder)) continue;
      seen.add(item.name);
      chosen.push({ name: item.name, file: item.file, parts: item.name.split('/').map((part) => encoder.encode(part)) });
    }
    chosen.sort(comparePaths);
    state.files = chosen.map(({ name, file }) => ({ name, file }));
    $('chosen').textContent = state.files.length
      ? plural(state.files.length, 'drawing') + ' chosen' + (state.files.length === 1 ? ': ' + state.files[0].name : '')
      : 'No drawing among the files chosen.';
    if (state.files.length) takeInventory();
  }

  function filesOfInput(input) {
    return Array.from(input.files, (file) => {
      const path = file.webkitRelativePath || file.name;
      return { name: path, file, inFolder: Boolean(file.webkitRelativePath) };
    });
  }
  $('pick-files').addEventListener('change', (event) => choose(filesOfInput(event.target)));
  $('pick-folder').addEventListener('change', (event) => choose(filesOfInput(event.target)));

  // Dropped files and folders; a folder is read with its subfolders.
  function readEntries(reader) {
    return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
  }
  async function walk(entry, path, inFolder, found) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      found.push({ name: path, file, inFolder });
    } else if (entry.isDirectory && !entry.name.startsWith('.')) {
      const reader = entry.createReader();
      for (let batch = await readEntries(reader); batch.length; batch = await readEntries(reader)) {
        for (const child of batch) await walk(child, path + '/' + child.name, true, found);
      }
    }
  }
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (state.busy) return;
    const found = [];
    const items = Array.from(event.dataTransfer.items || []);
    const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    if (entries.every(Boolean)) {
      for (const entry of entries) await walk(entry, entry.name, false, found);
    } else {
      for (const file of event.dataTransfer.files) found.push({ name: file.name, file, inFolder: false });
    }
    choose(found);
  });
  $('bak').addEventListener('change', () => {
    if (state.files.length) showError('The .bak choice applies to the drawings chosen next.');
  });

  // --- The inventory and the template ---------------------------------------------------------

  async function takeInventory() {
    showError('');
    clearProblems();
    for (const id of ['inventory-section', 'template-section', 'result-section']) $(id).hidden = true;
    state.result = null;
    setBusy(true);
    try {
      const result = await ask({ type: 'inventory', files: state.files, settings: settings() });
      showProgress(result.summary.done, result.summary.found, null);
      showWarnings(result.warnings);
      state.rows = result.rows;
      $('inventory-summary').textContent = result.summaryText;
      showInventory();
      $('inventory-section').hidden = false;
      $('template-section').hidden = false;
      if (result.rows.length) await makeTemplate();
      else $('template').value = '';
    } catch (error) {
      showError('The drawings could not be read: ' + error.message);
    } finally {
      setBusy(false);
    }
  }

  function showInventory() {
    const body = $('inventory').tBodies[0];
    body.replaceChildren();
    state.rows.forEach((row, index) => {
      const tr = document.createElement('tr');
      const use = document.createElement('td');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = true;
      box.id = 'use-' + index;
      box.dataset.index = String(index);
      box.setAttribute('aria-label', 'Use tag ' + row.tag + ' of block ' + row.block);
      box.addEventListener('change', () => makeTemplate());
      use.append(box);
      tr.append(use);
      const cells = [row.block, row.tag, numberFormat.format(row.insertions), numberFormat.format(row.drawings),
        numberFormat.format(row.width), row.numeric ? 'yes' : 'no', row.sample];
      cells.forEach((text, column) => tr.append(element(column === 1 ? 'th' : 'td', text,
        column >= 2 && column <= 4 ? 'number' : undefined)));
      tr.children[2].setAttribute('scope', 'row');
      body.append(tr);
    });
    $('inventory-empty').hidden = state.rows.length > 0;
  }

  function selectedRows() {
    return state.rows.filter((row, index) => $('use-' + index).checked);
  }

  /** The starter template of the ticked blocks, without the tags that are not ticked. */
  async function makeTemplate() {
    const rows = selectedRows();
    if (!rows.length) {
      $('template').value = '';
      return;
    }
    const blocks = [...new Set(rows.map((row) => row.block))];
    const tags = new Set(rows.map((row) => row.tag.toUpperCase()));
    const reply = await ask({ type: 'starter', blocks });
    const lines = reply.text.split(/\r?\n/).filter((line) => {
      const name = line.split(' ')[0];
      return line === '' || name.toUpperCase().startsWith('BL:') || tags.has(name.toUpperCase());
    });
    $('template').value = lines.join('\n');
  }

  $('template-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    $('template').value = await file.text();
    $('template-note').textContent = 'Template ' + file.name + ' loaded.';
  });

  // --- The extract and its downloads ----------------------------------------------------------

  function csvFormat() {
    const delimiter = $('delimiter').value;
    return { format: 'csv', delimiter: delimiter === 'tab' ? '\t' : delimiter, bom: $('bom').checked,
      header: $('header').checked, escapeFormulas: $('escape-formulas').checked };
  }
  function sameFormat(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
  }

  async function extract() {
    showError('');
    clearProblems();
    setBusy(true);
    const formats = [csvFormat(), { format: 'jsonl' }];
    try {
      const request = { type: 'extract', template: $('template').value, files: state.files,
        settings: settings(), formats };
      const result = await ask(request);
      if (result.status.severity === 'fatal') {
        showError('Nothing was extracted: ' + result.status.text);
        $('result-section').hidden = true;
        state.result = null;
        return null;
      }
      showProgress(result.summary.done, result.summary.found, null);
      showWarnings(result.template.warnings.concat(result.warnings));
      state.result = { outputs: result.outputs, formats, template: request.template, settings: request.settings };
      $('result-summary').textContent = result.summaryText;
      showPreview(result.outputs[1], result.template.columns);
      $('result-section').hidden = false;
      return state.result;
    } catch (error) {
      showError('The extract could not be made: ' + error.message);
      return null;
    } finally {
      setBusy(false);
    }
  }
  $('extract').addEventListener('click', () => extract());

  const previewLines = 50;
  function showPreview(jsonl, columns) {
    const table = $('preview');
    const head = table.tHead.rows[0];
    head.replaceChildren(...columns.map((column) => {
      const th = element('th', column.name);
      th.scope = 'col';
      return th;
    }));
    const body = table.tBodies[0];
    body.replaceChildren();
    const text = new TextDecoder().decode(jsonl);
    const lines = text.split('\n').filter(Boolean);
    for (const line of lines.slice(0, previewLines)) {
      const values = JSON.parse(line);
      const tr = document.createElement('tr');
      for (const column of columns) {
        const value = values[column.name];
        tr.append(element('td', value === null ? '' : String(value), column.type === 'N' ? 'number' : undefined));
      }
      body.append(tr);
    }
    $('preview-caption').textContent = lines.length > previewLines
      ? 'The first ' + previewLines + ' of ' + plural(lines.length, 'line')
      : plural(lines.length, 'line');
  }

  async function download(index, name, type) {
    let result = state.result;
    // The template, the reading or the csv choices changed since the extract: it is made again.
    const changed = result && (result.template !== $('template').value ||
      !sameFormat(result.settings, settings()) || (index === 0 && !sameFormat(result.formats[0], csvFormat())));
    if (changed) result = await extract();
    if (!result) return;
    const url = URL.createObjectURL(new Blob([result.outputs[index]], { type }));
    const link = element('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  $('download-csv').addEventListener('click', () => download(0, 'extract.csv', 'text/csv'));
  $('download-jsonl').addEventListener('click', () => download(1, 'extract.jsonl', 'application/jsonl'));

  app.dataset.ready = 'true';
}

if (typeof document !== 'undefined') {
  const app = document.getElementById('tagsift-app');
  if (app && document.currentScript) tagsiftPage(app, document.currentScript.src);
} else if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  tagsiftWorker();
}
