import type { ReactNode } from "react";
import { toneClass, type ToneName } from "./tone";

export interface ChipProps {
  tone?: ToneName;
  children: ReactNode;
  title?: string;
  // Shown in capital letters.
  strong?: boolean;
}

// A small tinted label: a support level, a status, a legend entry.
export function Chip({ tone = "slate", children, title, strong = false }: ChipProps) {
  return (
    <span className={`chip ${toneClass(tone)}${strong ? " chip-strong" : ""}`} title={title}>
      {children}
    </span>
  );
}
