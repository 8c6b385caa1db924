import type { Tone } from "../model/tones";

// The seven colour families of the look; every tone word lands on one.
export type ToneFamily = "red" | "rose" | "amber" | "emerald" | "sky" | "slate" | "violet" | "cyan";

const families: Readonly<Record<Tone | "violet", ToneFamily>> = {
  red: "red",
  rose: "rose",
  amber: "amber",
  yellow: "amber",
  "yellow-strong": "amber",
  "yellow-faint": "amber",
  green: "emerald",
  emerald: "emerald",
  sky: "sky",
  "sky-dashed": "sky",
  blue: "sky",
  cyan: "cyan",
  grey: "slate",
  neutral: "slate",
  slate: "slate",
  "slate-dark": "slate",
  "slate-light": "slate",
  violet: "violet",
};

export type ToneName = Tone | "violet";

export function toneClass(tone: ToneName): string {
  return `tone-${families[tone] ?? "slate"}`;
}
