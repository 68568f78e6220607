// The live bench page: draws the panel's pictures as they come, sends
// clicks and control changes, and follows the panel's state and its log.

const STATE_PERIOD_MS = 120;
const LOG_LIMIT = 200;
const SPEEDS = [0.25, 0.5, 1, 2, 4, 8, 16, 32, 64];

// The speeds unit shows one page icon at a time; its bitmap id names it.
const CDU_PAGES = new Map([
  [0x3900, 'INIT/REF INDEX'], [0x4000, 'APPROACH REF'], [0x4100, 'TAKEOFF REF'], [0x4200, 'PERF INIT'],
  [0x4300, 'POS INIT'], [0x4400, 'PROGRESS'], [0x4500, 'IDENT'], [0x4600, 'ECON CLB'],
  [0x4700, 'ECON CRZ'], [0x4800, 'ECON DES'],
]);

// The token catalogue, from the host (/api/tokens): each token's name and
// unit by its number as the state names it (0x4a).
const tokenLabels = new Map();
function tokenLabel(info) {
  return info.unit ? `${info.name} (${info.unit})` : info.name;
}

// Cursors as the gauges' mouse areas ask for them: 1 up arrow, 2 down
// arrow, 5 hand; -1 leaves the cursor as it is.
function arrowCursor(points, hotY, fallback) {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">` +
    `<polygon points="${points}" fill="white" stroke="black" stroke-width="1"/></svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") 8 ${hotY}, ${fallback}`;
}
const CURSORS = {
  1: arrowCursor('8,1 15,9 11,9 11,15 5,15 5,9 1,9', 1, 'n-resize'),
  2: arrowCursor('8,15 15,7 11,7 11,1 5,1 5,7 1,7', 15, 's-resize'),
  5: 'pointer',
};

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

const canvas = $('panel');
const context = canvas.getContext('2d');
let layout = null;

function pictureToPanel(event) {
  const box = canvas.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) * canvas.width / box.width),
    y: Math.floor((event.clientY - box.top) * canvas.height / box.height),
  };
}

// The gauge under a panel point and the mouse area a click there reaches:
// the first child area in table order that holds the point.
function hitTest(point) {
  for (const gauge of layout.gauges) {
    const x = point.x - gauge.x, y = point.y - gauge.y;
    if (x < 0 || y < 0 || x >= gauge.width || y >= gauge.height) continue;
    const area = gauge.areas.find((a) => x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
    return { gauge, area };
  }
  return null;
}

canvas.addEventListener('mousemove', (event) => {
  if (!layout) return;
  const hit = hitTest(pictureToPanel(event));
  const cursor = hit && hit.area ? hit.area.cursor : -1;
  canvas.dataset.cursor = String(cursor);
  canvas.style.cursor = CURSORS[cursor] || 'default';
});

canvas.addEventListener('click', (event) => {
  const point = pictureToPanel(event);
  act(post('/api/click', { x: point.x, y: point.y }).then((reply) => {
    $('last-click').textContent = reply.gauge
      ? `Last click: ${reply.gauge} (${reply.x}, ${reply.y})${reply.handled ? '' : ', no mouse area there'}`
      : 'Last click: between the gauges';
  }));
});

async function pictureLoop() {
  let after = 0;
  for (;;) {
    try {
      const response = await fetch(`/api/frame.png?after=${after}`, { cache: 'no-store' });
      if (!response.ok) { await sleep(500); continue; }
      after = Number(response.headers.get('X-Panel-Cycle')) || after;
      const picture = await createImageBitmap(await response.blob());
      if (canvas.width !== picture.width || canvas.height !== picture.height) {
        canvas.width = picture.width;
        canvas.height = picture.height;
      }
      context.drawImage(picture, 0, 0);
      picture.close();
      canvas.dataset.cycle = String(after);
    } catch (error) {
      $('status').textContent = 'no picture: ' + error.message;
      await sleep(1000);
    }
  }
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

function wireTokens() {
  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    act(post('/api/token', { token: $('token-number').value.trim(), value: $('token-value').value }));
  });
}

// ---- the state ----------------------------------------------------------

function cduPage(state) {
  const cdu = state.gauges.find((g) => g.name === 'qcdu');
  if (!cdu) return '–';
  const shown = cdu.elements.find((e) => e.kind === 'icon' && CDU_PAGES.has(e.resource) && e.values[0] === 1);
  return shown ? CDU_PAGES.get(shown.resource) : 'none';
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
  $('position').textContent = `row ${flight.position} of ${flight.length}${flight.playing ? ', playing' : ''}`;
  $('phase').textContent = flight.name ? `${flight.name}: ${flight.phase || ''}` : 'no flight loaded';
  $('flight-error').textContent = flight.error;
  $('play').disabled = flight.sources.length === 0;
}

function showTokens(tokens) {
  const table = $('tokens');
  const rows = Object.entries(tokens).map(([token, value]) => {
    const row = document.createElement('tr');
    row.dataset.token = token;
    for (const text of [token, tokenLabels.get(token) || '', String(value)]) {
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
// a tick).
let lastRate = null;
function showRate(state) {
  if (!lastRate) { lastRate = { ticks: state.ticks, seconds: state.seconds }; return; }
  const dt = state.seconds - lastRate.seconds;
  if (dt < 1) return;
  $('rate').textContent = ((state.ticks - lastRate.ticks) / dt).toFixed(1);
  lastRate = { ticks: state.ticks, seconds: state.seconds };
}

let lastEvent = 0;
async function refreshState() {
  const state = await getJson('/api/state');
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

async function readEvents(playSounds) {
  const reply = await getJson(`/api/events?after=${lastEvent}`);
  const log = $('log');
  for (const e of reply.events) {
    const item = document.createElement('li');
    item.dataset.kind = e.kind;
    if (e.callout) item.dataset.callout = e.callout;
    item.textContent = `cycle ${e.cycle} · ${e.gauge || 'panel'} · ${e.kind} ${e.detail}`;
    log.prepend(item);
    if (e.callout && playSounds) playCallout(e.callout);
  }
  while (log.children.length > LOG_LIMIT) log.lastElementChild.remove();
  lastEvent = reply.last;
}

// ---- recording ----------------------------------------------------------

// The bench records all along; the button marks where the recording to
// save ends, and the page fetches the trace up to there as a file.
let recordingUrl = null;
function wireRecording() {
  const button = $('record');
  button.addEventListener('click', async () => {
    if (button.dataset.recording !== 'true') {
      button.dataset.recording = 'true';
      button.textContent = '■ stop';
      return;
    }
    button.dataset.recording = 'false';
    button.textContent = '● record';
    try {
      const reply = await fetch('/api/recording.csv');
      if (!reply.ok) throw new Error(`recording: ${reply.status} ${(await reply.json()).error}`);
      if (recordingUrl) URL.revokeObjectURL(recordingUrl);
      recordingUrl = URL.createObjectURL(await reply.blob());
      const link = $('recording-link');
      link.href = recordingUrl;
      link.hidden = false;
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

async function stateLoop() {
  for (;;) {
    try {
      await refreshState();
    } catch (error) {
      $('status').textContent = 'disconnected: ' + error.message;
    }
    await sleep(STATE_PERIOD_MS);
  }
}

async function start() {
  for (const info of await getJson('/api/tokens')) tokenLabels.set(info.token, tokenLabel(info));
  layout = await getJson('/api/layout');
  canvas.width = layout.panel.width;
  canvas.height = layout.panel.height;
  wireSwitches();
  wireFlight();
  wireTokens();
  wireRecording();
  // What was logged before the page opened is shown, not played.
  await readEventsOnce(false);
  document.body.dataset.ready = 'true';
  pictureLoop();
  stateLoop();
}

start().catch(showError);
