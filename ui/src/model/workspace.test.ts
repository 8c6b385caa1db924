import { describe, expect, it } from "vitest";
import { buildSampleRecord } from "../samples/sampleRuns";
import { recentRunLine, recentRuns, runTitleOrId } from "./hub";
import type { StoredRun } from "./types";
import { initialWorkspace, moveWorkspace, type WorkspaceMove, type WorkspaceState } from "./workspace";

const play = (...moves: WorkspaceMove[]): WorkspaceState => moves.reduce(moveWorkspace, initialWorkspace);

describe("workspace navigation", () => {
  const sample = buildSampleRecord("timeout");

  it.each([
    { name: "a recent run from the hub", moves: [{ kind: "open-run", runId: 4, from: "runs" }], back: "runs" },
    {
      name: "a compared pair from the runs list",
      moves: [
        { kind: "show", view: "runs" },
        { kind: "open-run", runId: 4, compareRunId: 9, from: "runs" },
      ],
      back: "runs",
    },
    {
      name: "a run just imported",
      moves: [
        { kind: "show", view: "analyze-logs" },
        { kind: "open-run", runId: 5, from: "analyze-logs" },
      ],
      back: "analyze-logs",
    },
    {
      name: "a sample",
      moves: [
        { kind: "show", view: "sample-runs" },
        { kind: "open-sample", sample },
      ],
      back: "sample-runs",
    },
  ] as { name: string; moves: WorkspaceMove[]; back: string }[])("Back from $name", ({ moves, back }) => {
    const open = play(...moves);
    expect(open.view).toBe("run-detail");
    expect(moveWorkspace(open, { kind: "back-from-run" }).view).toBe(back);
  });

  it("keeps both ids of a comparison and clears the sample", () => {
    const state = play({ kind: "open-sample", sample }, { kind: "open-run", runId: 4, compareRunId: 9, from: "runs" });
    expect([state.runId, state.compareRunId, state.sampleData]).toEqual([4, 9, null]);
  });

  it("opens a sample with its run id and no compared run", () => {
    const state = play({ kind: "open-run", runId: 4, compareRunId: 9, from: "runs" }, { kind: "open-sample", sample });
    expect([state.runId, state.compareRunId, state.sampleData]).toEqual([sample.run.id, null, sample]);
  });
});

describe("hub texts", () => {
  const run = (fields: Partial<StoredRun>) =>
    ({ id: 12, title: null, summary: null, source_schema: null, ...fields }) as StoredRun;

  it.each([
    { fields: { title: "T", summary: "S" }, title: "T", line: "S" },
    { fields: { title: "", source_schema: "messages" }, title: "Run 12", line: "messages" },
    { fields: { summary: "", source_schema: "" }, title: "Run 12", line: "Saved run ready for review." },
  ])("$title / $line", ({ fields, title, line }) => {
    expect(runTitleOrId(run(fields))).toBe(title);
    expect(recentRunLine(run(fields))).toBe(line);
  });

  it("keeps the three most recent", () => {
    const runs = [1, 2, 3, 4].map((id) => run({ id }));
    expect(recentRuns(runs).map((r) => r.id)).toEqual([1, 2, 3]);
    expect(recentRuns(runs.slice(0, 2))).toHaveLength(2);
  });
});
