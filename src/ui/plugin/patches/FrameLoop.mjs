// A stepped animation on animation frames: steps at most `fps` times a second, and only while
// canRun() holds; once that fails it stops by itself until start() is called again.
export class FrameLoop {
  constructor(fps, canRun, step) {
    this.interval = 1000 / fps;
    this.canRun = canRun;
    this.step = step;
    this.running = false;
    this.last = null;
  }

  start() {
    if (this.running || !this.canRun())
      return;
    this.running = true;
    this.last = null;
    requestAnimationFrame((now) => this.tick(now));
  }

  tick(now) {
    if (!this.canRun()) {
      this.running = false;
      return;
    }
    if (this.last === null)
      this.last = now;
    else if (now - this.last >= this.interval) {
      this.last = now;
      this.step();
    }
    requestAnimationFrame((later) => this.tick(later));
  }
}
