// Chip labels and tones shared by the runs list and the schema panel.

import type { Tone } from "./tones";

// "best_effort" reads "Best Effort"; an empty or absent word gives "".
export function snakeToTitle(word: string | null | undefined): string {
  if (!word) return "";
  return word
    .replace(/_/g, " ")
    .split(" ")
    .filter((piece) => piece !== "")
    .map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1))
    .join(" ");
}

const supportChipTones: Readonly<Record<string, Tone>> = {
  native: "green",
  high: "blue",
  partial: "amber",
  best_effort: "red",
  "best effort": "red",
};

export function supportChipTone(level: string | null | undefined): Tone {
  const key = (level ?? "").toLowerCase();
  return Object.hasOwn(supportChipTones, key) ? supportChipTones[key] : "grey";
}
