// The zoom of a zoom window, free of the DOM.

export const ZOOM_STEPS = [100, 150, 200];

// The zoom a kit state asks for: its zoom in a zoom window when that is one of the steps, else 100.
export const zoomFromState = (state) =>
  state.windowMode === "zoom" && ZOOM_STEPS.includes(state.zoom) ? state.zoom : 100;

// The body's size in design pixels for a window of inner size width x height: whole pixels, so
// that what is laid out from its right edge never falls between pixels.
export const bodySize = (width, height, zoom) => ({
  width: Math.round(width / (zoom / 100)),
  height: Math.round(height / (zoom / 100)),
});

// What zoom listeners get; scale is canvas pixels per design pixel.
export function zoomRecord(zoomNow, devicePixelRatio) {
  const ratio = devicePixelRatio || 1;
  return { zoom: zoomNow / 100, devicePixelRatio: ratio, scale: (zoomNow / 100) * ratio };
}
