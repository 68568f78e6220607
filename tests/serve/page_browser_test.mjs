// The bench page in a real browser (Debian's Chromium, headless, driven by
// Playwright): a key clicked on the speeds unit, the power switch, the demo
// flight at high speed with its callouts, a malformed request refused, the
// session saved with the record button, the player's keys; and on a phone,
// a tablet and a desktop at twice the pixels: the page fits the screen with
// the picture at the screen's own pixels, the clock's rate with the first
// picture, every mouse area and control within a finger's reach and the
// knobs marked on touch screens, every key of the speeds unit tapped where it
// is drawn and its effect seen in the next picture, the knobs and the units
// in words, and the one-gauge page. These run side by side, each on a
// bench of its own: the test mostly waits for pictures.
// With BENCH_SCREENSHOT=FILE it also leaves a picture of the bench there, and
// with BENCH_SCREENSHOT_DIR=DIR one of each screen's bench and gauge page.
//
// Environment (set by the CTest registration): PANELHOST, the built program;
// PLAYWRIGHT_CORE, the npm module's folder; CHROMIUM, the browser.
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { loadPlaywright, need, pagePoint, startBench, stopBench } from '../../tools/bench_driver.mjs';

const HOW = 'run this test through ctest';
const GUARD_MS = 30000;   // against a hang only; nothing here is timed
const CDU_SCREEN = { x: 60, y: 45, width: 190, height: 150 };   // inside the screen, gauge pixels
// Elements by their names in the gauges' chains.
const PROGRESS_PAGE = 'page_progress';
const EPR_COVER = 'power_cover';
const CDU_SCREEN_COVER = 'screen_cover';

// ---- the bench program ----------------------------------------------------

// The benches running, stopped with this process whatever stops it.
const benches = new Set();

function startServer(program, extra = []) {
  const bench = startBench(program, extra);
  benches.add(bench);
  bench.exited.then(() => benches.delete(bench));
  return bench;
}

const stopServer = (bench) => stopBench(bench, GUARD_MS);

// `body` run against a bench of its own (started with `extra`, given its
// address), then the bench stopped: it must stop cleanly.
async function withBench(program, extra, what, body) {
  const bench = startServer(program, extra);
  try {
    return await body(await bench.address);
  } finally {
    const exit = await stopServer(bench);
    check(exit.code === 0, `${what} stopped cleanly (status ${exit.code}, signal ${exit.signal})`);
  }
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
    if (Date.now() > deadline) throw new Error(`the state never showed ${what} (flight: ${JSON.stringify(state.flight)})`);
    await page.waitForTimeout(50);
  }
}

// Each gauge's elements (name and title) in chain order, as /api/layout
// gives them; the state lists the elements in the same order.
const chains = new Map();
function learnChains(layout) {
  for (const g of layout.gauges) chains.set(g.name, g.elements);
}

function element(state, gauge, name) {
  const position = chains.get(gauge).findIndex((e) => e.name === name);
  if (position < 0) throw new Error(`${gauge} has no element named ${name}`);
  return state.gauges.find((g) => g.name === gauge).elements[position];
}

// The canvas once it shows a picture of a cycle after `cycle`.
async function pictureAfter(page, cycle) {
  await page.waitForFunction((c) => Number(document.getElementById('panel').dataset.cycle) > c, cycle,
    { timeout: GUARD_MS });
}

// A panel rectangle of the canvas as the picture shows it (the picture may
// be drawn at any scale): its fraction of near-black pixels, and, against the
// pixels kept by the last call with `keep`, the fraction that changed.
// The pixels stay in the page: they are many at a phone's density.
async function readPixels(page, box, extent, keep = false) {
  return page.evaluate(([b, e, keepThem]) => {
    const canvas = document.getElementById('panel');
    const k = canvas.width / e.width;
    const x = Math.round(b.x * k), y = Math.round(b.y * k);
    const w = Math.max(1, Math.round(b.width * k)), h = Math.max(1, Math.round(b.height * k));
    const data = canvas.getContext('2d').getImageData(x, y, w, h).data;
    let dark = 0, changed = 0;
    const kept = window.keptPixels && window.keptPixels.length === data.length ? window.keptPixels : null;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] < 24 && data[i + 1] < 24 && data[i + 2] < 24) dark += 1;
      if (kept && Math.abs(data[i] - kept[i]) + Math.abs(data[i + 1] - kept[i + 1]) + Math.abs(data[i + 2] - kept[i + 2]) > 48) changed += 1;
    }
    if (keepThem) window.keptPixels = data;
    return { dark: dark / (data.length / 4), changed: kept ? changed / (data.length / 4) : null };
  }, [box, extent, keep]);
}

function inPanel(gauge, rect) {
  return { x: gauge.x + rect.x, y: gauge.y + rect.y, width: rect.width, height: rect.height };
}

// The middle of a mouse area of a gauge drawn at `origin`, on the screen.
function areaPoint(page, origin, area, extent) {
  return pagePoint(page, { x: origin.x + area.x + area.width / 2, y: origin.y + area.y + area.height / 2 }, extent);
}

// ---- the steps ------------------------------------------------------------

async function progKeyTurnsToProgress(page, layout) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const prog = cdu.areas.find((a) => a.x === 192 && a.y === 262);
  check(prog && prog.cursor === 5, 'the PROG key is a mouse area with the hand cursor');
  const screen = inPanel(cdu, CDU_SCREEN);
  const start = await stateWhere(page, () => true, 'anything');
  await pictureAfter(page, start.cycle);
  await readPixels(page, screen, layout.panel, true);

  const key = await pagePoint(page, { x: cdu.x + prog.x + prog.width / 2, y: cdu.y + prog.y + prog.height / 2 }, layout.panel);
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
  const changed = (await readPixels(page, screen, layout.panel)).changed;
  check(changed > 0.02, `the picture of the CDU screen changed with the page (${(changed * 100).toFixed(1)}% of its pixels)`);
}

async function powerOffShowsTheCovers(page, layout) {
  const epr = layout.gauges.find((g) => g.name === 'qthr1');
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const eprBox = inPanel(epr, { x: 0, y: 0, width: epr.width, height: epr.height });
  const screenBox = inPanel(cdu, CDU_SCREEN);
  const lit = await readPixels(page, eprBox, layout.panel);
  check(lit.dark < 0.7, `with power the EPR gauge is lit (${(lit.dark * 100).toFixed(0)}% dark)`);

  await page.locator('input[data-switch="power"]').uncheck();
  const off = await stateWhere(page, (s) => s.switches.power === 0 && element(s, 'qthr1', EPR_COVER).values[0] === 0,
    'power off');
  check(element(off, 'qcdu', CDU_SCREEN_COVER).values[0] === 0, 'the CDU screen cover is on');
  await pictureAfter(page, off.cycle);
  const covered = await readPixels(page, eprBox, layout.panel);
  const dark = await readPixels(page, screenBox, layout.panel);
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
  const words = await page.locator('#log li[data-callout="rw30280knots"]').first().textContent();
  check(/callout: 80 knots/.test(words), `the log says it in words: "${words}"`);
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
  check(await page.textContent('#record') === 'save recording', 'the record button says it saves the recording');
  const text = await page.textContent('#recording-text');
  check(/every cycle from the bench's start/.test(text) && /replay/.test(text) && /exactly/.test(text),
    `the text beside it says the saved trace holds every cycle from the start, to replay exactly: ${text}`);
  const start = await stateWhere(page, () => true, 'anything');
  await stateWhere(page, (s) => s.cycle > start.cycle + 9, 'ten cycles on');
  // One click saves: there is no recording to start, and the button stays as it was.
  const download = page.waitForEvent('download', { timeout: GUARD_MS });
  await page.click('#record');
  const saved = await download;
  check(await page.textContent('#record') === 'save recording', 'the button starts nothing');
  check(saved.suggestedFilename() === 'bench-recording.csv', `the recording is saved as ${saved.suggestedFilename()}`);
  const rows = readFileSync(await saved.path(), 'utf8').trimEnd().split('\n');
  check(rows[0].startsWith('gmt_hour,') && rows[0].endsWith(',click'), 'the recording is a trace with named columns');
  check(rows.length - 1 >= start.cycle + 10, `the recording holds every cycle from the start (${rows.length - 1} rows)`);
  check(/cycles recorded/.test(await page.textContent('#recording-info')), 'the page says how much is recorded');
}

async function playerKeys(page) {
  const start = await stateWhere(page, (s) => !s.flight.playing, 'the flight paused');
  // At the high speed of the callout step the flight can run to its end
  // between two key presses on a busy machine, and a finished flight has no
  // second left to seek on.
  await page.selectOption('#speed', '1');
  await stateWhere(page, (s) => s.flight.speed === 1, 'the flight at real speed');
  await page.locator('h1').click();   // the keyboard on the page, not on a control
  await page.keyboard.press(' ');
  await stateWhere(page, (s) => s.flight.playing, 'space playing the flight');
  saw('space plays the flight');
  await page.keyboard.press(' ');
  const paused = await stateWhere(page, (s) => !s.flight.playing, 'space pausing the flight');
  saw('space pauses it again');
  await page.waitForFunction((p) => document.getElementById('position').textContent.startsWith(`row ${p} `),
    paused.flight.position, { timeout: GUARD_MS });
  await page.keyboard.press('ArrowRight');
  await stateWhere(page, (s) => s.flight.position === paused.flight.position + 18, 'the right arrow a second on');
  saw('the right arrow seeks a second (18 rows) on');
  // Pressed before the page has read what the first did: each key acts on
  // the flight as the key before it left it.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const on = paused.flight.position + 3 * 18;
  await stateWhere(page, (s) => s.flight.position === on, 'two quick presses of the right arrow two seconds on');
  saw('two quick presses of the right arrow seek two seconds on');
  await page.waitForFunction((p) => document.getElementById('position').textContent.startsWith(`row ${p} `),
    on, { timeout: GUARD_MS });
  await page.keyboard.press('Shift+ArrowLeft');
  await stateWhere(page, (s) => s.flight.position === Math.max(0, on - 180),
    'shift and the left arrow ten seconds back');
  saw('shift and the left arrow seek ten seconds back');
  await page.keyboard.press('l');
  await stateWhere(page, (s) => s.flight.looping, 'l looping the flight');
  await page.waitForFunction(() => document.getElementById('position').textContent.endsWith(', looping'), null,
    { timeout: GUARD_MS });
  saw('l loops the flight, and the page says so');
  await page.keyboard.press('l');
  await stateWhere(page, (s) => !s.flight.looping, 'l again ending the loop');
  saw('l again stops looping');
  check(start.flight.source === 'demo', 'the keys drove the demo flight');
}

// ---- every screen -----------------------------------------------------------

const SCREENS = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, touch: true },
  { name: 'tablet', viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, touch: true },
  { name: 'desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 2, touch: false },
];

// The speeds unit's mouse areas by their number in its area table (1-based),
// in an order that lets each one act, with what it must do: turn to a page,
// or change what the unit shows. Every area is here at least once.
const CDU_TAPS = [
  [2, 'INIT/REF INDEX'], [15, 'IDENT'], [8, 'POS INIT'], [3, 'INIT/REF INDEX'], [5, 'PERF INIT'],
  [9, 'ZFW down'], [10, 'ZFW up'], [11, 'CRZ ALT down'], [12, 'CRZ ALT up'], [8, 'TAKEOFF REF'],
  [20, 'FLAPS up'], [21, 'FLAPS down'], [3, 'INIT/REF INDEX'], [4, 'POS INIT'], [2, 'INIT/REF INDEX'],
  [6, 'TAKEOFF REF'], [2, 'INIT/REF INDEX'], [7, 'APPROACH REF'], [16, 'ECON CLB'], [13, 'CRZ ALT down'],
  [14, 'CRZ ALT up'], [17, 'ECON CRZ'], [18, 'ECON DES'], [1, 'PROGRESS'], [19, 'fuel used reset'],
];
// The speeds unit's pages: the titles of its page images.
const cduPageTitles = () => chains.get('qcdu').map((e) => e.title).filter((t) => t !== '');

function cduShown(state) {
  const cdu = state.gauges.find((g) => g.name === 'qcdu');
  const titles = chains.get('qcdu');
  const page = cdu.elements.findIndex((e, i) => titles[i].title !== '' && e.values[0] === 1);
  const texts = cdu.elements.filter((e) => !e.hidden && e.text !== undefined).map((e) => e.text);
  return { page: page >= 0 ? titles[page].title : null, texts: JSON.stringify(texts) };
}

async function tapAt(page, screen, point) {
  if (screen.touch) await page.touchscreen.tap(point.x, point.y);
  else await page.mouse.click(point.x, point.y);
}

// One tap, and what it must do seen twice: in the state, and in the first
// picture of a cycle after the state that shows it (a click is never shown
// late: that picture has it, whatever the picture loop was doing).
async function tapAndSee(page, screen, layout, extent, area, effect) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const origin = extent === layout.panel ? { x: cdu.x, y: cdu.y } : { x: 0, y: 0 };
  const screenBox = { x: origin.x + CDU_SCREEN.x, y: origin.y + CDU_SCREEN.y, width: CDU_SCREEN.width, height: CDU_SCREEN.height };
  const before = await stateWhere(page, () => true, 'anything');
  await pictureAfter(page, before.cycle);
  await readPixels(page, screenBox, extent, true);
  const shownBefore = cduShown(before);
  await tapAt(page, screen, await areaPoint(page, origin, area, extent));
  const turnsPage = cduPageTitles().includes(effect);
  const after = await stateWhere(page, (s) => s.clicks.handled === before.clicks.handled + 1 &&
    (turnsPage ? cduShown(s).page === effect : cduShown(s).texts !== shownBefore.texts), `${effect} after the tap`);
  await pictureAfter(page, after.cycle - 1);
  const changed = (await readPixels(page, screenBox, extent)).changed;
  return { ok: changed > 0, changed };
}

// The fuel on board is set below what the bench starts with, so that the
// fuel used the reset clears is never already 0.
async function everyCduKeyTapped(page, screen, layout, extent) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const fuel = '19000';
  await page.evaluate(async (f) => fetch('/api/token', { method: 'POST', body: new URLSearchParams({ token: '0x317', value: f }) }), fuel);
  const missed = [];
  const onMenu = cduShown(await stateWhere(page, () => true, 'anything')).page === 'INIT/REF INDEX';
  for (const [number, effect] of onMenu ? [[1, 'PROGRESS'], ...CDU_TAPS] : CDU_TAPS) {
    const seen = await tapAndSee(page, screen, layout, extent, cdu.areas[number - 1], effect);
    if (!seen.ok) missed.push(`${number} (${effect})`);
  }
  check(missed.length === 0, `${screen.name}: every key of the speeds unit tapped where it is drawn did its work, ` +
    `seen in the next picture${missed.length ? `; not seen: ${missed.join(', ')}` : ''}`);
}

// The page key tapped again and again, each time waiting only for the state
// to show the page and then for the picture of a later cycle: the fault of a
// click counted as handled while the screen stayed as it was.
// Each tap reaches the host exactly once (a request the browser sent again
// on a new connection would click twice), and the page's requests ride on
// the few connections it keeps alive: a server that closes a connection
// every few requests makes the browser open one after another.
async function pageKeysNeverLost(page, screen, layout, extent, times) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const network = await page.context().newCDPSession(page);
  await network.send('Network.enable');
  const connections = new Set();
  let responses = 0;
  network.on('Network.responseReceived', (event) => {
    responses += 1;
    connections.add(event.response.connectionId);
  });
  const start = await stateWhere(page, () => true, 'anything');
  let lost = 0;
  for (let i = 0; i < times; i += 1) {
    const [number, effect] = i % 2 ? [1, 'PROGRESS'] : [16, 'ECON CLB'];
    const seen = await tapAndSee(page, screen, layout, extent, cdu.areas[number - 1], effect);
    if (!seen.ok) lost += 1;
  }
  check(lost === 0, `${screen.name}: ${times} taps on PROG and CLB each shown by the first picture after it (${lost} lost)`);
  await page.waitForTimeout(500);
  const end = await stateWhere(page, () => true, 'anything');
  const received = end.clicks.received - start.clicks.received;
  check(received === times, `${screen.name}: each of the ${times} taps reached the host once (${received} clicks received)`);
  // A browser keeps up to six connections to a server; a server that closed
  // them every five requests made it open two or three for every tap.
  check(connections.size <= 8, `${screen.name}: the page's ${responses} answers during the taps came on ` +
    `${connections.size} kept-alive connections`);
  await network.detach();
}

// Two keys tapped in the same instant (MENU and a line key, PROG and CLB),
// without waiting for the first one's picture: the host handles them in the
// order they were tapped and the screen ends on the second one's page. Two
// clicks sent side by side on two connections may reach the host the other
// way round; the page sends them one after another. The taps go into the
// page's own click handler in one task, closer together than any finger.
const QUICK_PAIRS = [[1, 16, 'ECON CLB'], [2, 15, 'IDENT'], [16, 2, 'INIT/REF INDEX']];

async function quickPairsInOrder(page, screen, layout, extent, times) {
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const screenBox = inPanel(cdu, CDU_SCREEN);
  const sent = [];
  const onRequest = (request) => { if (request.url().endsWith('/api/click')) sent.push(request); };
  page.on('request', onRequest);
  const wrong = [];
  for (let i = 0; i < times; i += 1) {
    const [first, second, effect] = QUICK_PAIRS[i % QUICK_PAIRS.length];
    const before = await stateWhere(page, () => true, 'anything');
    await pictureAfter(page, before.cycle);
    await readPixels(page, screenBox, extent, true);
    const points = [];
    for (const number of [first, second]) points.push(await areaPoint(page, cdu, cdu.areas[number - 1], extent));
    const from = sent.length;
    await page.evaluate((taps) => {
      const canvas = document.getElementById('panel');
      for (const t of taps) canvas.dispatchEvent(new PointerEvent('click', { clientX: t.x, clientY: t.y, bubbles: true }));
    }, points);
    const reached = await stateWhere(page, (s) => s.clicks.received >= before.clicks.received + 2, 'both taps received');
    // The keys' effects are in the elements by the next cycle.
    const after = await stateWhere(page, (s) => s.cycle >= reached.cycle + 2, 'two cycles on');
    const order = await Promise.all(sent.slice(from).map(async (r) => (await (await r.response()).json()).clicks_received));
    const inOrder = order.length === 2 && order[0] < order[1];
    const shown = cduShown(after).page;
    // The pairs follow each other so that each one turns the page, unless
    // the one before ended on the wrong page.
    const turned = cduShown(before).page !== effect;
    let changed = 0;
    if (shown === effect && turned) {
      await pictureAfter(page, after.cycle - 1);
      changed = (await readPixels(page, screenBox, extent)).changed;
    }
    if (!inOrder || shown !== effect || (turned && !(changed > 0))) {
      wrong.push(`${first} then ${second}: handled as ${order.join(', ')}, shows ${shown}, ${(changed * 100).toFixed(1)}% changed`);
    }
  }
  page.off('request', onRequest);
  check(wrong.length === 0, `${screen.name}: ${times} pairs of keys tapped in the same instant handled in the order tapped, ` +
    `the screen on the second key's page${wrong.length ? `; not so: ${wrong.join('; ')}` : ''}`);
}

// The canvas's content box on the screen, in CSS pixels with their fractions.
async function canvasBox(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('panel');
    const r = canvas.getBoundingClientRect();
    return { x: r.left + canvas.clientLeft, y: r.top + canvas.clientTop,
      width: r.width - (canvas.offsetWidth - canvas.clientWidth), height: r.height - (canvas.offsetHeight - canvas.clientHeight) };
  });
}

// Where the page puts the panel: the canvas's box with its border, the
// picture's own pixels, the controls' box and the main grid's spacing.
async function panelGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('panel');
    const r = canvas.getBoundingClientRect();
    const aside = document.querySelector('aside');
    const controls = aside.getBoundingClientRect();
    const main = document.querySelector('main');
    const style = getComputedStyle(main);
    return {
      layoutWidth: document.documentElement.clientWidth, scrollWidth: document.documentElement.scrollWidth,
      left: r.left, right: r.right, bottom: r.bottom + window.scrollY,
      drawn: { width: canvas.width, height: canvas.height }, dpr: window.devicePixelRatio,
      asideTop: controls.top, asideLeft: controls.left, asideWidth: controls.width,
      asideMinWidth: parseFloat(getComputedStyle(aside).minWidth),
      mainRight: main.getBoundingClientRect().right - parseFloat(style.paddingRight),
      gap: parseFloat(style.columnGap), paddingBottom: parseFloat(style.paddingBottom), windowHeight: window.innerHeight,
    };
  });
}

async function pageFitsTheScreen(page, screen, layout) {
  const fit = await panelGeometry(page);
  const shown = await canvasBox(page);
  check(fit.layoutWidth === screen.viewport.width && fit.scrollWidth <= screen.viewport.width,
    `${screen.name}: the page lays out at the screen's width (${fit.layoutWidth} px, ${fit.scrollWidth} wide)`);
  check(fit.left >= 0 && fit.right <= screen.viewport.width, `${screen.name}: the panel is inside the screen (${fit.left}..${fit.right})`);
  const narrow = screen.viewport.width <= 960;
  if (narrow) check(fit.asideTop >= fit.bottom, `${screen.name}: the controls are below the panel`);
  else check(fit.asideLeft >= fit.right, `${screen.name}: the controls are beside the panel`);
  if (screen.name === 'desktop') check(shown.width > layout.panel.width, `${screen.name}: the panel grows with the screen (${shown.width} px)`);
  // As large as the space allows, to within one step of the host's scales
  // (an eighth of the panel's size, in CSS pixels): across a narrow screen;
  // on a wide one up to the controls, which start where it ends, and as
  // tall as the window or as wide as the controls leave it.
  const step = { width: layout.panel.width / 8 / fit.dpr, height: layout.panel.height / 8 / fit.dpr };
  if (narrow) {
    check(fit.mainRight - fit.right <= step.width + 2, `${screen.name}: the panel runs across the screen (${fit.right} of ${fit.mainRight})`);
  } else {
    check(fit.asideLeft - fit.right <= fit.gap + 0.5,
      `${screen.name}: the controls take the width the panel leaves, no empty band (${(fit.asideLeft - fit.right).toFixed(1)} px between)`);
    const tall = fit.windowHeight - fit.bottom <= fit.paddingBottom + step.height + 2;
    const controlsAtTheirNarrowest = fit.asideWidth <= fit.asideMinWidth + step.width + 0.5;
    check(tall || controlsAtTheirNarrowest, `${screen.name}: the panel takes the window's height (bottom at ${fit.bottom} of ` +
      `${fit.windowHeight}) or all the width the controls leave (${fit.asideWidth} px of controls)`);
  }
  // Sharp: one picture pixel to each screen pixel, not a smaller picture
  // stretched by the browser.
  const wanted = { width: shown.width * fit.dpr, height: shown.height * fit.dpr };
  check(Math.abs(fit.drawn.width - wanted.width) < 0.5 && Math.abs(fit.drawn.height - wanted.height) < 0.5,
    `${screen.name}: the picture is drawn at the screen's pixels (${fit.drawn.width} x ${fit.drawn.height} for ` +
    `${shown.width} x ${shown.height} CSS px at ${fit.dpr}x)`);
}

// The clock's rate is in the header by the time the first picture is.
async function clockShownWithTheFirstPicture(page, screen) {
  const shown = await page.waitForFunction(() => (document.getElementById('panel').dataset.cycle ?
    document.getElementById('rate').textContent : null), null, { timeout: GUARD_MS });
  // Its figure is the machine's: a busy one runs the first cycles late
  // (the serve load test holds the clock to its rate).
  const rate = await shown.jsonValue();
  check(/^\d+\.\d$/.test(rate) && Number(rate) > 0,
    `${screen.name}: the header shows the clock's rate with the first picture ("clock ${rate} Hz")`);
}

// A mouse area's box on the screen, in CSS pixels.
function areaOnScreen(origin, k, gauge, area) {
  const s = gauge.scale || 1;
  return { x: origin.x + (gauge.x + area.x * s) * k, y: origin.y + (gauge.y + area.y * s) * k,
    width: area.width * s * k, height: area.height * s * k };
}
function distanceToBox(box, p) {
  return Math.hypot(Math.max(box.x - p.x, 0, p.x - (box.x + box.width)), Math.max(box.y - p.y, 0, p.y - (box.y + box.height)));
}

// On a touch screen every mouse area is a target of 44 CSS pixels at least:
// a tap at its middle and at each side of a 44-pixel box around it reaches
// it, or an area at least as near to the tap. The clicks the taps send are
// caught and answered here, so the panel never sees them.
const FINGER_TARGET = 44;
async function everyAreaWithinAFingersReach(page, screen, layout) {
  const clicks = [];
  await page.route('**/api/click', async (route) => {
    const form = new URLSearchParams(route.request().postData());
    const click = { gauge: form.get('gauge'), x: Number(form.get('x')), y: Number(form.get('y')) };
    clicks.push(click);
    await route.fulfill({ json: { ...click, handled: true, cursor: 5, clicks_received: clicks.length } });
  });
  const fit = await canvasBox(page);
  const k = fit.width / layout.panel.width;
  const side = FINGER_TARGET / 2 - 1;
  const missed = [];
  for (const gauge of layout.gauges) {
    for (const [index, area] of gauge.areas.entries()) {
      const box = areaOnScreen(fit, k, gauge, area);
      const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      for (const [dx, dy] of [[0, 0], [-side, 0], [side, 0], [0, -side], [0, side]]) {
        const tap = { x: middle.x + dx, y: middle.y + dy };
        await page.evaluate(() => { document.getElementById('last-click').textContent = ''; });
        const sent = clicks.length;
        await page.touchscreen.tap(tap.x, tap.y);
        await page.waitForFunction(() => document.getElementById('last-click').textContent !== '', null, { timeout: GUARD_MS });
        const click = clicks.length > sent ? clicks[clicks.length - 1] : null;
        const on = click && layout.gauges.find((g) => g.name === click.gauge);
        const reached = on ? on.areas.findIndex((a) => click.x >= a.x && click.y >= a.y && click.x < a.x + a.width && click.y < a.y + a.height) : -1;
        const fair = reached >= 0 && (on === gauge && reached === index ||
          distanceToBox(areaOnScreen(fit, k, on, on.areas[reached]), tap) <= distanceToBox(box, tap));
        if (!fair) missed.push(`${area.does || `${gauge.name} area ${index + 1}`} at (${dx}, ${dy}): ${click ? `${click.gauge} (${click.x}, ${click.y})` : 'nothing'}`);
      }
    }
  }
  await page.unroute('**/api/click');
  check(missed.length === 0, `${screen.name}: every mouse area reached by a tap within ${FINGER_TARGET / 2} CSS px of its middle` +
    `${missed.length ? `; not so: ${missed.join('; ')}` : ''}`);
}

// On a touch screen every control is a target of 44 CSS pixels each way (a
// check box's row is its target); on a phone the switches stand in aligned
// rows, their words on one edge and their controls on the other.
async function controlsFingerSized(page, screen) {
  const found = await page.evaluate((size) => {
    const small = [];
    for (const control of document.querySelectorAll('aside input, aside select, aside button, aside a')) {
      if (control.getClientRects().length === 0) continue;   // not shown
      const target = control.type === 'checkbox' ? control.closest('label') || control : control;
      const r = target.getBoundingClientRect();
      if (r.width < size || r.height < size) {
        small.push(`${control.id || control.dataset.switch || control.name || control.textContent.trim()} ${r.width.toFixed(0)} x ${r.height.toFixed(0)}`);
      }
    }
    const rows = [...document.querySelectorAll('#switches label')].map((row) => ({
      words: row.querySelector('span').getBoundingClientRect().left,
      control: row.querySelector('input, select').getBoundingClientRect().right,
    }));
    return { small, rows };
  }, FINGER_TARGET);
  check(found.small.length === 0, `${screen.name}: every control is a target of ${FINGER_TARGET} CSS px${found.small.length ? `; smaller: ${found.small.join(', ')}` : ''}`);
  if (screen.name !== 'phone') return;
  const spread = (values) => Math.max(...values) - Math.min(...values);
  check(spread(found.rows.map((r) => r.words)) <= 1 && spread(found.rows.map((r) => r.control)) <= 1,
    `${screen.name}: the ${found.rows.length} switch rows are aligned (words and controls each on one line)`);
}

// Where no cursor shows what a tap does, each half of a knob carries a mark
// at its middle that names what it does; with a mouse the marks are hidden.
async function knobsMarkedWithoutHover(page, screen, layout) {
  const fit = await canvasBox(page);
  const marks = await page.evaluate(() => [...document.querySelectorAll('.tap-mark')].map((mark) => {
    const m = mark.getBoundingClientRect();
    return { x: m.left + m.width / 2, y: m.top + m.height / 2, shown: getComputedStyle(mark).display !== 'none', does: mark.title };
  }));
  const k = fit.width / layout.panel.width;
  const wrong = [];
  const halves = layout.gauges.flatMap((gauge) => gauge.areas.filter((a) => /\bknob\b/.test(a.does)).map((area) => ({ gauge, area })));
  for (const { gauge, area } of halves) {
    const box = areaOnScreen(fit, k, gauge, area);
    const mark = marks.find((m) => m.does === area.does);
    const shown = Boolean(mark && mark.shown);
    const placed = !shown || Math.hypot(mark.x - (box.x + box.width / 2), mark.y - (box.y + box.height / 2)) <= 2;
    if (!placed || shown !== screen.touch) wrong.push(`${area.does}: ${mark ? `${mark.shown ? 'shown' : 'hidden'} at (${mark.x}, ${mark.y})` : 'no mark'}`);
  }
  check(halves.length === 4 && wrong.length === 0, `${screen.name}: the knobs' ${halves.length} halves ` +
    `${screen.touch ? 'are marked where a tap turns them' : 'carry no marks beside the cursor'}${wrong.length ? `; not so: ${wrong.join('; ')}` : ''}`);
}

async function cursorLabels(page, layout) {
  const alt = layout.gauges.find((g) => g.name === 'qheightind');
  const expected = ['marker knob: step up', 'marker knob: step down', 'baro knob: step up', 'baro knob: step down'];
  for (const [i, words] of expected.entries()) {
    const a = alt.areas[i];
    const p = await pagePoint(page, { x: alt.x + a.x + a.width / 2, y: alt.y + a.y + a.height / 2 }, layout.panel);
    await page.mouse.move(p.x, p.y);
    const label = page.locator('.cursor-label');
    await label.filter({ hasText: words }).waitFor({ timeout: GUARD_MS });
  }
  saw('the altimeter\'s two knobs label their cursors');
}

// The two knobs' clicks in the log as the cursor names them: the baro
// knob's by its key event, the marker knob's (it sends none) by the click.
const KNOB_TAPS = [[3, 'baro knob: step down', 'key'], [0, 'marker knob: step up', 'click']];
async function knobsInWords(page, screen, layout) {
  const alt = layout.gauges.find((g) => g.name === 'qheightind');
  for (const [index, words, kind] of KNOB_TAPS) {
    const a = alt.areas[index];
    await tapAt(page, screen, await pagePoint(page, { x: alt.x + a.x + 3, y: alt.y + a.y + a.height / 2 }, layout.panel));
    await page.locator(`#log li[data-kind="${kind}"]`).filter({ hasText: words }).first().waitFor({ timeout: GUARD_MS });
    saw(`${screen.name}: the log says "${words}"`);
  }
}

async function tokensByName(page) {
  await page.evaluate(async () => fetch('/api/token', { method: 'POST', body: new URLSearchParams({ token: '0x18', value: '0x1030' }) }));
  const row = page.locator('#tokens tr[data-token="0x18"]');
  await row.filter({ hasText: '110.30 MHz' }).waitFor({ timeout: GUARD_MS });
  const text = (await row.textContent()).trim();
  check(text.startsWith('nav1_frequency'), `NAV1's frequency shows by name as 110.30: "${text}"`);
  const altitude = (await page.locator('#tokens tr[data-token="0x4a"]').textContent()).trim();
  check(/^altitude.*feet$/.test(altitude), `a token shows with its unit: "${altitude}"`);
  // Units that are not words read as words: a flag as off or on, a
  // deviation as its share of full scale.
  for (const [token, value, words] of UNIT_WORD_CASES) {
    await page.evaluate(async (f) => fetch('/api/token', { method: 'POST', body: new URLSearchParams(f) }), { token, value });
    const shown = page.locator(`#tokens tr[data-token="${token}"] td:last-child`);
    await shown.filter({ hasText: words }).waitFor({ timeout: GUARD_MS });
    saw(`token ${token} at ${value} reads "${(await shown.textContent()).trim()}"`);
  }
  const raw = await page.locator('#tokens td:last-child').allTextContents();
  const unworded = raw.filter((text) => /0\/1|\+-127|1\/256|1\/20480/.test(text));
  check(unworded.length === 0, `no token shows a unit that is not words${unworded.length ? `: ${unworded.join(', ')}` : ''}`);
}
const UNIT_WORD_CASES = [
  ['0x2c', '1', /^on$/], ['0x2c', '0', /^off$/],
  ['0x28', '-63.5', /^-50 % of full-scale deviation/], ['0x29', '127', /^\+100 % of full-scale deviation/],
];

// The token box takes a name as a trace's header does, and says what is
// wrong with a value, naming it.
async function tokenBoxTakesNames(page) {
  await page.evaluate(async () => fetch('/api/flight', { method: 'POST', body: new URLSearchParams({ action: 'pause' }) }));
  await page.fill('#token-number', 'altitude');
  await page.fill('#token-value', '2345');
  await page.click('#token-form button');
  await stateWhere(page, (s) => s.tokens['0x4a'] === 2345, 'the altitude set by name in the token box');
  await page.fill('#token-number', 'ias');
  await page.fill('#token-value', 'fast');
  await page.click('#token-form button');
  await page.locator('#error').filter({ hasText: "'ias=fast': bad number 'fast' for ias" }).waitFor({ timeout: GUARD_MS });
  saw('the token box sets a token by name and names a bad value');
}

async function oneGaugePage(context, url, screen, layout, shots) {
  const page = await context.newPage();
  const problems = watchProblems(page);
  await page.goto(`${url}gauge/qcdu`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  const cdu = layout.gauges.find((g) => g.name === 'qcdu');
  const fit = await page.evaluate(() => {
    const canvas = document.getElementById('panel');
    return { shown: canvas.clientWidth, height: canvas.clientHeight };
  });
  const full = Math.min(screen.viewport.width / cdu.width, screen.viewport.height / cdu.height);
  check(Math.abs(fit.shown - Math.floor(cdu.width * full)) <= 1, `${screen.name}: the one-gauge page fills the screen (${fit.shown} x ${fit.height})`);
  const menu = await tapAndSee(page, screen, layout, cdu, cdu.areas[1], 'INIT/REF INDEX');
  const seen = await tapAndSee(page, screen, layout, cdu, cdu.areas[0], 'PROGRESS');
  check(seen.ok && menu.ok, `${screen.name}: on the one-gauge page PROG and MENU tapped turn the page, seen in the picture`);
  if (shots) await page.screenshot({ path: path.join(shots, `gauge-qcdu-${screen.name}.png`) });
  await page.goto(`${url}gauge/qNavdsp`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  const start = await stateWhere(page, () => true, 'anything');
  await pictureAfter(page, start.cycle);
  const nav = layout.gauges.find((g) => g.name === 'qNavdsp');
  const lit = await readPixels(page, { x: 0, y: 0, width: nav.width, height: nav.height }, nav);
  check(lit.dark < 0.98, `${screen.name}: /gauge/qNavdsp shows the navigation display (${(lit.dark * 100).toFixed(0)}% dark)`);
  if (shots) await page.screenshot({ path: path.join(shots, `gauge-qNavdsp-${screen.name}.png`) });
  check(problems.length === 0, `${screen.name}: no console error or failed request on the one-gauge pages ${problems.join('; ')}`);
  await page.close();
}

// Script errors, console errors and any answer of 400 or more.
function watchProblems(page) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`); });
  return problems;
}

// A screen's page on a bench of its own, `steps` run on it: what its taps
// do to the speeds unit is the only thing that bench sees, so screens and
// their lanes run side by side.
async function onScreenBench(browser, program, screen, lane, steps) {
  await withBench(program, [], `${screen.name}: the bench of its ${lane}`, async (url) => {
    const context = await browser.newContext({
      viewport: screen.viewport, deviceScaleFactor: screen.deviceScaleFactor, hasTouch: screen.touch, isMobile: screen.touch,
    });
    const page = await context.newPage();
    const problems = watchProblems(page);
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
    const layout = await page.evaluate(async () => (await fetch('/api/layout')).json());
    await clockShownWithTheFirstPicture(page, screen);
    learnChains(layout);   // the same chains on every bench
    const start = await stateWhere(page, () => true, 'anything');
    await pictureAfter(page, start.cycle);
    await steps({ context, url, page, layout });
    check(problems.length === 0, `${screen.name}: no console error or failed request on the bench page of its ${lane} ` +
      problems.join('; '));
    await context.close();
  });
}

// Every screen in two lanes: the page's fit and every key; the quick taps,
// then the one-gauge page.
function onScreen(browser, program, screen) {
  const shots = process.env.BENCH_SCREENSHOT_DIR;
  return Promise.all([
    onScreenBench(browser, program, screen, 'keys', async ({ page, layout }) => {
      await pageFitsTheScreen(page, screen, layout);
      await knobsMarkedWithoutHover(page, screen, layout);
      if (screen.touch) await controlsFingerSized(page, screen);
      if (screen.touch) await everyAreaWithinAFingersReach(page, screen, layout);
      await everyCduKeyTapped(page, screen, layout, layout.panel);
      await knobsInWords(page, screen, layout);
      if (!screen.touch) await cursorLabels(page, layout);
      if (screen.name === 'tablet') await tokensByName(page);
      if (shots) await page.screenshot({ path: path.join(shots, `bench-${screen.name}.png`), fullPage: true });
    }),
    onScreenBench(browser, program, screen, 'quick taps', async ({ context, url, page, layout }) => {
      await pageKeysNeverLost(page, screen, layout, layout.panel, screen.name === 'desktop' ? 20 : 10);
      // Eleven pairs end on IDENT, so that the one-gauge page's MENU turns the
      // page; sent side by side, about one pair in five came the other way round.
      await quickPairsInOrder(page, screen, layout, layout.panel, 11);
      await oneGaugePage(context, url, screen, layout, shots);
    }),
  ]);
}

// The pictures and the state come pushed; a page whose stream is refused
// asks for them instead, and a tap still shows.
async function pushedOrAsked(browser, url, page) {
  check(await page.evaluate(() => document.getElementById('panel').dataset.transport) === 'stream',
    'the bench page is sent its pictures as they are made');
  const asking = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await asking.route('**/api/stream?*', (route) => route.abort());
  await asking.goto(url);
  await asking.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  await asking.waitForFunction(() => document.getElementById('panel').dataset.transport === 'poll', null,
    { timeout: GUARD_MS });
  saw('a page whose stream fails asks for its pictures');
  const start = await stateWhere(asking, () => true, 'anything');
  await pictureAfter(asking, start.cycle);
  await asking.evaluate(() => fetch('/api/click', { method: 'POST', body: new URLSearchParams({ gauge: 'qheightind', x: 30, y: 230 }) }));
  const turned = await stateWhere(asking, (s) => s.clicks.received > start.clicks.received, 'the click');
  await pictureAfter(asking, turned.cycle);
  await asking.waitForFunction((c) => Number(document.getElementById('cycle').textContent) > c, turned.cycle,
    { timeout: GUARD_MS });
  saw('and its state, by asking');
  await asking.close();
}

async function unknownGaugeRefused(url) {
  const response = await fetch(`${url}gauge/qnothing`);
  const body = await response.json();
  check(response.status === 404 && /no gauge named 'qnothing'/.test(body.error),
    `an unknown gauge's page is a 404 with its reason: ${response.status} ${body.error}`);
  const icon = await fetch(`${url}favicon.ico`);
  check(icon.status === 200 && icon.headers.get('content-type') === 'image/svg+xml', `the bench has a favicon (${icon.status})`);
}

// A bench laid out by a layout file, the speeds unit shown at three
// quarters of its size: the page takes each gauge's place and scale from the
// layout, so a key is reached where the smaller picture shows it.
async function scaledLayoutClicks(browser, program) {
  const file = path.join(os.tmpdir(), `bench-layout-${process.pid}.json`);
  writeFileSync(file, JSON.stringify({ gauges: [
    { name: 'qheightind', x: 16, y: 16, scale: 1.5 }, { name: 'qcdu', x: 420, y: 40, scale: 0.75 }] }));
  const bench = startServer(program, ['--layout', file]);
  try {
    const url = await bench.address;
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
    const layout = await page.evaluate(async () => (await fetch('/api/layout')).json());
    learnChains(layout);
    const cdu = layout.gauges.find((g) => g.name === 'qcdu');
    check(layout.gauges.length === 2 && cdu.scale === 0.75, `the layout file's gauges and scales are the page's (${layout.gauges.length} gauges)`);
    const prog = cdu.areas.find((a) => a.x === 192 && a.y === 262);
    const key = await pagePoint(page, { x: cdu.x + (prog.x + prog.width / 2) * cdu.scale,
      y: cdu.y + (prog.y + prog.height / 2) * cdu.scale }, layout.panel);
    await page.mouse.move(key.x, key.y);
    await page.waitForFunction(() => document.getElementById('panel').dataset.cursor === '5', null, { timeout: GUARD_MS });
    await page.mouse.click(key.x, key.y);
    const shown = await stateWhere(page, (s) => element(s, 'qcdu', PROGRESS_PAGE).values[0] === 1,
      'the PROGRESS page after a click on the scaled PROG key');
    check(shown.clicks.handled === 1, 'a click on the scaled speeds unit reached its PROG key');
    await page.close();
  } finally {
    await stopServer(bench);
    rmSync(file, { force: true });
  }
}

// ---- run ------------------------------------------------------------------

// The steps on one page of the default bench, one after another.
async function onTheBenchPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1480, height: 900 } });
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  const layout = await page.evaluate(async () => (await fetch('/api/layout')).json());
  learnChains(layout);
  check(cduPageTitles().length === 10, `the layout names the speeds unit's ten pages (${cduPageTitles().join(', ')})`);

  await progKeyTurnsToProgress(page, layout);
  await powerOffShowsTheCovers(page, layout);
  await malformedRequestIsRefused(page);
  await demoFlightCallsOut(page, process.env.BENCH_SCREENSHOT);
  await recordButtonSavesTheSession(page);
  await playerKeys(page);
  await tokenBoxTakesNames(page);
  await pushedOrAsked(browser, url, page);
  check(pageErrors.length === 0, `no script error on the page ${pageErrors.join('; ')}`);
  await page.close();
  await unknownGaugeRefused(url);
}

async function main() {
  const { chromium } = loadPlaywright(HOW);
  const program = need('PANELHOST', HOW);
  let browser = null;
  // Stopped from outside (a test run's time limit, Ctrl-C): the benches go
  // too, and the browser with this process.
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
      for (const bench of benches) bench.child.kill('SIGTERM');
      process.exit(1);
    });
  }
  try {
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
    // The default bench's page, each screen and the scaled layout, side by
    // side: each on a bench of its own, so that none sees another's clicks.
    const lanes = await Promise.allSettled([
      withBench(program, [], 'panelhost serve', (url) => onTheBenchPage(browser, url)),
      ...SCREENS.map((screen) => onScreen(browser, program, screen)),
      scaledLayoutClicks(browser, program),
    ]);
    const errors = lanes.filter((lane) => lane.status === 'rejected').map((lane) => lane.reason.message);
    if (errors.length > 0) throw new Error(errors.join('; '));
  } finally {
    if (browser) await browser.close();
  }
  if (failures > 0) throw new Error(`${failures} check(s) failed`);
}

main().catch((error) => {
  console.error(`page_browser_test: ${error.message}`);
  process.exitCode = 1;
});
