// The kit knows one look besides its own plain one.
export const LOOK = "morvask";

// Throws for any look the kit does not have; returns the name.
export function checkLookName(name) {
  if (name !== LOOK)
    throw new Error(`QUV.look: the kit has one look besides its own, "${LOOK}", not "${name}"`);
  return name;
}
