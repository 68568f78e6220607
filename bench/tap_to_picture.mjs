// How soon a tap on the bench page shows, in a real browser (Debian's
// Chromium, headless, driven by Playwright), and what the bench's processor
// spends on each viewer.
//
// Tap to picture: on each screen of the browser test (desktop, phone,
// tablet) the speeds unit's two page keys are tapped in turn, and each tap
// is timed in the page from its pointerdown to the first animation frame
// after a picture was drawn over the unit's screen. Taps come at random
// moments of the panel's cycle. The figures are the median and the largest
// time of each screen.
// Processor per viewer: the demo flight plays while VIEWERS desktop pages
// watch it; the bench's processor time (/proc/PID/stat, all its threads)
// over SECONDS, divided by the viewers.
//
// Environment: PANELHOST, the program measured; PANELHOST_BEFORE, another
// build's program measured in the same run (optional); PLAYWRIGHT_CORE,
// CHROMIUM as for the browser test; TAPS (40 per screen), VIEWERS (4),
// SECONDS (10).
import { readFileSync } from 'node:fs';
import os from 'node:os';

import { loadPlaywright, need, pagePoint, startBench } from '../tools/bench_driver.mjs';

const HOW = 'run this through its make target';

const GUARD_MS = 30000;   // against a hang only
const CDU_SCREEN = { x: 60, y: 45, width: 190, height: 150 };   // inside the unit's screen, its own pixels
// The unit's INIT REF key, and on the index it shows the IDENT line key
// (areas by their number in its table): each tap turns the page between two
// pages that hold still.
const INDEX_KEY = 2;
const IDENT_KEY = 15;
const INDEX_PAGE = 'INIT/REF INDEX';
const SCREENS = [
  { name: 'desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 2, touch: false },
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, touch: true },
  { name: 'tablet', viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, touch: true },
];
// A row of the demo flight in the climb, where every gauge moves.
const IN_FLIGHT_ROW = 1500;
// Long enough for the pictures of a page turned to have come.
const SETTLE_MS = 300;
const GOAL = { median: 45, max: 90 };

const count = (name, fallback) => {
  const value = Number(process.env[name] || fallback);
  if (!Number.isInteger(value) || value <= 0) throw new Error(`${name} must be a whole number above 0`);
  return value;
};

// ---- the bench program ------------------------------------------------------

async function withServer(program, body) {
  const server = startBench(program);
  try {
    return await body(await server.address, server.child.pid);
  } finally {
    server.child.kill('SIGTERM');
  }
}

// The processor time a process has used, all its threads, in seconds.
function processorSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;   // utime, stime in clock ticks
}

// ---- in the page --------------------------------------------------------------

// Installed before the page's own scripts: a pointerdown starts a timing,
// the first picture drawn over the watched box after it ends it at the next
// animation frame. Draws over the box with no tap before them are counted:
// the unit's screen must stay still between taps for the timing to mean
// anything.
function timingHooks() {
  window.tapTiming = { watched: null, down: null, painted: null, unasked: 0 };
  document.addEventListener('pointerdown', (event) => {
    window.tapTiming.down = event.timeStamp;
    window.tapTiming.painted = null;
  }, true);
  // Called before each tap, once the last tap's pictures have come.
  window.tapTiming.ready = () => { window.tapTiming.down = null; };
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function drawImage(picture, x, y, ...rest) {
    draw.call(this, picture, x, y, ...rest);
    const t = window.tapTiming;
    const box = t.watched;
    if (!box || this.canvas.id !== 'panel' || rest.length) return;
    const k = this.canvas.width / box.extent;
    const over = x < (box.x + box.width) * k && x + picture.width > box.x * k &&
      y < (box.y + box.height) * k && y + picture.height > box.y * k;
    if (!over) return;
    if (t.down === null) { t.unasked += 1; return; }
    if (t.painted !== null) return;
    t.painted = 'pending';
    requestAnimationFrame(() => { t.painted = performance.now(); });
  };
}

// ---- the measures ---------------------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openBench(browser, url, screen) {
  const context = await browser.newContext({
    viewport: screen.viewport, deviceScaleFactor: screen.deviceScaleFactor, hasTouch: screen.touch, isMobile: screen.touch,
  });
  const page = await context.newPage();
  await page.addInitScript(timingHooks);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  await page.waitForFunction(() => Number(document.getElementById('panel').dataset.cycle) > 0, null, { timeout: GUARD_MS });
  return { context, page };
}

// The page the unit shows: the title of its page image that is on (the
// state lists the elements in the layout's order).
function cduPage(state, cdu) {
  const elements = state.gauges.find((g) => g.name === 'qcdu').elements;
  const shown = elements.findIndex((e, i) => cdu.elements[i].title !== '' && e.values[0] === 1);
  return shown >= 0 ? cdu.elements[shown].title : null;
}

async function tapTimes(browser, url, screen, taps) {
  const { context, page } = await openBench(browser, url, screen);
  try {
    const layout = await page.evaluate(async () => (await fetch('/api/layout')).json());
    const cdu = layout.gauges.find((g) => g.name === 'qcdu');
    await page.evaluate(([c, s, extent]) => {
      window.tapTiming.watched = { x: c.x + s.x, y: c.y + s.y, width: s.width, height: s.height, extent };
    }, [cdu, CDU_SCREEN, layout.panel.width]);
    const times = [];
    for (let n = 0; n < taps; n += 1) {
      const state = await page.evaluate(async () => (await fetch('/api/state')).json());
      const area = cdu.areas[(cduPage(state, cdu) === INDEX_PAGE ? IDENT_KEY : INDEX_KEY) - 1];
      const point = await pagePoint(page, { x: cdu.x + area.x + area.width / 2, y: cdu.y + area.y + area.height / 2 }, layout.panel);
      // Past the last tap's pictures, and anywhere in the cycle.
      await sleep(SETTLE_MS);
      await page.evaluate(() => window.tapTiming.ready());
      await sleep(Math.random() * 120);
      if (screen.touch) await page.touchscreen.tap(point.x, point.y);
      else await page.mouse.click(point.x, point.y);
      await page.waitForFunction(() => typeof window.tapTiming.painted === 'number', null, { timeout: GUARD_MS });
      times.push(await page.evaluate(() => window.tapTiming.painted - window.tapTiming.down));
    }
    const unasked = await page.evaluate(() => window.tapTiming.unasked);
    if (unasked > 0) throw new Error(`${screen.name}: the unit's screen was drawn ${unasked} times without a tap`);
    return times;
  } finally {
    await context.close();
  }
}

async function processorPerViewer(browser, url, pid, viewers, seconds) {
  const pages = [];
  for (let n = 0; n < viewers; n += 1) pages.push(await openBench(browser, url, SCREENS[0]));
  try {
    await pages[0].page.evaluate(async (row) => {
      for (const fields of [{ action: 'seek', value: row }, { action: 'play' }])
        await fetch('/api/flight', { method: 'POST', body: new URLSearchParams(fields) });
    }, IN_FLIGHT_ROW);
    await sleep(1000);
    const start = processorSeconds(pid);
    await sleep(seconds * 1000);
    return (processorSeconds(pid) - start) / seconds / viewers;
  } finally {
    for (const { context } of pages) await context.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function measure(browser, label, program, settings) {
  return withServer(program, async (url, pid) => {
    const rows = [];
    for (const screen of SCREENS) {
      const times = await tapTimes(browser, url, screen, settings.taps);
      rows.push({ screen: screen.name, median: median(times), max: Math.max(...times) });
    }
    const cpu = await processorPerViewer(browser, url, pid, settings.viewers, settings.seconds);
    return { label, program, rows, cpu };
  });
}

function report(result) {
  console.log(`${result.label}: ${result.program}`);
  for (const row of result.rows) {
    const met = row.median <= GOAL.median && row.max <= GOAL.max;
    console.log(`  ${row.screen.padEnd(8)} tap to picture: median ${row.median.toFixed(1)} ms, max ${row.max.toFixed(1)} ms` +
      ` (goal median <= ${GOAL.median}, max <= ${GOAL.max}: ${met ? 'met' : 'not met'})`);
  }
  console.log(`  processor per viewer, demo flight, desktop page: ${(result.cpu * 100).toFixed(1)} % of a core`);
}

async function main() {
  const settings = { taps: count('TAPS', 40), viewers: count('VIEWERS', 4), seconds: count('SECONDS', 10) };
  const programs = [['after', need('PANELHOST', HOW)]];
  if (process.env.PANELHOST_BEFORE) programs.unshift(['before', process.env.PANELHOST_BEFORE]);
  const { chromium } = loadPlaywright(HOW);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox'],
  });
  try {
    console.log(`${settings.taps} taps a screen; ${settings.viewers} viewers for ${settings.seconds} s; ${os.cpus().length} processors`);
    for (const [label, program] of programs) report(await measure(browser, label, program, settings));
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(`tap_to_picture: ${error.message}`);
  process.exit(1);
});
