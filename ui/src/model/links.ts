// Addresses from outside data (the backend's notifications) become links only
// when they are web, mail or telephone addresses.
const allowedSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

export function safeExternalUrl(text: string | null | undefined): string | null {
  if (typeof text !== "string" || text === "") return null;
  try {
    return allowedSchemes.has(new URL(text).protocol) ? text : null;
  } catch {
    return null;
  }
}
