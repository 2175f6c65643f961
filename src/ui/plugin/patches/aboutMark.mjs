// The about panel's mark: a sheet of LOOP_FRAMES frames of LOOP_SIZE pixels side by side, shown
// one frame at a time at LOOP_FPS.
export const LOOP_FRAMES = 12;
export const LOOP_FPS = 8;
export const LOOP_SIZE = 160;

export const nextFrame = (frame) => (frame + 1) % LOOP_FRAMES;

// The sheet's left edge, in design pixels, that puts the frame in the mark's window.
export const sheetOffset = (frame) => -frame * LOOP_SIZE;
