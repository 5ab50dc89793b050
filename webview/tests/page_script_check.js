// Runs the script of the picture page (image.html) without a browser: a
// stand-in window and document, then the user's steps read from a file, one
// a line, printing where the page puts the picture at each "place".
//   view W H | picture W H | zoom Z | rotate | down X Y | move X Y [up] |
//   up | wheel DELTA [shift] [ctrl] | place
// Sizes and positions are view pixels, as the engine's PictureView uses
// them; the page itself sees CSS pixels (view pixels / zoom).
'use strict';
const fs = require('fs');
const vm = require('vm');

const [pagePath, stepsPath] = process.argv.slice(2);
const html = fs.readFileSync(pagePath, 'utf8');
const match = html.match(/<script>([\s\S]*?)<\/script>/);
if (!match) {
  console.error('no script in ' + pagePath);
  process.exit(2);
}

let view = { w: 0, h: 0 };
let page = null;

function load(pictureW, pictureH) {
  const img = { style: {}, naturalWidth: pictureW, naturalHeight: pictureH };
  const root = { clientWidth: 0, clientHeight: 0 };
  const context = {
    window: { devicePixelRatio: 1, location: { href: 'file:///image.html?' } },
    document: { getElementById: () => img, documentElement: root, addEventListener: () => {} },
  };
  vm.createContext(context);
  vm.runInContext(match[1], context);
  page = { context, img, root };
  setZoom(1);
  context.window.onload();
  img.onload();
}

function setZoom(z) {
  page.context.window.devicePixelRatio = z;
  page.root.clientWidth = view.w / z;
  page.root.clientHeight = view.h / z;
}

function zoomNow() { return page.context.window.devicePixelRatio; }

function run(step) {
  const [what, ...rest] = step.trim().split(/\s+/);
  const n = rest.map(Number);
  const js = page && page.context;
  const z = page ? zoomNow() : 1;
  switch (what) {
    case 'view':
      view = { w: n[0], h: n[1] };
      if (page) { setZoom(z); js.window.onresize(); }
      return;
    case 'picture': return load(n[0], n[1]);
    case 'zoom': setZoom(n[0]); js.window.onresize(); return;
    case 'rotate': js.butt(); return;
    case 'down': js.startDrag({ button: 0, clientX: n[0] / z, clientY: n[1] / z }); return;
    case 'move': js.moveDrag({ buttons: rest[2] === 'up' ? 0 : 1, clientX: n[0] / z, clientY: n[1] / z }); return;
    case 'up': js.endDrag(); return;
    case 'wheel':
      js.wheel({ deltaY: -n[0], shiftKey: rest.includes('shift'), ctrlKey: rest.includes('ctrl') });
      return;
    case 'place': {
      const s = page.img.style;
      if (s.display === 'none') { console.log('hidden'); return; }
      const w = parseFloat(s.width) * z, h = parseFloat(s.height) * z;
      const x = parseFloat(s.left) * z + w / 2, y = parseFloat(s.top) * z + h / 2;
      const turns = Number((/rotate\((-?\d+)deg\)/.exec(s.transform) || [0, 0])[1]) / 90;
      console.log([x, y, w, h, turns].map((v) => v.toFixed(3)).join(' '));
      return;
    }
    case 'step': console.log(js.WHEEL_STEP); return;
    default:
      if (what) throw new Error('unknown step ' + what);
  }
}

for (const line of fs.readFileSync(stepsPath, 'utf8').split('\n')) run(line);
