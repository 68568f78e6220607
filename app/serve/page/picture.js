// The live picture of the panel or of one gauge, shared by the bench page
// and the one-gauge page: drawn by the host at the screen's own pixels and
// shown at exactly that size (one picture pixel to one screen pixel), with
// the gauges' mouse areas following the picture's size and a finger's tap
// taken by the nearest area.

// The host draws at a scale in eighths of the panel's size. The whole panel
// at three times its size (a full-height panel on a large screen at twice
// the pixels) is still drawn and sent every cycle within the bench's share of
// a core; a screen that would take more gets the panel at three times, shown
// at that size. One gauge alone has a quarter of the pixels or fewer and may
// go to four times.
const MIN_SCALE = 0.25;
const MAX_PANEL_SCALE = 3;
const MAX_GAUGE_SCALE = 4;
// A fingertip covers several screen pixels: a tap reaches a mouse area this
// close to it (in CSS pixels), and a small area as far as makes it a target
// of MIN_TARGET CSS pixels each way; where two such targets overlap the
// nearer area takes the tap.
const TOUCH_REACH = 12;
const MIN_TARGET = 44;

// A stream that failed is tried again after this long of asking instead.
const STREAM_RETRY_MS = 10000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A PNG the stream sent as base64 text.
function pngOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type: 'image/png' });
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
// The signs on the knobs' halves for screens without a cursor.
const ARROW_SIGNS = { 1: '+', 2: '−' };

// What a mouse area does, as its gauge names it (the layout's "does").
export function areaLabel(gauge, index) {
  const area = gauge.areas[index];
  return area && area.does ? area.does : `${gauge.name} area ${index + 1}`;
}

// Distance from a point to a box, 0 inside it.
function distanceTo(box, x, y) {
  return Math.hypot(Math.max(box.x - x, 0, x - (box.x + box.width)), Math.max(box.y - y, 0, y - (box.y + box.height)));
}

// A gauge's box in the panel's pixels (the layout may show a gauge larger or
// smaller than its own pixels), and a panel point in the gauge's pixels.
function gaugeBox(gauge) {
  const scale = gauge.scale || 1;
  return { x: gauge.x, y: gauge.y, width: gauge.width * scale, height: gauge.height * scale };
}
function inGauge(gauge, point, exact = false) {
  const scale = gauge.scale || 1;
  const x = (point.x - gauge.x) / scale, y = (point.y - gauge.y) / scale;
  return exact ? { x, y } : { x: Math.floor(x), y: Math.floor(y) };
}
// What a point on a gauge reaches: the point in the gauge's pixels and the
// area (index -1 and null for none).
function hitOn(gauge, point, index) {
  return { gauge, ...inGauge(gauge, point), index, area: index >= 0 ? gauge.areas[index] : null };
}
const insideBox = (box, x, y) => x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;

export class PictureView {
  // `gaugeName` shows that gauge alone; without it the whole panel.
  constructor(canvas, layout, gaugeName) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.gaugeName = gaugeName;
    // A gauge alone is drawn at its own size, wherever the layout puts it.
    this.gauges = gaugeName
      ? layout.gauges.filter((g) => g.name === gaugeName).map((g) => ({ ...g, x: 0, y: 0, scale: 1 }))
      : layout.gauges;
    const only = this.gauges[0];
    this.size = gaugeName ? { width: only.width, height: only.height } : layout.panel;
    this.cssScale = 1;
    this.streaming = false;   // the state and pictures come pushed
    this.label = document.createElement('div');
    this.label.className = 'cursor-label';
    this.label.hidden = true;
    canvas.after(this.label);
    canvas.width = this.size.width;
    canvas.height = this.size.height;
    this.scale = 1;
    this.makeTapMarks();
    canvas.addEventListener('pointermove', (event) => this.showCursor(event));
    canvas.addEventListener('pointerleave', () => { this.label.hidden = true; });
  }

  // Shows the picture as large as fits in width x height CSS pixels. The
  // panel is drawn at the largest scale the host draws (in eighths) whose
  // picture has no more screen pixels than that, and shown at its own size,
  // one picture pixel to one screen pixel. A gauge alone fills the space: it
  // is drawn at the next scale up (the largest at most) and the browser
  // fits it.
  fit(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(width / this.size.width, height / this.size.height) * ratio;
    const max = this.gaugeName ? MAX_GAUGE_SCALE : MAX_PANEL_SCALE;
    const eighths = (this.gaugeName ? Math.ceil : Math.floor)(fits * 8);
    this.scale = Math.min(max, Math.max(MIN_SCALE, eighths / 8));
    // The picture's size in screen pixels, as CSS pixels; below the smallest
    // scale the browser shrinks the panel to fit.
    const shown = this.gaugeName
      ? (length) => Math.floor((length * fits) / ratio)
      : (length) => (Math.max(1, Math.round(length * this.scale)) * Math.min(1, fits / this.scale)) / ratio;
    this.canvas.style.width = `${shown(this.size.width)}px`;
    this.canvas.style.height = `${shown(this.size.height)}px`;
    this.cssScale = shown(this.size.width) / this.size.width;
    this.placeTapMarks();
  }

  // The scale the host draws the picture at.
  pictureScale() { return this.scale; }

  // The panel point under a pointer event, in the panel's own pixels (with
  // their fractions).
  panelPoint(event) {
    const box = this.canvas.getBoundingClientRect();
    return {
      x: (event.clientX - box.left - this.canvas.clientLeft) / this.cssScale,
      y: (event.clientY - box.top - this.canvas.clientTop) / this.cssScale,
    };
  }

  // A mark over each half of a knob (an area its gauge calls a knob's, with
  // an arrow cursor), where no cursor shows what a tap does: the page's style
  // shows them on screens without hover. Keys are drawn as keys already.
  makeTapMarks() {
    this.tapMarks = [];
    for (const gauge of this.gauges) {
      gauge.areas.forEach((area, index) => {
        const sign = ARROW_SIGNS[area.cursor];
        if (!sign || !/\bknob\b/.test(area.does || '')) return;
        const mark = document.createElement('div');
        mark.className = 'tap-mark';
        mark.textContent = sign;
        mark.title = areaLabel(gauge, index);
        this.canvas.after(mark);
        this.tapMarks.push({ mark, gauge, area });
      });
    }
  }

  placeTapMarks() {
    const left = this.canvas.offsetLeft + this.canvas.clientLeft, top = this.canvas.offsetTop + this.canvas.clientTop;
    for (const { mark, gauge, area } of this.tapMarks) {
      const scale = (gauge.scale || 1) * this.cssScale;
      mark.style.left = `${left + gauge.x * this.cssScale + (area.x + area.width / 2) * scale}px`;
      mark.style.top = `${top + gauge.y * this.cssScale + (area.y + area.height / 2) * scale}px`;
    }
  }

  // The gauge under a panel point and the area a click there reaches: the
  // first child area in table order that holds the point, or for a finger
  // (reach) the nearest within its reach, on any gauge.
  hitTest(point, reach = false) {
    const gauge = this.gauges.find((g) => insideBox(gaugeBox(g), point.x, point.y));
    const at = gauge ? inGauge(gauge, point) : null;
    const index = gauge ? gauge.areas.findIndex((a) => insideBox(a, at.x, at.y)) : -1;
    const near = index < 0 && reach ? this.nearestArea(point) : null;
    if (near) return hitOn(near.gauge, point, near.index);
    return gauge ? hitOn(gauge, point, index) : null;
  }

  // The area nearest to a panel point among those whose reach (in CSS
  // pixels, as the picture is shown) the point is within.
  nearestArea(point) {
    let best = null;
    for (const gauge of this.gauges) {
      const scale = gauge.scale || 1;
      const at = inGauge(gauge, point, true);
      gauge.areas.forEach((a, index) => {
        const css = distanceTo(a, at.x, at.y) * scale * this.cssScale;
        if (css <= this.reachOf(gauge, a) && (!best || css < best.css)) best = { gauge, index, css };
      });
    }
    return best;
  }

  // How far beside an area a tap still reaches it, in CSS pixels.
  reachOf(gauge, area) {
    const shown = Math.min(area.width, area.height) * (gauge.scale || 1) * this.cssScale;
    return Math.max(TOUCH_REACH, (MIN_TARGET - shown) / 2);
  }

  // Where a click goes, as the host's click request wants it; a tap that
  // only came near an area goes to the area's middle.
  clickFor(event) {
    const touch = event.pointerType === 'touch' || event.pointerType === 'pen';
    const hit = this.hitTest(this.panelPoint(event), touch);
    if (!hit) return null;
    const a = hit.area;
    const inside = a && insideBox(a, hit.x, hit.y);
    const x = a && !inside ? a.x + (a.width >> 1) : hit.x;
    const y = a && !inside ? a.y + (a.height >> 1) : hit.y;
    return { gauge: hit.gauge.name, x, y, label: a ? areaLabel(hit.gauge, hit.index) : null };
  }

  showCursor(event) {
    const hit = this.hitTest(this.panelPoint(event));
    const cursor = hit && hit.area ? hit.area.cursor : -1;
    this.canvas.dataset.cursor = String(cursor);
    this.canvas.style.cursor = CURSORS[cursor] || 'default';
    if (!hit || !hit.area || cursor < 0) { this.label.hidden = true; return; }
    this.label.textContent = areaLabel(hit.gauge, hit.index);
    this.label.hidden = false;
    const box = this.canvas.getBoundingClientRect();
    this.label.style.left = `${event.clientX - box.left + this.canvas.offsetLeft + 14}px`;
    this.label.style.top = `${event.clientY - box.top + this.canvas.offsetTop + 14}px`;
  }

  // Draws the tiles that changed as they come (one gauge's box each, the
  // first time also the whole picture). They are pushed to the page as the
  // host makes them (/api/stream, with the state when `onState` is given);
  // when the stream fails the page asks for them instead, and tries the
  // stream again a while later.
  async run(onError, onState) {
    for (;;) {
      await this.stream(onState);
      await this.poll(onError, Date.now() + STREAM_RETRY_MS);
    }
  }

  // The stream until it fails. It is opened anew when the picture's scale
  // changes (a resize): the host then sends the whole picture again.
  stream(onState) {
    return new Promise((ended) => {
      const scale = this.pictureScale();
      const gauge = this.gaugeName ? `&gauge=${encodeURIComponent(this.gaugeName)}` : '';
      const source = new EventSource(`/api/stream?scale=${scale}&state=${onState ? 1 : 0}${gauge}`);
      let drawing = Promise.resolve();
      let finished = false;
      const finish = (again) => {
        if (finished) return;
        finished = true;
        source.close();
        window.removeEventListener('resize', rescale);
        this.streaming = false;
        drawing.then(() => (again ? this.stream(onState) : undefined)).then(ended);
      };
      const rescale = () => { if (this.pictureScale() !== scale) finish(true); };
      window.addEventListener('resize', rescale);
      source.addEventListener('open', () => {
        this.streaming = true;
        this.canvas.dataset.transport = 'stream';
      });
      source.addEventListener('error', () => finish(false));
      if (onState) source.addEventListener('state', (event) => onState(JSON.parse(event.data)));
      // Each event's tiles are drawn over the last's, in the order they came.
      source.addEventListener('tiles', (event) => {
        const index = JSON.parse(event.data);
        drawing = drawing.then(() => this.drawTiles(index, index.tiles.map((tile) => pngOf(tile.png))))
          .then(() => { this.canvas.dataset.cycle = String(index.cycle); })
          .catch(() => finish(false));
      });
    });
  }

  // Asks for the tiles changed after the cycle the canvas shows, until
  // `until`; a still panel costs one small answer a second.
  async poll(onError, until) {
    this.canvas.dataset.transport = 'poll';
    let after = 0;
    let scale = 0;
    while (Date.now() < until) {
      try {
        const wanted = this.pictureScale();
        if (wanted !== scale) { scale = wanted; after = 0; }
        const gauge = this.gaugeName ? `&gauge=${encodeURIComponent(this.gaugeName)}` : '';
        const response = await fetch(`/api/tiles?after=${after}&scale=${scale}${gauge}`, { cache: 'no-store' });
        if (!response.ok) { await sleep(500); continue; }
        const cycle = Number(response.headers.get('X-Panel-Cycle')) || after;
        if (response.status === 200) {
          const index = JSON.parse(response.headers.get('X-Tiles'));
          const bytes = await response.arrayBuffer();
          let offset = 0;
          await this.drawTiles(index, index.tiles.map((tile) => {
            const png = new Blob([bytes.slice(offset, offset + tile.bytes)], { type: 'image/png' });
            offset += tile.bytes;
            return png;
          }));
        }
        after = cycle;
        this.canvas.dataset.cycle = String(cycle);
      } catch (error) {
        onError(error);
        await sleep(1000);
      }
    }
  }

  // The tiles of one answer or event, each PNG a blob, drawn once all are
  // decoded.
  async drawTiles(index, pngs) {
    const pictures = await Promise.all(pngs.map((png) => createImageBitmap(png)));
    if (this.canvas.width !== index.width || this.canvas.height !== index.height) {
      this.canvas.width = index.width;
      this.canvas.height = index.height;
    }
    index.tiles.forEach((tile, i) => {
      const picture = pictures[i];
      this.context.clearRect(tile.x, tile.y, picture.width, picture.height);
      this.context.drawImage(picture, tile.x, tile.y);
      picture.close();
    });
  }
}

// Clicks reach the host one after another, in the order they were made: two
// quick taps (MENU, then a line key of the menu) must not overtake each
// other on two connections.
let clicking = Promise.resolve();
export function sendClick(click) {
  const body = new URLSearchParams({ gauge: click.gauge, x: click.x, y: click.y });
  const sent = clicking.then(async () => {
    const response = await fetch('/api/click', { method: 'POST', body });
    const reply = await response.json();
    if (!response.ok) throw new Error(reply.error || `/api/click: ${response.status}`);
    return reply;
  });
  clicking = sent.catch(() => {});
  return sent;
}
