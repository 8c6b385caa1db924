// Tone words name what a colour means; the views map them to styling.
// red: failure or danger; amber, yellow: warnings, slowness, over a
// threshold; green, emerald: success; grey, slate, neutral: neutral or
// missing; sky, blue, cyan, rose: the accents some chips use.
export type Tone =
  | "red"
  | "rose"
  | "amber"
  | "yellow"
  | "yellow-strong"
  | "yellow-faint"
  | "green"
  | "emerald"
  | "sky"
  | "sky-dashed"
  | "blue"
  | "cyan"
  | "grey"
  | "neutral"
  | "slate"
  | "slate-dark"
  | "slate-light";
