// Texts cut with the look's own ellipsis. The text face's advance is a fraction of a pixel, so
// the platform's ellipsis, which follows the last character that fits, falls between screen
// pixels for most texts and smears into faint dashes (and at 150 % a dot of the font is 1.5
// screen pixels anyway). Here the text shows up to that character and the ellipsis after it is a
// canvas of whole screen pixels, moved by less than a screen pixel onto the screen's grid (an
// image between screen pixels is smoothed, even one drawn pixelated, when it lies half-way).
//
// A cut element holds the characters that show, the ellipsis (a box that takes no room in the
// line) and the rest of the text, laid out but invisible: it is as wide as its whole text, so a
// cut never changes its size, and its textContent stays the whole text.
import { ellipsisDots } from "./cells.mjs";
import { fillRects } from "./canvasOn.mjs";
import { ELLIPSIS_HEIGHT, ELLIPSIS_WIDTH, keptCharacters } from "./ellipsisRules.mjs";
import { onZoom } from "../kit/zoom.mjs";

const texts = new WeakMap(); // element -> its whole text
const marks = new WeakMap(); // element -> its ellipsis
const watched = new Set(); // elements in the page that may be cut
let zoom = 1; // the body's scale: screen rectangles are this many times the layout's
let scale = 1; // screen pixels per design pixel
let sizes = null;
let pending = new Set();

// The ellipsis in a colour at the current scale, drawn once and copied into every mark.
const drawn = new Map(); // "colour scale" -> a canvas

function paintMark(mark, colour) {
  const key = `${colour} ${scale}`;
  if (!drawn.has(key)) {
    const source = document.createElement("canvas");
    source.width = Math.max(1, Math.round(ELLIPSIS_WIDTH * scale));
    source.height = Math.max(1, Math.round(ELLIPSIS_HEIGHT * scale));
    fillRects(source.getContext("2d"), ellipsisDots({ height: ELLIPSIS_HEIGHT, scale, cell: Math.max(1, Math.round(scale)) }), colour);
    drawn.set(key, source);
  }
  const source = drawn.get(key);
  const canvas = mark.firstChild;
  if (canvas.width !== source.width || canvas.height !== source.height)
    [canvas.width, canvas.height] = [source.width, source.height];
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.drawImage(source, 0, 0);
}

// The element's ellipsis while its text is cut, else null.
const shownMark = (element) => (element.childNodes[1] === marks.get(element) ? marks.get(element) : null);

// Moves the ellipses onto whole screen pixels; each lies wherever its cut and the zoom put it.
function snap(elements) {
  const shown = elements.map(shownMark).filter(Boolean);
  for (const mark of shown)
    mark.style.transform = "";
  const spots = shown.map((mark) => mark.getBoundingClientRect());
  const ratio = window.devicePixelRatio || 1;
  const shift = (at) => (Math.round(at * ratio) - at * ratio) / scale;
  shown.forEach((mark, i) => (mark.style.transform = `translate(${shift(spots[i].left)}px, ${shift(spots[i].top)}px)`));
}

function markOf(element) {
  if (!marks.has(element)) {
    const mark = document.createElement("span");
    mark.className = "quv-ellipsis";
    mark.setAttribute("aria-hidden", "true");
    // No room of its own in the line: the invisible rest starts where the ellipsis does.
    Object.assign(mark.style, {
      width: `${ELLIPSIS_WIDTH}px`, height: `${ELLIPSIS_HEIGHT}px`, marginRight: `${-ELLIPSIS_WIDTH}px`,
    });
    mark.append(document.createElement("canvas"));
    marks.set(element, mark);
  }
  return marks.get(element);
}

// The elements still in the page; those gone are no longer watched.
function inPage(elements) {
  const kept = [];
  for (const element of elements)
    if (element.isConnected)
      kept.push(element);
    else if (watched.delete(element))
      sizes.unobserve(element);
  return kept;
}

// How many characters of the element's whole text show, or null; the whole text must be laid out.
function measure(element) {
  const node = element.firstChild;
  if (!node || element.getClientRects().length === 0)
    return null;
  const chars = [...node.data];
  const offsets = [0];
  for (const char of chars)
    offsets.push(offsets.at(-1) + char.length);
  const range = document.createRange();
  const rectTo = (k) => {
    range.setStart(node, 0);
    range.setEnd(node, offsets[k]);
    return range.getBoundingClientRect();
  };
  const style = getComputedStyle(element);
  const start = rectTo(chars.length).left;
  const contentRight = element.getBoundingClientRect().right
    - (parseFloat(style.borderRightWidth) + parseFloat(style.paddingRight)) * zoom;
  const end = (k) => (k === 0 ? 0 : (rectTo(k).right - start) / zoom);
  return keptCharacters(chars, end, (contentRight - start) / zoom);
}

function cut(element, kept, colour) {
  const text = texts.get(element);
  const shown = [...text].slice(0, kept).join("");
  const rest = document.createElement("span");
  rest.className = "quv-cut-rest";
  rest.textContent = text.slice(shown.length);
  const mark = markOf(element);
  element.replaceChildren(shown, mark, rest);
  paintMark(mark, colour);
}

// Every element is measured with its whole text, all before any is cut, so the page is laid out
// once for the lot.
function fit(elements) {
  const list = inPage(elements);
  for (const element of list)
    if (element.childNodes.length !== 1)
      element.textContent = texts.get(element);
  const kept = list.map(measure);
  // Read before any cut: a style read after a change to the page works the style out anew.
  const colours = list.map((element, i) => kept[i] !== null && getComputedStyle(element).color);
  list.forEach((element, i) => kept[i] !== null && cut(element, kept[i], colours[i]));
  snap(list);
}

function watch(element) {
  if (!sizes) {
    sizes = new ResizeObserver((entries) => fit(entries.map((entry) => entry.target)));
    onZoom((record) => {
      [zoom, scale] = [record.zoom, record.scale];
      const elements = inPage([...watched]).filter(shownMark);
      const colours = elements.map((element) => getComputedStyle(element).color);
      elements.forEach((element, i) => paintMark(shownMark(element), colours[i]));
      snap(elements);
    });
    // A face that comes later changes every text's width, but not every box's.
    document.fonts?.addEventListener("loadingdone", () => fit([...watched]));
    // A list scrolled moves its texts by any fraction of a screen pixel.
    document.addEventListener("scroll", (event) =>
      snap(inPage([...watched]).filter((element) => event.target.contains?.(element))), true);
  }
  if (!watched.has(element)) {
    watched.add(element);
    element.classList.add("quv-cut");
    sizes.observe(element);
  }
}

// Shows `text` in the element (one line that clips, in the page), cut with the look's ellipsis
// where it is too long. The cut is made before the page is next drawn, and again whenever the
// element's size or the faces change.
export function cutText(element, text) {
  if (texts.get(element) === text && watched.has(element))
    return;
  texts.set(element, text);
  element.textContent = text;
  if (pending.size === 0)
    queueMicrotask(() => {
      const elements = [...pending].filter((e) => e.isConnected);
      pending = new Set();
      // An element watched anew is fitted by the resize observer's first report, which comes
      // once it is laid out (a list's rows when it opens) and before it is drawn.
      const known = elements.filter((e) => watched.has(e));
      elements.forEach(watch);
      fit(known);
    });
  pending.add(element);
}
