// The figures of the Summary tab's cards as the page writes them.

import { formatCost } from "./steps";

// A cost below a millionth of a dollar would round to nothing; it reads as
// below that instead. Anything but a number reads "-".
export function summaryCostText(cost: unknown): string {
  if (typeof cost !== "number" || Number.isNaN(cost)) return "-";
  if (cost > 0 && cost < 0.000001) return "<$0.000001";
  return formatCost(cost, 4, 6);
}

export function summaryTokensText(tokens: unknown): string {
  if (typeof tokens === "number" || typeof tokens === "string") return String(tokens);
  return "-";
}
