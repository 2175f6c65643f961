// The platform's words for the item that opens the presets folder.
export const isMac = (platform, userAgent) => /mac/i.test(`${platform} ${userAgent}`);

export function presetsLabel(platform, userAgent) {
  if (isMac(platform, userAgent))
    return "Show presets in Finder\u2026";
  if (`${platform} ${userAgent}`.includes("Win"))
    return "Show presets in Explorer\u2026";
  return "Open presets folder\u2026";
}
