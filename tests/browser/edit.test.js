// zolsim edit end to end: headless Chromium edits a capture block and a
// MATLAB block on the page, applies, and the diagrams still load and run.
// Exit 77 (skipped) with the reason when a tool is missing.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const net = require('net');
const { spawn, spawnSync } = require('child_process');

function skip(why) {
  console.log('SKIPPED: ' + why);
  process.exit(77);
}

function which(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, name);
    try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (e) { /* next */ }
  }
  return '';
}

const zolsim = process.env.ZOLSIM;
const outDir = process.env.ZOL_BROWSER_OUT || path.join(os.tmpdir(), 'zolsim-browser');
const fixtures = process.env.ZOL_FIXTURES || path.join(__dirname, 'fixtures');
let playwright;
try {
  playwright = require(path.join(process.env.ZOL_NODE_MODULES || '', 'playwright-core'));
} catch (e) {
  skip('playwright-core is not installed (run make browser-deps)');
}
const chromium = process.env.ZOL_CHROMIUM || which('chromium') || which('chromium-browser');
if (!chromium) skip('no chromium on PATH (or set ZOL_CHROMIUM)');
if (!zolsim || !fs.existsSync(zolsim)) skip('zolsim is not built');

const kFormat = 1005, kBrowse = 1004, kFileName = 1003;
const kType = 1100, kUnits = 1110, kFormatCol = 1120, kDigits = 1130, kName = 1150;
const kRunCommand = 1002, kAddRunParameter = 1005;

function startEditor(diagram) {
  const child = spawn(zolsim, ['edit', diagram], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stderr.on('data', d => { err += d; });
  const url = new Promise((resolve, reject) => {
    child.stdout.on('data', d => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    child.on('exit', c => reject(new Error(`zolsim edit exited with ${c}: ${err}`)));
    setTimeout(() => reject(new Error('zolsim edit printed no address')), 20000);
  });
  return { child, url, stderr: () => err };
}

async function stopEditor(editor) {
  const exited = new Promise(r => editor.child.on('exit', (code, sig) => r({ code, sig })));
  editor.child.kill('SIGINT');
  const { code } = await exited;
  assert.strictEqual(code, 0, 'zolsim edit stops cleanly on Ctrl-C');
}

function run(args, cwd) {
  const r = spawnSync(zolsim, args, { cwd, encoding: 'utf8', timeout: 60000 });
  return { status: r.status, out: (r.stdout || '') + (r.stderr || '') };
}

function comments(text) {
  return text.split('\n').filter(l => l.includes('#')).map(l => l.slice(l.indexOf('#')));
}

async function selectedText(page, id) {
  return page.$eval(`.dialog [data-control="${id}"]`,
                    s => (s.selectedOptions[0] || {}).text || '');
}
async function disabled(page, id) {
  return page.$eval(`.dialog [data-control="${id}"]`, e => e.disabled);
}
async function shot(page, name) {
  await page.screenshot({ path: path.join(outDir, name), fullPage: true });
}

function request(url, options, body) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, options, res => {
      let data = '';
      res.on('data', d => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: data }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

/// Loopback only, no other site's pages, nothing outside the project.
async function serverRefusesOutsiders(base) {
  const port = new URL(base).port;
  const foreign = await request(base, { headers: { Host: 'attacker.example:' + port } });
  assert.strictEqual(foreign.status, 403, 'a foreign Host is refused');
  const form = await request(base + 'api/open',
      { method: 'POST', headers: { 'Content-Type': 'text/plain' } }, '{"block":"CAP"}');
  assert.strictEqual(form.status, 415, 'a call without a JSON body is refused');
  for (const folder of ['..', '../..', '/etc', 'spectra/../..']) {
    const r = JSON.parse((await request(base + 'api/files?folder=' + encodeURIComponent(folder))).body);
    assert.ok(r.error, 'listing ' + folder + ' is refused');
  }
  const inside = JSON.parse((await request(base + 'api/files?folder=spectra')).body);
  assert.strictEqual(inside.folder, 'spectra');
  // No other interface answers.
  for (const list of Object.values(os.networkInterfaces()))
    for (const a of list)
      if (a.family === 'IPv4' && !a.internal) {
        const reached = await new Promise(r => {
          const s = net.connect({ host: a.address, port: Number(port) }, () => { s.destroy(); r(true); });
          s.on('error', () => r(false));
        });
        assert.ok(!reached, 'not reachable on ' + a.address);
      }
}

async function captureBlock(context, work) {
  const diagram = path.join(work, 'capture.yaml');
  fs.copyFileSync(path.join(fixtures, 'capture.yaml'), diagram);
  fs.mkdirSync(path.join(work, 'spectra'));
  const before = fs.readFileSync(diagram, 'utf8');
  const editor = startEditor(diagram);
  const base = await editor.url;
  await serverRefusesOutsiders(base);
  const page = await context.newPage();
  page.on('request', r => assert.ok(r.url().startsWith(base), 'fetched ' + r.url()));
  await page.goto(base);
  await page.click('#blocks li[data-block="CAP"]');
  await page.waitForSelector('.dialog');
  await shot(page, 'capture-page.png');
  assert.strictEqual(await selectedText(page, kType), 'I (real)');

  // The signal format presets the grid and locks it.
  await page.selectOption(`.dialog [data-control="${kFormat}"]`, { label: 'Quellmark Signal File' });
  await page.waitForFunction(id => {
    const s = document.querySelector(`.dialog [data-control="${id}"]`);
    return s && s.selectedOptions[0] && s.selectedOptions[0].text === 'Power, dB';
  }, kType);
  assert.strictEqual(await selectedText(page, kUnits), 'dBW');
  assert.strictEqual(await selectedText(page, kType + 1), 'Phase');
  assert.strictEqual(await selectedText(page, kUnits + 1), 'Deg');
  for (let k = 0; k < 5; ++k) {
    assert.ok(await disabled(page, kType + k), `type ${k + 1} locked`);
    assert.ok(await disabled(page, kUnits + k), `units ${k + 1} locked`);
    assert.ok(await disabled(page, kName + k), `name ${k + 1} locked`);
    assert.strictEqual(await disabled(page, kFormatCol + k), k >= 2, `format ${k + 1}`);
    assert.ok(await disabled(page, kDigits + k), `digits ${k + 1}`);
  }
  await shot(page, 'capture-signal.png');

  // Browse: a file in a folder of the project, as a path relative to it.
  await page.click(`.dialog [data-control="${kBrowse}"]`);
  await page.waitForSelector('.filebox');
  assert.strictEqual(await page.$eval('#save-filter', s => s.selectedOptions[0].text),
                     'QLM signal files (*.sig)');
  await page.click('.filebox li.dir:text("spectra")');
  await page.fill('#save-name', 'tone');
  await shot(page, 'capture-browse.png');
  await page.click('#save-ok');
  await page.waitForFunction(id =>
    document.querySelector(`.dialog [data-control="${id}"]`).value === '"spectra/tone.sig"', kFileName);

  await page.click('#apply');
  await page.waitForSelector('.notice');
  const after = fs.readFileSync(diagram, 'utf8');
  assert.ok(after.includes("COLTYP: '{8,7,0,0,0}'"), after);
  assert.ok(after.includes("COLUNITS: '{21,19,6,6,6}'"), after);
  assert.ok(after.includes('FORMAT: 2'), after);
  assert.ok(after.includes(`FILEN: '"spectra/tone.sig"'`), after);
  for (const c of comments(before)) assert.ok(after.includes(c), 'comment kept: ' + c);
  await shot(page, 'capture-applied.png');

  // A text the loader refuses is shown and not written.
  await page.click('#blocks li[data-block="S1"]');
  await page.waitForSelector('table.params');
  await page.fill('table.params input[data-param="OFFFRQ"]', '1e4*(2');
  await page.press('table.params input[data-param="OFFFRQ"]', 'Tab');
  await page.click('#apply');
  await page.waitForSelector('.error');
  const error = await page.textContent('.error');
  assert.ok(/OFFFRQ/.test(error) && /expected/.test(error), error);
  assert.strictEqual(fs.readFileSync(diagram, 'utf8'), after, 'refused text not written');
  await shot(page, 'params-error.png');

  await stopEditor(editor);
  const r = run(['run', diagram], work);
  assert.strictEqual(r.status, 0, r.out);
  assert.ok(fs.existsSync(path.join(work, 'spectra', 'tone.sig')), r.out);
}

async function matlabBlock(context, work) {
  const diagram = path.join(work, 'matlab.yaml');
  fs.copyFileSync(path.join(fixtures, 'matlab.yaml'), diagram);
  const before = fs.readFileSync(diagram, 'utf8');
  const editor = startEditor(diagram);
  const base = await editor.url;
  const page = await context.newPage();
  await page.goto(base);
  await page.click('#blocks li[data-block="M1"]');
  await page.waitForSelector('.dialog');
  const tabs = await page.$$eval('.tabs button', b => b.map(x => x.dataset.tab));
  assert.deepStrictEqual(tabs, ['Outputs', 'Inputs', 'MATLAB Commands', 'Parameters']);
  await shot(page, 'matlab-outputs.png');
  await page.click('.tabs button[data-tab="Inputs"]');
  await shot(page, 'matlab-inputs.png');
  await page.click('.tabs button[data-tab="MATLAB Commands"]');
  const run_ = `.dialog [data-control="${kRunCommand}"]`;
  await page.waitForSelector(run_);
  assert.strictEqual(await page.inputValue(run_), 'out=in*');
  await page.click(run_);
  await page.press(run_, 'End');
  await page.click(`.dialog [data-control="${kAddRunParameter}"]`);
  await page.waitForSelector('.menu');
  await shot(page, 'matlab-menu.png');
  await page.click('.menu div:text("P1")');
  await page.waitForFunction(s => document.querySelector(s).value === 'out=in*%P1%', run_);
  await shot(page, 'matlab-commands.png');
  await page.click('#apply');
  await page.waitForSelector('.notice');
  const after = fs.readFileSync(diagram, 'utf8');
  assert.ok(after.includes(`RUNCMD: '"out=in*%P1%"'`), after);
  for (const c of comments(before)) assert.ok(after.includes(c), 'comment kept: ' + c);
  await stopEditor(editor);

  const r = run(['run', diagram], work);
  assert.strictEqual(r.status, 0, r.out);
  // The tone cos + j sin, scaled by P1 = 2 in MATLAB: rows (2 cos, 2 sin).
  const rows = fs.readFileSync(path.join(work, 'scaled.txt'), 'utf8').split('\n')
      .filter(l => /^-?[0-9]/.test(l)).map(l => l.split('\t').map(Number));
  assert.strictEqual(rows.length, 100, r.out);
  assert.ok(Math.abs(rows[0][0] - 2) < 1e-9 && Math.abs(rows[1][1] - 2 * Math.sin(2 * Math.PI * 1e4 / 1e6)) < 1e-9,
            JSON.stringify(rows.slice(0, 2)));
}

/// The MATLAB block loads and runs only where its class is built and
/// Octave is found.
function matlabAvailable() {
  const blocks = run(['blocks'], os.tmpdir()).out;
  return !/^\s*\d+\s+MATLAB\s.*not available/m.test(blocks) && which('octave-cli');
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zolsim-edit-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zolsim-chromium-'));
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: chromium,
    headless: true,
    viewport: { width: 1120, height: 800 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update',
           '--disable-sync'],
  });
  try {
    await captureBlock(context, work);
    if (matlabAvailable())
      await matlabBlock(context, work);
    else
      console.log('note: MATLAB blocks are not available in this build (or Octave is missing): only the capture diagram was edited and run');
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  fs.rmSync(work, { recursive: true, force: true });
  console.log('browser tests passed; screenshots in ' + outDir);
})().catch(e => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
