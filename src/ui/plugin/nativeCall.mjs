// A plug-in function's answer, or null when the call was refused or threw: the callers then keep
// what they show, and the plug-in's next event brings the truth.
export async function callOrNull(name, ...args) {
  try {
    return (await QUV.call(name, ...args)) ?? null;
  } catch {
    return null;
  }
}
