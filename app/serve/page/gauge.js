// One gauge alone, as large as the window allows: for a tablet or a small
// screen mounted in a home cockpit. The gauge's name is the address's last part.
import { PictureView, sendClick } from '/picture.js';

const $ = (id) => document.getElementById(id);

function showError(error) { $('error').textContent = String(error.message || error); }

async function start() {
  const name = decodeURIComponent(location.pathname.split('/').pop());
  const response = await fetch('/api/layout', { cache: 'no-store' });
  const layout = await response.json();
  if (!layout.gauges.some((g) => g.name === name)) throw new Error(`no gauge named '${name}' on the panel`);
  document.title = `${name}: live gauge`;
  const view = new PictureView($('panel'), layout, name);
  const fit = () => view.fit(window.innerWidth, window.innerHeight);
  fit();
  window.addEventListener('resize', fit);
  view.canvas.addEventListener('click', (event) => {
    const click = view.clickFor(event);
    if (click) sendClick(click).catch(showError);
  });
  document.body.dataset.ready = 'true';
  view.run(showError);
}

start().catch(showError);
