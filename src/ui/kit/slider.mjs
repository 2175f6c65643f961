// A slider: a focusable track with a fill and a thumb, and a value line under it. Its length is
// whatever the page makes the element.
import { bindDrag, bindKeys, bindReset, bindWheel, defaultFormat, follow, gestures, part } from "./controlParts.mjs";
import { clamp01, sliderPlacement } from "./steps.mjs";

// With Shift a drag moves a sixth as far.
const FINE_DRAG = 1 / 6;

export function slider(container, paramId, { vertical = false, format } = {}) {
  const state = Juce.getSliderState(paramId);
  container.dataset.quvParam = paramId;
  container.dataset.quvControl = "slider";
  container.classList.add("quv-slider", vertical ? "quv-slider-vertical" : "quv-slider-horizontal");
  const track = part(container, "div", "quv-slider-track");
  track.tabIndex = 0;
  const fill = part(track, "div", "quv-slider-fill");
  const thumb = part(track, "div", "quv-slider-thumb");
  const valueLine = part(container, "div", "quv-value");
  const text = format || defaultFormat(state);
  const [lengthOf, fillSide, thumbSide] = vertical
    ? [(e) => e.clientHeight, "height", "top"]
    : [(e) => e.clientWidth, "width", "left"];

  const draw = () => {
    const norm = clamp01(state.getNormalisedValue());
    const length = lengthOf(track);
    const half = lengthOf(thumb) / 2;
    if (length > 0) {
      const at = sliderPlacement(norm, length, half, vertical);
      fill.style[fillSide] = `${at.fill}px`;
      thumb.style[thumbSide] = `${at.thumb - half}px`;
    } else {
      const percent = (vertical ? 1 - norm : norm) * 100;
      fill.style[fillSide] = `${vertical ? 100 - percent : percent}%`;
      thumb.style[thumbSide] = `calc(${percent}% - ${half}px)`;
    }
    valueLine.textContent = text(state.getScaledValue());
  };
  follow(state, draw);
  if (window.ResizeObserver)
    new ResizeObserver(draw).observe(track);

  const along = (event) => {
    const box = track.getBoundingClientRect();
    return vertical ? 1 - (event.clientY - box.top) / box.height : (event.clientX - box.left) / box.width;
  };
  const owner = {};
  let start = null;
  bindDrag(track, state, owner, {
    press: (event) => {
      const value = thumb.contains(event.target) ? state.getNormalisedValue() : clamp01(along(event));
      gestures.set(state, owner, value);
      start = { value, at: along(event) };
    },
    move: (event) => {
      const travel = (along(event) - start.at) * (event.shiftKey ? FINE_DRAG : 1);
      gestures.set(state, owner, start.value + travel);
    },
  });
  bindReset(track, paramId);
  bindWheel(container, state, owner, (event) => (event.deltaY === 0 && !vertical ? -event.deltaX : event.deltaY));
  bindKeys(track, state, owner);
  return state;
}
