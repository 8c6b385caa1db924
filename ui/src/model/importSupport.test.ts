import { describe, expect, it } from "vitest";
import { hasImportDetails, supportLevelLabel, supportLevelText, supportLevelTone } from "./importSupport";

describe("support levels", () => {
  it.each([
    { level: "native", label: "Native", tone: "slate-light" },
    { level: "high", label: "High", tone: "emerald" },
    { level: "partial", label: "Partial", tone: "sky" },
    { level: "best_effort", label: "Best Effort", tone: "amber" },
    { level: "BEST_EFFORT", label: "BEST EFFORT", tone: "amber" },
    { level: "very  high_level", label: "Very High Level", tone: "slate" },
    { level: "", label: "Unknown", tone: "slate" },
    { level: null, label: "Unknown", tone: "slate" },
  ])("$level reads $label", ({ level, label, tone }) => {
    expect(supportLevelLabel(level)).toBe(label);
    expect(supportLevelTone(level)).toBe(tone);
  });

  it.each([
    {
      run: { support_level: "partial", adapter_name: "otel_openinference" },
      text: "Partially supported import using otel_openinference. Some provider-specific details may be flattened.",
    },
    {
      run: { support_level: "best_effort", adapter_name: null },
      text: "Best-effort import using import adapter. Review raw JSON before trusting analysis.",
    },
    { run: { support_level: "High", adapter_name: "messages" }, text: "Imported using messages." },
    { run: { support_level: "native", adapter_name: "native" }, text: "Native schema import." },
    { run: { support_level: null, adapter_name: "" }, text: "Imported using import adapter." },
    { run: null, text: "" },
  ])("$run is described", ({ run, text }) => {
    expect(supportLevelText(run)).toBe(text);
  });

  it.each([
    { run: null, has: false },
    { run: {}, has: false },
    { run: { support_level: "", adapter_name: "", import_warnings: [] }, has: false },
    { run: { support_level: "high" }, has: true },
    { run: { adapter_name: "messages" }, has: true },
    { run: { import_warnings: ["Dropped 2 events"] }, has: true },
  ])("$run has import details: $has", ({ run, has }) => {
    expect(hasImportDetails(run)).toBe(has);
  });
});
