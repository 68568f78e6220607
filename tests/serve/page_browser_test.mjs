// The bench page in a real browser (Debian's Chromium, headless, driven by
// Playwright): a key clicked on the speeds unit, the power switch, the demo
// flight at high speed with its callouts, a malformed request refused, and
// the session saved with the record button.
// With BENCH_SCREENSHOT=FILE it also leaves a picture of the bench there.
//
// Environment (set by the CTest registration): PANELHOST, the built program;
// PLAYWRIGHT_CORE, the npm module's folder; CHROMIUM, the browser.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { createInterface } from 'node:readline';

const GUARD_MS = 30000;   // against a hang only; nothing here is timed
const CDU_SCREEN = { x: 60, y: 45, width: 190, height: 150 };   // inside the screen, gauge pixels
const PROGRESS_PAGE = 0x4400;
const EPR_COVER = 0x1800;
const CDU_SCREEN_COVER = 0x5000;

function need(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run this test through ctest)`);
  return value;
}

function loadPlaywright() {
  const moduleDir = need('PLAYWRIGHT_CORE');
  if (!existsSync(path.join(moduleDir, 'package.json'))) {
    const build = path.resolve(moduleDir, '..', '..', '..');
    throw new Error(`playwright-core is not installed in ${moduleDir}: run tools/install-browser-test.sh ${build}`);
  }
  return createRequire(path.join(moduleDir, 'package.json'))('./index.js');
}

// ---- the bench program ----------------------------------------------------

function startServer(program) {
  const child = spawn(program, ['serve', '--listen', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const found = line.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    child.on('error', reject);
    exited.then(({ code }) => reject(new Error(`panelhost serve ended (status ${code}) before it listened`)));
  });
  return { child, exited, address };
}

async function stopServer(bench) {
  if (bench.child.exitCode !== null || bench.child.signalCode !== null) return bench.exited;
  bench.child.kill('SIGTERM');
  const guard = setTimeout(() => bench.child.kill('SIGKILL'), GUARD_MS);
  const result = await bench.exited;
  clearTimeout(guard);
  return result;
}

// ---- checks ---------------------------------------------------------------

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? 'ok' : 'FAILED'}: ${what}`);
  if (!condition) failures += 1;
}
// After a wait that throws when what it waits for never comes.
const saw = (what) => console.log(`ok: ${what}`);

// Polls the page's state until `test` holds for it; returns that state.
async function stateWhere(page, test, what) {
  const deadline = Date.now() + GUARD_MS;
  for (;;) {
    const state = await page.evaluate(async () => (await fetch('/api/state')).json());
    if (test(state)) return state;
    if (Date.now() > deadline) throw new Error(`the state never showed ${what}`);
    await page.waitForTimeout(50);
  }
}

function element(state, gauge, resource) {
  return state.gauges.find((g) => g.name === gauge).elements.find((e) => e.resource === resource);
}

// The canvas once it shows a picture of a cycle after `cycle`.
async function pictureAfter(page, cycle) {
  await page.waitForFunction((c) => Number(document.getElementById('panel').dataset.cycle) > c, cycle,
    { timeout: GUARD_MS });
}

// Fraction of near-black pixels, and the pixels themselves, in a panel
// rectangle of the canvas.
async function readPixels(page, box) {
  return page.evaluate((b) => {
    const data = document.getElementById('panel').getContext('2d').getImageData(b.x, b.y, b.width, b.height).data;
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] < 24 && data[i + 1] < 24 && data[i + 2] < 24) dark += 1;
    return { dark: dark / (data.length / 4), pixels: Array.from(data) };
  }, box);
}

function differingShare(a, b) {
  let differing = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 48) differing += 1;
  }
  return differing / (a.length / 4);
}

function inPanel(gauge, rect) {
  return { x: gauge.x + rect.x, y: gauge.y + rect.y, width: rect.width, height: rect.height };
}

// A panel point as a mouse position on the scaled canvas.
async function pagePoint(page, point) {
  const canvas = await page.locator('#panel').boundingBox();
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('panel');
    return { w: canvas.width, h: canvas.height };
  });
  return { x: canvas.x + (point.x + 0.5) * canvas.width / size.w, y: canvas.y + (point.y + 0.5) * canvas.height / size.h };
}

// ---- the steps ------------------------------------------------------------

async function progKeyTurnsToProgress(page, layout) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const prog = cdu.areas.find((a) => a.x === 192 && a.y === 262);
  check(prog && prog.cursor === 5, 'the PROG key is a mouse area with the hand cursor');
  const screen = inPanel(cdu, CDU_SCREEN);
  const start = await stateWhere(page, () => true, 'anything');
  await pictureAfter(page, start.cycle);
  const before = await readPixels(page, screen);

  const key = await pagePoint(page, { x: cdu.x + prog.x + prog.width / 2, y: cdu.y + prog.y + prog.height / 2 });
  await page.mouse.move(key.x, key.y);
  await page.waitForFunction(() => document.getElementById('panel').dataset.cursor === '5', null, { timeout: GUARD_MS });
  check(await page.evaluate(() => document.getElementById('panel').style.cursor) === 'pointer',
    'the cursor over PROG is the hand');
  await page.mouse.click(key.x, key.y);

  const shown = await stateWhere(page, (s) => element(s, 'qcdu', PROGRESS_PAGE).values[0] === 1, 'the PROGRESS page');
  check(shown.clicks.received === 1 && shown.clicks.handled === 1, 'the click reached one mouse area');
  await page.waitForFunction(() => document.getElementById('cdu-page').textContent === 'PROGRESS', null,
    { timeout: GUARD_MS });
  saw('the page says the speeds unit shows PROGRESS');
  await pictureAfter(page, shown.cycle);
  const after = await readPixels(page, screen);
  const changed = differingShare(before.pixels, after.pixels);
  check(changed > 0.02, `the picture of the CDU screen changed with the page (${(changed * 100).toFixed(1)}% of its pixels)`);
}

async function powerOffShowsTheCovers(page, layout) {
  const epr = layout.gauges.find((g) => g.name === 'qthr1');
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const eprBox = inPanel(epr, { x: 0, y: 0, width: epr.width, height: epr.height });
  const screenBox = inPanel(cdu, CDU_SCREEN);
  const lit = await readPixels(page, eprBox);
  check(lit.dark < 0.7, `with power the EPR gauge is lit (${(lit.dark * 100).toFixed(0)}% dark)`);

  await page.locator('input[data-switch="power"]').uncheck();
  const off = await stateWhere(page, (s) => s.switches.power === 0 && element(s, 'qthr1', EPR_COVER).values[0] === 0,
    'power off');
  check(element(off, 'qcdu', CDU_SCREEN_COVER).values[0] === 0, 'the CDU screen cover is on');
  await pictureAfter(page, off.cycle);
  const covered = await readPixels(page, eprBox);
  const dark = await readPixels(page, screenBox);
  check(covered.dark > 0.9, `without power the EPR gauge is covered (${(covered.dark * 100).toFixed(0)}% dark)`);
  check(dark.dark > 0.95, `without power the CDU screen is dark (${(dark.dark * 100).toFixed(0)}% dark)`);

  await page.locator('input[data-switch="power"]').check();
  await stateWhere(page, (s) => s.switches.power === 1, 'power back on');
}

async function malformedRequestIsRefused(page) {
  const keep = (s) => JSON.stringify([s.switches, s.clicks, s.flight, s.tokens]);
  const before = keep(await stateWhere(page, () => true, 'anything'));
  const refused = await page.evaluate(async () => {
    const response = await fetch('/api/switch', { method: 'POST', body: new URLSearchParams({ name: 'irs', value: '3 ; 0' }) });
    return { status: response.status, body: await response.json() };
  });
  check(refused.status === 400 && /32-bit/.test(refused.body.error),
    `a malformed switch value is refused: ${refused.status} ${refused.body.error}`);
  // The same through the page's own form: the reason is shown.
  await page.selectOption('#any-switch-name', 'irs');
  await page.fill('#any-switch-value', 'banana');
  await page.click('#any-switch button');
  await page.waitForFunction(() => /banana/.test(document.getElementById('error').textContent), null, { timeout: GUARD_MS });
  saw('the page shows the reason for the refusal');
  await page.fill('#any-switch-value', '');
  const after = keep(await stateWhere(page, () => true, 'anything'));
  check(after === before, 'the refused requests changed nothing');
}

async function demoFlightCallsOut(page, screenshot) {
  const sound = page.waitForResponse((r) => r.url().endsWith('/sound/rw30280knots.wav'), { timeout: GUARD_MS * 2 });
  await page.selectOption('#speed', '64');
  await page.click('#play');
  const playing = await stateWhere(page, (s) => s.flight.playing && s.flight.speed === 64, 'the flight playing at 64x');
  check(playing.flight.source === 'demo', 'the demo flight plays');
  await page.locator('#log li[data-callout="rw30280knots"]').first().waitFor({ timeout: GUARD_MS * 2 });
  saw('the 80-knot callout is in the log');
  const response = await sound;
  // A media element may ask for a range of the file (206).
  check([200, 206].includes(response.status()) && response.headers()['content-type'] === 'audio/wav',
    `the page fetched the 80-knot callout (${response.status()} ${response.headers()['content-type']})`);
  if (screenshot) {
    // A little later in the take-off, at real speed, for the picture.
    await page.selectOption('#speed', '1');
    const now = await stateWhere(page, () => true, 'anything');
    await pictureAfter(page, now.cycle + 18);
    await page.waitForFunction(() => !document.getElementById('error').textContent, null, { timeout: GUARD_MS });
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log(`screenshot: ${screenshot}`);
  }
  await page.click('#pause');
}

async function recordButtonSavesTheSession(page) {
  await page.click('#record');
  check(await page.textContent('#record') === '■ stop', 'the record button turns to stop');
  const start = await stateWhere(page, () => true, 'anything');
  await stateWhere(page, (s) => s.cycle > start.cycle + 9, 'ten cycles on');
  const download = page.waitForEvent('download', { timeout: GUARD_MS });
  await page.click('#record');
  const saved = await download;
  check(saved.suggestedFilename() === 'bench-recording.csv', `the recording is saved as ${saved.suggestedFilename()}`);
  const rows = readFileSync(await saved.path(), 'utf8').trimEnd().split('\n');
  check(rows[0].startsWith('gmt_hour,') && rows[0].endsWith(',click'), 'the recording is a trace with named columns');
  check(rows.length - 1 >= start.cycle + 10, `the recording holds every cycle from the start (${rows.length - 1} rows)`);
  check(/cycles recorded/.test(await page.textContent('#recording-info')), 'the page says how much is recorded');
}

// ---- run ------------------------------------------------------------------

async function main() {
  const { chromium } = loadPlaywright();
  const bench = startServer(need('PANELHOST'));
  let browser = null;
  // Stopped from outside (a test run's time limit, Ctrl-C): the bench goes
  // too, and the browser with this process.
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
      bench.child.kill('SIGTERM');
      process.exit(1);
    });
  }
  try {
    const url = await bench.address;
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
    const page = await browser.newPage({ viewport: { width: 1480, height: 900 } });
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
    const layout = await page.evaluate(async () => (await fetch('/api/layout')).json());

    await progKeyTurnsToProgress(page, layout);
    await powerOffShowsTheCovers(page, layout);
    await malformedRequestIsRefused(page);
    await demoFlightCallsOut(page, process.env.BENCH_SCREENSHOT);
    await recordButtonSavesTheSession(page);
    check(pageErrors.length === 0, `no script error on the page ${pageErrors.join('; ')}`);
  } finally {
    if (browser) await browser.close();
    const exit = await stopServer(bench);
    check(exit.code === 0, `panelhost serve stopped cleanly (status ${exit.code}, signal ${exit.signal})`);
  }
  if (failures > 0) throw new Error(`${failures} check(s) failed`);
}

main().catch((error) => {
  console.error(`page_browser_test: ${error.message}`);
  process.exitCode = 1;
});
