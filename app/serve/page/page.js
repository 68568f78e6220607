// The live bench page: draws the panel's pictures as they come, sends
// clicks and control changes, and follows the panel's state and its log.
import { PictureView, sendClick } from '/picture.js';

const STATE_PERIOD_MS = 120;
const LOG_LIMIT = 200;
const SPEEDS = [0.25, 0.5, 1, 2, 4, 8, 16, 32, 64];

// The token catalogue, from the host (/api/tokens), by the token's number
// as the state names it (0x4a).
const tokenInfo = new Map();

// NAV1's frequency is kept as four decimal digits after a leading 1, one a
// hex digit (0x1130 is 111.30); anything else shows as it is.
function navFrequency(code) {
  const digits = (code & 0xffff).toString(16).padStart(4, '0');
  return /^[0-9]{4}$/.test(digits) ? `1${digits.slice(0, 2)}.${digits.slice(2)}` : String(code);
}

const plainNumber = (value) =>
  typeof value === 'number' && !Number.isInteger(value) ? String(Number(value.toFixed(4))) : String(value);
const signed = (value) => (value > 0 ? `+${value}` : String(value));

// The catalogue's units that are not words, as words: a flag as what it
// says, a deviation as its share of full scale, a fraction as the quantity.
const UNIT_WORDS = {
  '0/1': (v) => (v === 0 ? 'off' : v === 1 ? 'on' : `${plainNumber(v)} (neither off nor on)`),
  '1 on the ground, 0 airborne': (v) => (v === 0 ? 'airborne' : v === 1 ? 'on the ground' : `${plainNumber(v)} (neither)`),
  '+-127 at full scale': (v) => `${signed(Math.round((v / 127) * 100))} % of full-scale deviation (${plainNumber(v)})`,
  '1/20480 of Mach 1': (v) => `Mach ${(v / 20480).toFixed(3)} (${plainNumber(v)})`,
  '1/256 metre per second': (v) => `${(v / 256).toFixed(2)} m/s (${plainNumber(v)})`,
};

function tokenText(info, value) {
  if (info && info.name === 'nav1_frequency') return `${navFrequency(value)} MHz`;
  const words = info && typeof value === 'number' ? UNIT_WORDS[info.unit] : null;
  if (words) return words(value);
  return info && info.unit ? `${plainNumber(value)} ${info.unit}` : plainNumber(value);
}

const $ = (id) => document.getElementById(id);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function getJson(path) {
  const response = await fetch(path, { cache: 'no-store' });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || `${path}: ${response.status}`);
  return body;
}

async function post(path, fields) {
  const response = await fetch(path, { method: 'POST', body: new URLSearchParams(fields) });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || `${path}: ${response.status}`);
  return body;
}

let errorTimer = 0;
function showError(error) {
  $('error').textContent = String(error.message || error);
  clearTimeout(errorTimer);
  errorTimer = setTimeout(() => { $('error').textContent = ''; }, 6000);
}

function act(promise) { promise.then(refreshState).catch(showError); }

// ---- the picture --------------------------------------------------------

let layout = null;
let view = null;

// Beside the controls on a wide screen, as large as the window's height below
// the header allows, the controls taking the width it leaves; above them on
// a narrow one, as wide as the screen.
function fitPanel() {
  const main = document.querySelector('main');
  const style = getComputedStyle(main);
  const px = (value) => parseFloat(value) || 0;
  const narrow = window.matchMedia('(max-width: 60em)').matches;
  const controls = narrow ? 0 : px(getComputedStyle(document.querySelector('aside')).minWidth) + px(style.columnGap);
  const width = main.clientWidth - px(style.paddingLeft) - px(style.paddingRight) - controls;
  // The header above and the grid's padding above and below the panel.
  const above = main.getBoundingClientRect().top + window.scrollY + px(style.paddingTop) + px(style.paddingBottom);
  const border = 2;
  view.fit(width - border, narrow ? Infinity : window.innerHeight - above - border);
}

function wirePicture() {
  view = new PictureView($('panel'), layout);
  fitPanel();
  window.addEventListener('resize', fitPanel);
  view.canvas.addEventListener('click', (event) => {
    const click = view.clickFor(event);
    if (!click) { $('last-click').textContent = 'Last click: between the gauges'; return; }
    act(sendClick(click).then((reply) => {
      $('last-click').textContent =
        `Last click: ${reply.gauge} (${reply.x}, ${reply.y})${reply.handled ? `, ${click.label}` : ', no mouse area there'}`;
    }));
  });
}

// ---- controls -----------------------------------------------------------

function setSwitch(name, value) { act(post('/api/switch', { name, value })); }

function wireSwitches() {
  for (const control of document.querySelectorAll('[data-switch]')) {
    const name = control.dataset.switch;
    control.addEventListener('change', () => {
      const value = control.type === 'checkbox' ? (control.checked ? 1 : 0) : control.value;
      setSwitch(name, value);
    });
  }
  const names = $('any-switch-name');
  for (const name of layout.switches) names.add(new Option(name, name));
  $('any-switch').addEventListener('submit', (event) => {
    event.preventDefault();
    setSwitch(names.value, $('any-switch-value').value);
  });
}

function wireFlight() {
  const speed = $('speed');
  for (const s of SPEEDS) speed.add(new Option(`${s}×`, String(s)));
  speed.addEventListener('change', () => act(post('/api/flight', { action: 'speed', value: speed.value })));
  $('play').addEventListener('click', () => act(post('/api/flight', { action: 'play' })));
  $('pause').addEventListener('click', () => act(post('/api/flight', { action: 'pause' })));
  $('flight-source').addEventListener('change', (event) =>
    act(post('/api/flight', { action: 'source', value: event.target.value })));
  $('seek').addEventListener('change', (event) =>
    act(post('/api/flight', { action: 'seek', value: event.target.value })));
}

// A token by its name or number (any name a trace's header takes).
function wireTokens() {
  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    act(post('/api/values', { [$('token-number').value.trim()]: $('token-value').value }));
  });
}

// Space plays or pauses the flight, the arrows seek a second (with shift
// ten) and l turns looping on or off, as in a film player; not while a
// control has the keyboard. Keys act in the order they were pressed, each
// on the flight as the one before it left it: two quick presses of space
// play and pause, whenever the state was last read.
const SEEK_ROWS = 18;
let lastFlight = null;
let keyActions = Promise.resolve();
function keyAct(fields) {
  keyActions = keyActions.then(() => post('/api/flight', fields())).then(refreshState).catch(showError);
}
function wireKeys() {
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (!lastFlight || event.ctrlKey || event.metaKey || event.altKey) return;
    if (target.closest && target.closest('input, select, textarea, button')) return;
    const step = SEEK_ROWS * (event.shiftKey ? 10 : 1);
    const forward = event.key === 'ArrowRight';
    if (event.key === ' ') {
      keyAct(() => ({ action: lastFlight.playing ? 'pause' : 'play' }));
    } else if (event.key === 'l' || event.key === 'L') {
      keyAct(() => ({ action: 'loop', value: lastFlight.looping ? 'off' : 'on' }));
    } else if (event.key === 'ArrowLeft' || forward) {
      keyAct(() => {
        const row = lastFlight.position + (forward ? step : -step);
        return { action: 'seek', value: Math.max(0, Math.min(lastFlight.length, row)) };
      });
    } else {
      return;
    }
    event.preventDefault();
  });
}

// ---- the state ----------------------------------------------------------

// The speeds unit shows one page image at a time; the layout gives each
// image's title (the page), in the chain order the state lists elements in.
function cduPage(state) {
  const cdu = state.gauges.find((g) => g.name === 'qcdu');
  if (!cdu) return '–';
  const titles = layout.gauges.find((g) => g.name === 'qcdu').elements;
  const shown = cdu.elements.findIndex((e, i) => titles[i] && titles[i].title !== '' && e.values[0] === 1);
  return shown >= 0 ? titles[shown].title : 'none';
}

function showSwitches(switches) {
  for (const control of document.querySelectorAll('[data-switch]')) {
    if (control === document.activeElement) continue;
    const value = switches[control.dataset.switch];
    if (control.type === 'checkbox') {
      control.checked = value === 1;
      control.indeterminate = value !== 0 && value !== 1;
    } else {
      control.value = String(value);
    }
  }
  $('switch-values').textContent = Object.entries(switches).map(([n, v]) => `${n}=${v}`).join('  ');
}

function showFlight(flight) {
  lastFlight = flight;
  const source = $('flight-source');
  if (source.options.length !== flight.sources.length) {
    source.replaceChildren(...flight.sources.map((s) => new Option(s, s)));
  }
  if (source !== document.activeElement) source.value = flight.source;
  const speed = $('speed');
  if (speed !== document.activeElement) speed.value = String(flight.speed);
  const seek = $('seek');
  seek.max = String(flight.length);
  if (seek !== document.activeElement) seek.value = String(flight.position);
  $('position').textContent =
    `row ${flight.position} of ${flight.length}${flight.playing ? ', playing' : ''}${flight.looping ? ', looping' : ''}`;
  $('phase').textContent = flight.name ? `${flight.name}: ${flight.phase || ''}` : 'no flight loaded';
  $('flight-error').textContent = flight.error;
  $('play').disabled = flight.sources.length === 0;
}

function showTokens(tokens) {
  const table = $('tokens');
  const rows = Object.entries(tokens).map(([token, value]) => {
    const info = tokenInfo.get(token);
    const row = document.createElement('tr');
    row.dataset.token = token;
    row.title = info ? `${token}: ${info.meaning}` : token;
    for (const text of [info ? info.name : token, tokenText(info, value)]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    row.addEventListener('click', () => {
      $('token-number').value = token;
      $('token-value').value = String(value);
    });
    return row;
  });
  table.replaceChildren(...rows);
}

// The panel clock's rate, from its ticks (a fast flight runs several cycles
// a tick): at first over the bench's whole run, then over each second.
let lastRate = null;
function showRate(state) {
  if (!lastRate && state.ticks === 0) return;
  const since = lastRate || { ticks: 0, seconds: 0 };
  const dt = state.seconds - since.seconds;
  if (lastRate && dt < 1) return;
  if (dt > 0) $('rate').textContent = ((state.ticks - since.ticks) / dt).toFixed(1);
  lastRate = { ticks: state.ticks, seconds: state.seconds };
}

// The state loop and a control's answer may ask at once, on two
// connections, and the answers may come back in either order: an older state
// (by the panel clock's time when it was taken) never replaces a newer one.
let lastEvent = 0;
let shownSeconds = -1;
async function refreshState() { await showState(await getJson('/api/state')); }

async function showState(state) {
  if (state.seconds < shownSeconds) return;
  shownSeconds = state.seconds;
  $('status').textContent = 'live';
  $('cycle').textContent = String(state.cycle);
  $('cdu-page').textContent = cduPage(state);
  showRate(state);
  showSwitches(state.switches);
  showFlight(state.flight);
  showTokens(state.tokens);
  showRecording(state.recording);
  if (state.last_event > lastEvent) await readEventsOnce(true);
}

// ---- sound and key events -------------------------------------------------

const sounds = new Map();
let playing = null;

// A callout that starts while another plays replaces it, as the gauges'
// asynchronous playback does.
function playCallout(name) {
  if (!$('play-sounds').checked) return;
  let audio = sounds.get(name);
  if (!audio) { audio = new Audio(`/sound/${name}.wav`); sounds.set(name, audio); }
  if (playing && playing !== audio) playing.pause();
  playing = audio;
  audio.currentTime = 0;
  audio.play().catch(() => { /* the browser may refuse sound before the first click */ });
}

// Both the state loop and a control's answer may ask at once; one reading
// at a time keeps every event in the log once.
let reading = null;
function readEventsOnce(playSounds) {
  if (!reading) reading = readEvents(playSounds).finally(() => { reading = null; });
  return reading;
}

// The log in a builder's words: what the key event does, which call sounded.
const KEY_WORDS = { 65883: 'baro knob: step up', 65884: 'baro knob: step down' };
const CALLOUT_WORDS = { rw30280knots: '80 knots', rw302v1: 'V1', rw302vr: 'rotate (VR)', rw302onetogo: 'one to go' };

function eventWords(e) {
  if (e.kind === 'key') {
    const words = KEY_WORDS[e.detail.split(':')[0]];
    return words || `key event ${e.detail}`;
  }
  if (e.kind === 'sound') return e.callout ? `callout: ${CALLOUT_WORDS[e.callout] || e.callout}` : `sound ${e.detail}`;
  if (e.kind === 'click') return e.detail;   // what the area's click did, in its gauge's words
  return `${e.kind} ${e.detail}`;
}

async function readEvents(playSounds) {
  const reply = await getJson(`/api/events?after=${lastEvent}`);
  const log = $('log');
  for (const e of reply.events) {
    const item = document.createElement('li');
    item.dataset.kind = e.kind;
    if (e.callout) item.dataset.callout = e.callout;
    item.textContent = `cycle ${e.cycle} · ${eventWords(e)}`;
    item.title = `${e.gauge || 'panel'}: ${e.kind} ${e.detail}`;
    log.prepend(item);
    if (e.callout && playSounds) playCallout(e.callout);
  }
  while (log.children.length > LOG_LIMIT) log.lastElementChild.remove();
  lastEvent = reply.last;
}

// ---- recording ----------------------------------------------------------

// The bench records all along, from its start: the button saves the trace
// of every cycle so far as a file, the one recording that replays exactly.
let recordingUrl = null;
function wireRecording() {
  $('record').addEventListener('click', async () => {
    try {
      const reply = await fetch('/api/recording.csv');
      if (!reply.ok) throw new Error(`recording: ${reply.status} ${(await reply.json()).error}`);
      if (recordingUrl) URL.revokeObjectURL(recordingUrl);
      recordingUrl = URL.createObjectURL(await reply.blob());
      const link = $('recording-link');
      link.href = recordingUrl;
      link.click();
    } catch (error) {
      showError(error);
    }
  });
}

function showRecording(recording) {
  if (!recording) return;
  $('recording-info').textContent =
    `${recording.rows} cycles recorded${recording.full ? ' (full: the recording ends there)' : ''}.`;
}

// The state comes with the pictures while they are pushed; else the page
// asks for it.
async function stateLoop() {
  for (;;) {
    try {
      if (!view.streaming) await refreshState();
    } catch (error) {
      $('status').textContent = 'disconnected: ' + error.message;
    }
    await sleep(STATE_PERIOD_MS);
  }
}

// A pushed state comes every cycle; the page shows the latest one as often
// as it asked for one before, so that its tables leave the pictures time.
let pushedState = null;
let stateShownAt = -Infinity;
function statePushed(state) {
  const waiting = pushedState !== null;
  pushedState = state;
  if (waiting) return;
  setTimeout(() => requestAnimationFrame(() => {
    const latest = pushedState;
    pushedState = null;
    stateShownAt = performance.now();
    showState(latest).catch(showError);
  }), Math.max(0, stateShownAt + STATE_PERIOD_MS - performance.now()));
}

async function start() {
  for (const info of await getJson('/api/tokens')) tokenInfo.set(info.token, info);
  layout = await getJson('/api/layout');
  wirePicture();
  wireSwitches();
  wireFlight();
  wireTokens();
  wireRecording();
  wireKeys();
  // What was logged before the page opened is shown, not played; the header
  // is filled before the first picture.
  await readEventsOnce(false);
  await refreshState();
  document.body.dataset.ready = 'true';
  view.run((error) => { $('status').textContent = 'no picture: ' + error.message; }, statePushed);
  stateLoop();
}

start().catch(showError);
