// The about panel over the whole window: the maker's animated mark, the name, the version and a
// button that opens the maker's web site in the system's browser.
import { LOOP_FPS, nextFrame, sheetOffset } from "./aboutMark.mjs";
import { callOrNull } from "../nativeCall.mjs";
import { FrameLoop } from "./FrameLoop.mjs";

// Build settings: the mark sheet as a PNG data URL and the address the plug-in opens.
const MARK_SHEET = VELMO_MARK_SHEET;
const WEBSITE_URL = VELMO_WEBSITE_URL;

function element(tag, className, text) {
  const made = document.createElement(tag);
  made.className = className;
  if (text !== undefined)
    made.textContent = text;
  return made;
}

export class AboutPanel {
  // canMove(): whether motion is allowed now (document visible, no reduced motion); onClose runs
  // after each closing.
  constructor(canMove, onClose) {
    this.scrim = document.getElementById("about");
    this.panel = document.getElementById("aboutp");
    this.onClose = onClose;
    this.frame = 0;
    this.build();
    this.loop = new FrameLoop(LOOP_FPS, () => this.isOpen() && canMove(), () => this.show(nextFrame(this.frame)));

    this.panel.querySelector(".btn").addEventListener("click", () => this.close());
    this.scrim.addEventListener("pointerdown", (event) => {
      if (event.target === this.scrim && this.isOpen())
        this.close();
    });
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && this.isOpen())
        this.close();
    });
    QUV.onKitState((state) => (this.version.textContent = state.version ?? ""));
  }

  build() {
    this.sheet = element("img", "about-sheet");
    this.sheet.alt = "";
    this.sheet.src = MARK_SHEET;
    // Decoded while the panel is still closed, so that the first frame shows as it opens.
    this.sheet.decode().catch(() => {});
    const mark = element("div", "about-mark");
    mark.append(this.sheet);

    const nameLine = element("div", "about-name-line");
    nameLine.append(document.getElementById("about-name"));
    const versionLine = element("div", "about-version", "version ");
    this.version = element("span", "", "");
    versionLine.append(this.version);
    const link = element("button", "about-link", WEBSITE_URL);
    link.type = "button";
    link.title = "opens in your browser";
    link.dataset.quvAction = "velmo_open_website";
    link.addEventListener("click", () => callOrNull("velmo_open_website"));
    const text = element("div", "about-text");
    text.append(nameLine, element("div", "about-by", "by morvask"), versionLine, link);
    this.panel.append(mark, text);
  }

  isOpen() {
    return !this.scrim.classList.contains("closed");
  }

  show(frame) {
    this.frame = frame;
    this.sheet.style.transform = `translateX(${sheetOffset(frame)}px)`;
  }

  open() {
    this.show(0);
    this.scrim.classList.remove("closed");
    this.loop.start();
  }

  close() {
    if (this.panel.contains(document.activeElement))
      document.activeElement.blur();
    this.scrim.classList.add("closed");
    this.show(0);
    this.onClose();
  }

  restart() {
    this.loop.start();
  }
}
