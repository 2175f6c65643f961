// The platform's words for the item that opens the presets folder.
export function presetsLabel(platform, userAgent) {
  const seen = `${platform} ${userAgent}`;
  if (/mac/i.test(seen))
    return "Show presets in Finder\u2026";
  if (seen.includes("Win"))
    return "Show presets in Explorer\u2026";
  return "Open presets folder\u2026";
}
