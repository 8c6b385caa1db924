import { describe, expect, it } from "vitest";
import { deriveRunDetailState } from "../model/runDetailState";
import { toRunDetailView } from "../model/runView";
import type { StoredRun, StoredStep } from "../model/types";
import { exportRunReport, type ExportServices } from "./exportReport";

function stored(id: number, title: string) {
  const run = {
    id,
    title,
    status: "completed",
    import_warnings: [],
    created_at: "c",
    updated_at: "u",
  } as unknown as StoredRun;
  const steps = [{ id: 1, run_id: id, step_index: 0, step_type: "llm", duration_ms: 5 } as StoredStep];
  return toRunDetailView({ run, steps });
}

function state(compare = false) {
  return deriveRunDetailState({
    data: stored(4, "a/b: c"),
    compareData: compare ? stored(7, "other") : null,
    analysis: null,
    compareAnalysis: null,
    stepFilter: "all",
  });
}

const view = { activeTab: "summary", focusStepIndex: null, exportedAt: new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)) };

function services(answer: () => Promise<string | null>, write: () => Promise<void> = () => Promise.resolve()) {
  const events: unknown[][] = [];
  const fake: ExportServices = {
    askSavePath: (options) => {
      events.push(["ask", options]);
      return answer();
    },
    writeTextToFile: (path, text) => {
      events.push(["write", path, text]);
      return write();
    },
    alert: (text) => void events.push(["alert", text]),
    logError: (text, error) => void events.push(["log", text, error]),
  };
  return { fake, events };
}

describe("exportRunReport", () => {
  it("writes the indented report to the chosen path and says where", async () => {
    const { fake, events } = services(() => Promise.resolve("/tmp/x/report.json"));
    await exportRunReport(state(), view, fake);
    expect(events[0]).toEqual([
      "ask",
      { defaultPath: "a_b__c_report.json", filters: [{ name: "JSON", extensions: ["json"] }] },
    ]);
    const [kind, path, text] = events[1] as [string, string, string];
    expect([kind, path]).toEqual(["write", "/tmp/x/report.json"]);
    expect(
      text.startsWith('{\n  "exported_at": "2026-01-02T03:04:05.006Z",\n  "export_type": "quorvel-run-report",'),
    ).toBe(true);
    expect(JSON.parse(text).meta.run_id).toBe(4);
    expect(events[2]).toEqual(["alert", "Exported JSON to:\n/tmp/x/report.json"]);
    expect(events).toHaveLength(3);
  });

  it("names a compared export after both runs", async () => {
    const { fake, events } = services(() => Promise.resolve(null));
    await exportRunReport(state(true), { ...view, activeTab: "compare_summary" }, fake);
    expect((events[0][1] as { defaultPath: string }).defaultPath).toBe("a_b__c_vs_7_report.json");
  });

  it("stops silently when the dialog is cancelled", async () => {
    const { fake, events } = services(() => Promise.resolve(null));
    await exportRunReport(state(), view, fake);
    expect(events.map((e) => e[0])).toEqual(["ask"]);
  });

  it.each([
    { name: "the dialog fails", answer: () => Promise.reject("dialog broke"), write: undefined, error: "dialog broke" },
    {
      name: "the write is refused",
      answer: () => Promise.resolve("/nowhere/r.json"),
      write: () => Promise.reject("Writing to /nowhere/r.json is not allowed"),
      error: "Writing to /nowhere/r.json is not allowed",
    },
  ])("logs and alerts when $name", async ({ answer, write, error }) => {
    const { fake, events } = services(answer, write);
    await exportRunReport(state(), view, fake);
    expect(events.slice(-2)).toEqual([
      ["log", "Failed to export JSON:", error],
      ["alert", "Failed to export JSON."],
    ]);
  });
});
