// The zoom of a zoom window: a transform of the body, never CSS zoom, since the platforms' web
// views measure a zoomed page differently while they measure a transform alike.
import { bodySize, zoomFromState, zoomRecord } from "./zoomRules.mjs";

let zoomNow = 100;
const zoomListeners = [];

export const currentZoom = () => zoomRecord(zoomNow, window.devicePixelRatio);

function scaleBody() {
  const body = document.body.style;
  const root = document.documentElement.style;
  if (zoomNow === 100) {
    Object.assign(body, { transform: "", transformOrigin: "", width: "", height: "" });
    root.overflow = "";
    return;
  }
  const size = bodySize(window.innerWidth, window.innerHeight, zoomNow);
  Object.assign(body, {
    transform: `scale(${zoomNow / 100})`,
    transformOrigin: "0 0",
    width: `${size.width}px`,
    height: `${size.height}px`,
  });
  root.overflow = "hidden";
}

function tellZoom() {
  const record = currentZoom();
  for (const fn of zoomListeners)
    fn(record);
}

export function applyZoom(state) {
  const zoom = zoomFromState(state);
  if (zoom === zoomNow)
    return;
  zoomNow = zoom;
  scaleBody();
  tellZoom();
}

export function onZoom(fn) {
  zoomListeners.push(fn);
  fn(currentZoom());
}

window.addEventListener("resize", () => {
  if (zoomNow !== 100)
    scaleBody();
});

// A query matches only the ratio it was made for, so each change renews it.
function watchDensity() {
  if (!window.matchMedia)
    return;
  const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener("change", () => {
    tellZoom();
    watchDensity();
  }, { once: true });
}
watchDensity();
