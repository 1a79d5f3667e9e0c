// The JavaScript module (index.mjs of the WebAssembly build) under Node: its extracts, inventory
// and starter templates of drawings in memory are byte for byte what tagsift writes over the
// same files. Run by tests/web/run.sh, which gives the folders and programs in the environment.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const env = process.env;
const tagsift = await import(pathToFileURL(path.join(env.TAGSIFT_WEB, 'index.mjs')).href);

let scratch;
let drawings; // {name, bytes}: the names relative to `scratch`, in the order tagsift reads them

/** The file tagsift writes with `args` (which name the drawings), run in `cwd`. */
function written(args, out, cwd) {
  fs.rmSync(out, { force: true });
  const run = spawnSync(env.TAGSIFT_PROGRAM, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  assert.ok(run.status === 0 || run.status === 1, `tagsift ${args.join(' ')}: status ${run.status}\n${run.stderr}`);
  return fs.readFileSync(out);
}

/** tagsift's output file (-o) for `args`. */
function commandLine(args, cwd = scratch) {
  const out = path.join(scratch, 'out.tagsift');
  return written([...args, '-o', out], out, cwd);
}

/** tagsift's starter template for `args`. */
function starterOf(args, cwd = scratch) {
  const out = path.join(scratch, 'STARTER.TXT');
  return written(['--tags', '--starter-template', out, ...args], out, cwd).toString('latin1');
}

function writeTemplate(text) {
  fs.writeFileSync(path.join(scratch, 'T.TXT'), text);
  return 'T.TXT';
}

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tagsift-web-'));
  const made = (program, ...args) => {
    const run = spawnSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    assert.equal(run.status, 0, `${program}: ${run.stderr}`);
  };
  fs.mkdirSync(path.join(scratch, 'SAMPLES'));
  made(env.TAGSIFT_MAKE_SAMPLES, path.join(scratch, 'SAMPLES'));
  fs.mkdirSync(path.join(scratch, 'archive'));
  made(env.TAGSIFT_MAKE_ARCHIVE, 'archive', path.join(scratch, 'archive'), '6');
  const names = [
    ...fs.readdirSync(path.join(scratch, 'SAMPLES')).sort().map((name) => `SAMPLES/${name}`),
    ...fs.readdirSync(path.join(scratch, 'archive')).sort().map((name) => `archive/${name}`),
  ];
  // A drawing with a damaged record among its entities, and a file that is no drawing.
  const damaged = fs.readFileSync(path.join(scratch, 'archive', 'D0000002.DWG'));
  damaged[damaged.readUInt32LE(0x14) + 200] = 0xee;
  fs.writeFileSync(path.join(scratch, 'hit.dwg'), damaged);
  fs.writeFileSync(path.join(scratch, 'notes.dwg'), 'Meeting notes\r\n3 pumps\r\n');
  names.push('hit.dwg', 'notes.dwg');
  drawings = names.map((name) => ({ name, bytes: fs.readFileSync(path.join(scratch, name)) }));
});

after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const bomTemplate = fs.readFileSync(path.join(env.TAGSIFT_SOURCE, 'examples', 'BOMTPL.TXT'), 'latin1');

describe('the module writes what tagsift writes', () => {
  const cases = [
    { name: 'csv as a named file gets it', args: [], options: {} },
    { name: 'csv with a semicolon, no byte order mark, no header, formulas escaped',
      args: ['--delimiter', ';', '--no-bom', '--no-header', '--escape-formulas'],
      options: { delimiter: ';', bom: false, header: false, escapeFormulas: true } },
    { name: 'csv with tabs', args: ['--delimiter', 'tab'], options: { delimiter: 'tab' } },
    { name: 'jsonl', args: ['-f', 'jsonl'], options: { format: 'jsonl' } },
  ];
  for (const { name, args, options } of cases) {
    test(name, async () => {
      const expected = commandLine(['-t', writeTemplate(bomTemplate), ...args, ...drawings.map((d) => d.name)]);
      const result = await tagsift.extract(bomTemplate, drawings, options);
      assert.equal(Buffer.from(result.bytes).toString('latin1'), expected.toString('latin1'));
    });
  }

  test('the reports, the summary and the progress of a run', async () => {
    const seen = [];
    const result = await tagsift.extract(bomTemplate, drawings, { onProgress: (p) => seen.push(p) });
    assert.equal(result.status.severity, 'warn');
    assert.deepEqual(seen.map((p) => p.done), drawings.map((_, i) => i + 1));
    assert.ok(seen.every((p) => p.found === drawings.length));
    assert.deepEqual(result.drawings.map((d) => [d.path, d.state]), [['hit.dwg', 'damaged'], ['notes.dwg', 'skipped']]);
    assert.match(result.drawings[0].text, /^hit\.dwg: damaged: a record at byte [0-9]+ does not hold its fields whole and is passed; [0-9]+ lines kept$/);
    assert.match(result.drawings[1].text, /^notes\.dwg: not a drawing \(it begins with "Meeting notes/);
    assert.match(result.summaryText, new RegExp(`^${drawings.length} drawings, [0-9,]+ lines, 1 damaged, 1 not a drawing, `));
    // Several forms of one reading are each what one run writes.
    const both = await tagsift.extract(bomTemplate, drawings, { formats: [{ format: 'jsonl' }, { bom: false }] });
    assert.deepEqual(both.outputs[0], (await tagsift.extract(bomTemplate, drawings, { format: 'jsonl' })).bytes);
    assert.deepEqual(both.outputs[1], (await tagsift.extract(bomTemplate, drawings, { bom: false })).bytes);
  });

  test('the inventory and the starter template', async () => {
    const names = drawings.map((d) => d.name);
    const inventory = await tagsift.inventory(drawings);
    assert.ok(inventory.rows.length > 0);
    for (const form of ['table', 'csv', 'jsonl']) {
      const expected = commandLine(['--tags', '-f', form, ...names]);
      assert.equal(Buffer.from(inventory.text(form)).toString('latin1'), expected.toString('latin1'), form);
    }
    assert.equal(inventory.starterTemplate(['pump']), starterOf(['--block', 'pump', ...names]));
    const starter = await tagsift.starterTemplate(drawings);
    assert.equal(starter, starterOf(names));
    // The starter template extracts every value as the command line does.
    const expected = commandLine(['-t', writeTemplate(starter), '-f', 'jsonl', ...names]);
    assert.deepEqual(Buffer.from((await tagsift.extract(starter, drawings, { format: 'jsonl' })).bytes), expected);
  });
});

test('the real drawings give what tagsift gives', { skip: !fs.existsSync(env.TAGSIFT_SHARED_DWG || '') && `no real drawings in ${env.TAGSIFT_SHARED_DWG}` }, async () => {
  const folder = env.TAGSIFT_SHARED_DWG;
  const names = fs.readdirSync(folder).filter((n) => /\.dwg$/i.test(n)).sort();
  const real = names.map((name) => ({ name, bytes: fs.readFileSync(path.join(folder, name)) }));
  const starter = await tagsift.starterTemplate(real);
  assert.equal(starter, starterOf(names, folder));
  const template = path.join(scratch, 'REAL.TXT');
  fs.writeFileSync(template, starter);
  for (const [args, options] of [[[], {}], [['-f', 'jsonl'], { format: 'jsonl' }]]) {
    const expected = commandLine(['-t', template, ...args, ...names], folder);
    const result = await tagsift.extract(starter, real, options);
    assert.deepEqual(Buffer.from(result.bytes), expected);
  }
});

// The engine's C library converts fewer code pages than the host's: a page it cannot convert is
// refused as the command line refuses it, never written with its letters lost.
test('every code page converts as tagsift does, or is refused', async () => {
  const bytes = Buffer.from(drawings.find((d) => d.name === 'SAMPLES/PUMPSTN.DWG').bytes);
  const at = bytes.indexOf('Centrifugal');
  Buffer.from([0x80, 0x9f, 0xa0, 0xb5, 0xc7, 0xd0, 0xe9, 0xff]).copy(bytes, at + 1);
  fs.writeFileSync(path.join(scratch, 'HIGH.DWG'), bytes);
  const template = writeTemplate(bomTemplate);
  let converted = 0;
  for (const page of ['cp437', 'cp850', 'cp852', 'cp855', 'cp857', 'cp860', 'cp861', 'cp863', 'cp864',
    'cp865', 'cp866', 'cp869', 'cp874', 'cp1250', 'cp1251', 'cp1252', 'cp1253', 'cp1254', 'cp1256',
    'cp1257', 'latin1', 'utf8']) {
    const expected = commandLine(['-t', template, '-f', 'jsonl', '--codepage', page, 'HIGH.DWG']);
    try {
      const result = await tagsift.extract(bomTemplate, [{ name: 'HIGH.DWG', bytes }], { format: 'jsonl', codepage: page });
      assert.deepEqual(Buffer.from(result.bytes), expected, page);
      ++converted;
    } catch (error) {
      assert.ok(error instanceof tagsift.TagsiftError, `${page}: ${error}`);
      assert.equal(error.message, `code page ${page} cannot be converted on this system`);
    }
  }
  assert.ok(converted >= 5, `${converted} pages converted`);
});

test('a template that gives no line is an error, and nothing is read', async () => {
  let progressed = false;
  await assert.rejects(
    tagsift.extract('BL:NAME C010000\nPART_NO\n', drawings, { onProgress: () => { progressed = true; } }),
    (error) => {
      assert.ok(error instanceof tagsift.TagsiftError);
      assert.equal(error.code, 'noColumn');
      assert.equal(error.severity, 'fatal');
      assert.equal(error.line, 2);
      assert.match(error.message, /no attribute tag/);
      return true;
    });
  assert.equal(progressed, false);
  await assert.rejects(tagsift.extract(bomTemplate, [{ name: 'a.dwg', bytes: 'text' }]), TypeError);
  await assert.rejects(tagsift.extract(bomTemplate, drawings, { codepage: 'cp9999' }),
    (error) => error instanceof tagsift.TagsiftError && error.code === 'setting');
});

test('the version is the program\'s', async () => {
  const program = spawnSync(env.TAGSIFT_PROGRAM, ['--version']).stdout.toString().split('\n')[0];
  assert.equal(`tagsift ${await tagsift.version()}`, program);
  const packageJson = JSON.parse(fs.readFileSync(path.join(env.TAGSIFT_WEB, 'package.json'), 'utf8'));
  assert.match(`${packageJson.version}`, new RegExp(`^${(await tagsift.version()).replace('.', '\\.')}(\\.0)?$`));
});

test('runs in one process do not see each other', async () => {
  const first = await tagsift.extract(bomTemplate, drawings);
  const other = await tagsift.extract('BL:DWGNAME C010000\nDESC C030000\n', drawings.slice(2, 4), { format: 'jsonl' });
  await tagsift.inventory(drawings.slice(0, 1));
  const again = await tagsift.extract(bomTemplate, drawings);
  assert.deepEqual(again.bytes, first.bytes);
  assert.deepEqual(again.summary.lines, first.summary.lines);
  assert.notDeepEqual(other.bytes, first.bytes);
});
