// The notice line's wording rules, free of the DOM.

export const NOTICE_LIMIT = 60; // code points, as the plug-in words its own notices

// "error" or "warning" by the text's first word, else information.
export function noticeKind(text) {
  if (text.startsWith("error:"))
    return "error";
  if (text.startsWith("warning:"))
    return "warning";
  return "information";
}

// A line cut to the limit counts code points, so a character outside the basic plane (an emoji
// in a preset's name) is never split between its two UTF-16 halves.
export function cutLine(line) {
  const points = Array.from(line);
  return points.length > NOTICE_LIMIT ? `${points.slice(0, NOTICE_LIMIT - 1).join("")}\u2026` : line;
}

const KIT_PREFIXES = { error: "error: ", warning: "warning: " };

// The notice line of a kit message ({kind, text}), or "" when there is nothing to show.
export function kitLine(message) {
  const text = String(message?.text ?? "");
  if (text === "")
    return "";
  return cutLine(`${KIT_PREFIXES[message.kind] ?? ""}${text.toLowerCase()}`);
}

// A messages payload's key and texts, or null for one that is missing, refused or malformed.
export function messagesBatch(payload) {
  if (payload == null || typeof payload !== "object" || payload.error !== undefined || !Array.isArray(payload.items))
    return null;
  return {
    key: `${payload.version}|${JSON.stringify(payload.items)}`,
    texts: payload.items
      .map((item) => item?.text)
      .filter((text) => typeof text === "string" && text !== "")
      .map((text) => text.toLowerCase()),
  };
}
