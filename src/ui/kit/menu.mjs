// The kit's drawn menu: a box (with arrows when asked) and a list drawn at the end of the body in
// place of the platform's menus, so that it looks alike in every web view and at every zoom.
//
// Items are {value, label} or headings {heading: true, label}; an item may add disabled, reason
// (a text at the right), failed (the reason in the clip colour) and data (dataset names and
// values written on its row, e.g. {quvRevealPresets: "menu-item"}).
import { part } from "./controlParts.mjs";
import { lookButton } from "../look/lookButton.mjs";
import { activeFrame, chevron } from "../look/menuMarks.mjs";
import { cutText } from "../look/ellipsis.mjs";
import { newButton } from "./newButton.mjs";
import { isPickable, moveActive, neighbour, placeList } from "./menuRules.mjs";
import { retakeTooltip } from "./tooltip.mjs";
import { touchMenu } from "./touch.mjs";

// At most one menu is open in the page.
let openMenu = null;

export const isMenuOpen = () => openMenu !== null;

const MENU_KEYS = {
  ArrowDown: (menu) => menu.moveBy(1),
  ArrowUp: (menu) => menu.moveBy(-1),
  Enter: (menu) => menu.pickActive(),
  Escape: (menu) => menu.close(),
};

// The kit script runs before the page's own, so these capture listeners on the window hear the
// menu's keys and presses before anything else in the page.
window.addEventListener("keydown", (event) => {
  const act = openMenu && MENU_KEYS[event.key];
  if (!act)
    return;
  event.preventDefault();
  event.stopPropagation();
  act(openMenu);
}, true);

// A press on the open menu's own box is left to the box's click, which toggles it.
window.addEventListener("pointerdown", (event) => {
  if (!openMenu || openMenu.frame.contains(event.target) || event.target.closest?.('[aria-expanded="true"]'))
    return;
  openMenu.close();
}, true);

// The body's drawn width over its layout width: the zoom's scale, 1 when the body has no width.
export function pageScale() {
  const body = document.body;
  return body.offsetWidth ? body.getBoundingClientRect().width / body.offsetWidth : 1;
}

export function menu(element, options = {}) {
  const { onPick, step, wide = false, width, placeholder = "", listClass, touch = true } = options;
  const draw = options.draw ?? (element.childElementCount === 0 && element.textContent.trim() === "");
  let items = options.items || [];
  let current = options.current;
  let active = -1;

  let box = element;
  let shown = null;
  let word = null;
  if (draw) {
    if (element.tagName !== "BUTTON") {
      element.classList.add("quv-menu-host");
      box = part(element, "button");
      box.type = "button";
    }
    box.classList.add("quv-menu-box");
    shown = part(box, "span", "quv-menu-shown");
    word = part(box, "span", "quv-menu-word");
    word.hidden = true;
    chevron(box);
    lookButton(box);
  }
  box.setAttribute("aria-haspopup", "listbox");
  box.setAttribute("aria-expanded", "false");

  const frame = document.createElement("div");
  frame.className = listClass ? `quv-menu ${listClass}` : "quv-menu";
  frame.hidden = true;
  const list = part(frame, "div", "quv-menu-list");
  const activeMark = activeFrame();
  list.setAttribute("role", "listbox");
  document.body.append(frame);
  window.QUV.checkerShadow(frame, { shape: "square" });

  const currentIndex = () => items.findIndex((item) => !item.heading && item.value === current);
  const isOpen = () => openMenu === api;

  // The platform shows a title as a tooltip beside the pointer, which rests on the box as its list
  // opens beneath it: while the list is open the box, its parts and its arrows carry no title, and
  // the tooltip the box's title gave as the pointer came is taken back. Titles given meanwhile
  // wait here too.
  const titles = new Map(); // element -> its title, while the list is open
  const putTitlesAway = () => {
    for (const element of [box, ...box.querySelectorAll("[title]"), prev, next])
      if (element?.hasAttribute("title")) {
        titles.set(element, element.title);
        element.removeAttribute("title");
      }
  };
  const giveTitlesBack = () => {
    for (const [element, title] of titles)
      element.title = title;
    titles.clear();
  };

  const row = (item, index) => {
    const line = document.createElement("div");
    if (item.heading) {
      line.className = "quv-menu-heading";
      line.textContent = item.label;
      return line;
    }
    line.className = "quv-menu-item";
    line.setAttribute("role", "option");
    line.setAttribute("aria-selected", String(item.value === current));
    line.classList.toggle("quv-on", item.value === current);
    line.classList.toggle("quv-active", index === active);
    line.classList.toggle("quv-disabled", Boolean(item.disabled));
    // First, so that the label and the reason stay the row's last parts.
    if (index === active)
      line.append(activeMark);
    cutText(part(line, "span", "quv-menu-label"), item.label);
    if (item.reason) {
      const reason = part(line, "span", "quv-menu-reason");
      cutText(reason, item.reason);
      reason.classList.toggle("quv-failed", Boolean(item.failed));
    }
    Object.assign(line.dataset, item.data);
    line.addEventListener("click", () => {
      if (isPickable(item))
        pick(index, true);
    });
    return line;
  };
  const drawRows = () => list.replaceChildren(...items.map(row));

  // The list scrolls itself only: scrolling a row into view could move the page under the zoom.
  const reveal = (index) => {
    const line = list.children[index];
    if (!line)
      return;
    if (line.offsetTop < list.scrollTop)
      list.scrollTop = line.offsetTop;
    else if (line.offsetTop + line.offsetHeight > list.scrollTop + list.clientHeight)
      list.scrollTop = line.offsetTop + line.offsetHeight - list.clientHeight;
  };

  const place = () => {
    const body = document.body;
    const scale = pageScale();
    const anchor = (wide && prev ? prev : box).getBoundingClientRect();
    const across = width ?? (wide && prev
      ? Math.round((next.getBoundingClientRect().right - anchor.left) / scale)
      : box.offsetWidth);
    frame.style.width = `${across}px`;
    const spot = placeList({
      anchor, body: body.getBoundingClientRect(), scale, height: frame.offsetHeight,
      limit: body.offsetHeight || window.innerHeight,
    });
    frame.style.left = `${spot.left}px`;
    frame.style.top = `${spot.top}px`;
  };

  const open = () => {
    if (openMenu && openMenu !== api)
      openMenu.close();
    active = currentIndex();
    drawRows();
    frame.hidden = false;
    place();
    list.scrollTop = 0;
    reveal(active);
    box.setAttribute("aria-expanded", "true");
    if (!isOpen()) {
      putTitlesAway();
      retakeTooltip();
    }
    openMenu = api;
  };

  const close = () => {
    frame.hidden = true;
    box.setAttribute("aria-expanded", "false");
    if (isOpen()) {
      giveTitlesBack();
      openMenu = null;
    }
  };

  // by is true for a pick by click or Enter, which is a touch of its own.
  function pick(index, by) {
    const item = items[index];
    close();
    if (by && touch)
      touchMenu(element, "pick");
    onPick?.(item.value, item);
  }

  const showBox = () => {
    const at = currentIndex();
    if (shown)
      cutText(shown, at >= 0 ? items[at].label : placeholder);
    if (step === true) {
      prev.disabled = neighbour(items, at, -1) < 0;
      next.disabled = neighbour(items, at, 1) < 0;
    }
  };

  // With onStep the page steps; else the neighbour is picked, without a pick's touch.
  const stepBy = (dir, how) => {
    if (touch)
      touchMenu(element, how);
    if (step.onStep)
      return step.onStep(dir);
    const to = neighbour(items, currentIndex(), dir);
    if (to >= 0)
      pick(to, false);
  };

  let prev = null;
  let next = null;
  if (step) {
    prev = newButton("<", { title: "the one before", className: "quv-menu-step" });
    next = newButton(">", { title: "the one after", className: "quv-menu-step" });
    box.before(prev);
    box.after(next);
    prev.addEventListener("click", () => stepBy(-1, "click"));
    next.addEventListener("click", () => stepBy(1, "click"));
    box.addEventListener("wheel", (event) => {
      event.preventDefault();
      if (event.deltaY !== 0)
        stepBy(event.deltaY > 0 ? 1 : -1, "wheel");
    }, { passive: false });
  }
  box.addEventListener("click", () => (isOpen() ? close() : open()));

  const api = {
    set(newItems, newCurrent) {
      items = newItems || [];
      current = newCurrent;
      if (active >= items.length)
        active = -1;
      showBox();
      if (isOpen()) {
        drawRows();
        place();
      }
    },
    setWord(text, title) {
      if (!word)
        return;
      word.textContent = text || "";
      if (isOpen())
        titles.set(word, title || "");
      else
        word.title = title || "";
      word.hidden = !text;
    },
    open,
    close,
    isOpen,
    frame,
    moveBy(by) {
      if (!items.length)
        return;
      active = moveActive(items, active, by);
      drawRows();
      reveal(active);
    },
    pickActive() {
      if (isPickable(items[active]))
        pick(active, true);
    },
  };
  showBox();
  return api;
}
