// The live picture of the panel or of one gauge, shared by the bench page
// and the one-gauge page: sized to the space it has and drawn by the host at
// the screen's own pixel density, with the gauges' mouse areas following the
// picture's size and a finger's tap taken by the nearest area.

// The host draws up to four times the panel's size, but every picture is
// drawn on the panel's own thread 18 times a second: the whole panel beyond
// twice its size costs more than a cycle, so a 4K screen gets a panel of
// twice the size, smoothed by the browser. One gauge alone has a quarter of
// the pixels or fewer and may go to four times.
const MIN_SCALE = 0.25;
const MAX_PANEL_SCALE = 2;
const MAX_GAUGE_SCALE = 4;
// A fingertip covers several screen pixels: a tap this close to a mouse area
// (in CSS pixels) still reaches it.
const TOUCH_REACH = 12;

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

// What a mouse area does, as its gauge names it (the layout's "does").
export function areaLabel(gauge, index) {
  const area = gauge.areas[index];
  return area && area.does ? area.does : `${gauge.name} area ${index + 1}`;
}

// Distance from a point to a box, 0 inside it.
function distanceTo(box, x, y) {
  const dx = Math.max(box.x - x, 0, x - (box.x + box.width - 1));
  const dy = Math.max(box.y - y, 0, y - (box.y + box.height - 1));
  return Math.hypot(dx, dy);
}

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
    canvas.addEventListener('pointermove', (event) => this.showCursor(event));
    canvas.addEventListener('pointerleave', () => { this.label.hidden = true; });
  }

  // Shows the picture as large as fits in width x height CSS pixels.
  fit(width, height) {
    const k = Math.max(0.05, Math.min(width / this.size.width, height / this.size.height));
    this.cssScale = k;
    this.canvas.style.width = `${Math.floor(this.size.width * k)}px`;
    this.canvas.style.height = `${Math.floor(this.size.height * k)}px`;
  }

  // The host draws the picture at the size it shows on the screen, in eighths.
  pictureScale() {
    const wanted = this.cssScale * (window.devicePixelRatio || 1);
    const max = this.gaugeName ? MAX_GAUGE_SCALE : MAX_PANEL_SCALE;
    return Math.min(max, Math.max(MIN_SCALE, Math.ceil(wanted * 8) / 8));
  }

  // The panel point under a pointer event, in the panel's own pixels.
  panelPoint(event) {
    const box = this.canvas.getBoundingClientRect();
    const k = this.canvas.clientWidth / this.size.width;
    return {
      x: Math.floor((event.clientX - box.left - this.canvas.clientLeft) / k),
      y: Math.floor((event.clientY - box.top - this.canvas.clientTop) / k),
    };
  }

  // The gauge under a panel point and the area a click there reaches: the
  // first child area in table order that holds the point, or for a finger
  // the nearest within its reach.
  hitTest(point, reach = 0) {
    for (const gauge of this.gauges) {
      // The layout may show a gauge larger or smaller than its own pixels.
      const scale = gauge.scale || 1;
      const x = Math.floor((point.x - gauge.x) / scale), y = Math.floor((point.y - gauge.y) / scale);
      if (x < 0 || y < 0 || x >= gauge.width || y >= gauge.height) continue;
      let index = gauge.areas.findIndex((a) => distanceTo(a, x, y) === 0);
      if (index < 0 && reach > 0) {
        let best = reach / (this.cssScale * scale);
        gauge.areas.forEach((a, i) => {
          const d = distanceTo(a, x, y);
          if (d <= best) { best = d; index = i; }
        });
      }
      return { gauge, x, y, index, area: index >= 0 ? gauge.areas[index] : null };
    }
    return null;
  }

  // Where a click goes, as the host's click request wants it; a tap that
  // only came near an area goes to the area's middle.
  clickFor(event) {
    const touch = event.pointerType === 'touch' || event.pointerType === 'pen';
    const hit = this.hitTest(this.panelPoint(event), touch ? TOUCH_REACH : 0);
    if (!hit) return null;
    const a = hit.area;
    const inside = a && hit.x >= a.x && hit.x < a.x + a.width && hit.y >= a.y && hit.y < a.y + a.height;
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
