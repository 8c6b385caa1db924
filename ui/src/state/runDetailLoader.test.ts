import { describe, expect, it } from "vitest";
import type { RunDetailRecord } from "../model/runDetailState";
import { LatestOnly, RunDetailLoader, type LoaderInputs } from "./runDetailLoader";

interface Pending {
  id: number | string;
  resolve(record: RunDetailRecord): void;
  reject(error: unknown): void;
}

function record(id: number, status: string, tag = ""): RunDetailRecord {
  return { run: { id, status, title: tag }, steps: [] };
}

// A loader whose calls wait until the test answers them, and whose timer
// fires only when the test says so.
function harness(inputs: Partial<LoaderInputs>) {
  const calls: Pending[] = [];
  const logs: string[] = [];
  let tick: (() => void) | null = null;
  let cleared = 0;
  const loader = new RunDetailLoader(
    { runId: null, compareRunId: null, sampleData: null, ...inputs },
    {
      loadRecord: (id) => new Promise<RunDetailRecord>((resolve, reject) => calls.push({ id, resolve, reject })),
      setInterval: (callback) => {
        tick = callback;
        return 1;
      },
      clearInterval: () => {
        cleared += 1;
        tick = null;
      },
      logError: (message) => logs.push(message),
    },
  );
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return {
    loader,
    calls,
    logs,
    settle,
    fire: () => tick?.(),
    ticking: () => tick !== null,
    cleared: () => cleared,
    title: () => loader.current().data?.run?.title,
  };
}

describe("RunDetailLoader first load", () => {
  it("shows a sample as it is and loads nothing", async () => {
    const h = harness({ runId: 9002, sampleData: record(9002, "failed") });
    await h.loader.open();
    expect(h.calls).toHaveLength(0);
    expect(h.loader.current()).toMatchObject({ loading: false, isSampleRun: true });
    expect(h.ticking()).toBe(false);
  });

  it("shows Run not found without a run id", async () => {
    const h = harness({});
    await h.loader.open();
    expect(h.loader.current()).toMatchObject({ data: { error: "Run not found" }, loading: false });
  });

  it("fails the whole view when the compared run fails", async () => {
    const h = harness({ runId: 1, compareRunId: 2 });
    const opened = h.loader.open();
    h.calls[0].resolve(record(1, "running"));
    h.calls[1].reject("gone");
    await opened;
    expect(h.loader.current()).toMatchObject({ data: { error: "Failed to load run" }, compareData: null });
    expect(h.logs).toEqual(["Failed to load run:"]);
    expect(h.ticking()).toBe(false);
  });

  it.each([
    { primary: "Running", compared: "completed", polls: false },
    { primary: "completed", compared: "running", polls: true },
    { primary: "running", compared: null, polls: true },
  ])("polls for $primary / $compared: $polls", async ({ primary, compared, polls }) => {
    const h = harness({ runId: 1, compareRunId: compared ? 2 : null });
    const opened = h.loader.open();
    h.calls[0].resolve(record(1, primary));
    if (compared) h.calls[1].resolve(record(2, compared));
    await opened;
    expect(h.ticking()).toBe(polls);
  });
});

describe("RunDetailLoader polling", () => {
  async function runningLoader() {
    const h = harness({ runId: 1 });
    const opened = h.loader.open();
    h.calls[0].resolve(record(1, "running", "first"));
    await opened;
    return h;
  }

  it("skips a firing while a poll is in flight", async () => {
    const h = await runningLoader();
    h.fire();
    h.fire();
    expect(h.calls).toHaveLength(2);
    h.calls[1].resolve(record(1, "running", "second"));
    await h.settle();
    h.fire();
    expect(h.calls).toHaveLength(3);
  });

  it("keeps the records and goes on after a failed poll", async () => {
    const h = await runningLoader();
    h.fire();
    h.calls[1].reject("offline");
    await h.settle();
    expect(h.title()).toBe("first");
    expect(h.logs).toEqual(["Polling failed:"]);
    h.fire();
    expect(h.calls).toHaveLength(3);
  });

  it("applies the poll that finds the run done, then stops", async () => {
    const h = await runningLoader();
    h.fire();
    h.calls[1].resolve(record(1, "completed", "done"));
    await h.settle();
    expect(h.title()).toBe("done");
    expect(h.ticking()).toBe(false);
  });

  it("never lets an older reply replace a newer one", async () => {
    const h = await runningLoader();
    h.fire();
    const refreshed = h.loader.refresh();
    expect(h.loader.current().loading).toBe(true);
    h.calls[2].resolve(record(1, "running", "refresh"));
    await refreshed;
    h.calls[1].resolve(record(1, "running", "stale poll"));
    await h.settle();
    expect(h.title()).toBe("refresh");
    expect(h.loader.current().loading).toBe(false);
  });

  it("lets a later poll replace the error of a failed refresh", async () => {
    const h = await runningLoader();
    const refreshed = h.loader.refresh();
    h.calls[1].reject("blip");
    await refreshed;
    expect(h.loader.current().data).toEqual({ error: "Failed to load run" });
    h.fire();
    h.calls[2].resolve(record(1, "running", "back"));
    await h.settle();
    expect(h.title()).toBe("back");
    expect(h.ticking()).toBe(true);
  });

  it("applies nothing and stops the timer once closed", async () => {
    const h = await runningLoader();
    h.fire();
    h.loader.close();
    h.calls[1].resolve(record(1, "completed", "late"));
    await h.settle();
    expect(h.title()).toBe("first");
    expect(h.cleared()).toBe(1);
  });

  it("starts no timer when the view closed during the first load", async () => {
    const h = harness({ runId: 1 });
    const opened = h.loader.open();
    h.loader.close();
    h.calls[0].resolve(record(1, "running"));
    await opened;
    expect(h.ticking()).toBe(false);
    expect(h.loader.current().data).toBeNull();
  });
});

describe("LatestOnly", () => {
  it("applies only the newest request's reply, and none after cancel", async () => {
    const latest = new LatestOnly<string>();
    const applied: (string | null)[] = [];
    let first!: (v: string) => void;
    let second!: (v: string) => void;
    latest.start(
      () => new Promise((r) => (first = r)),
      (v) => applied.push(v),
    );
    latest.start(
      () => new Promise((r) => (second = r)),
      (v) => applied.push(v),
    );
    second("new");
    first("old");
    await new Promise((r) => setTimeout(r, 0));
    expect(applied).toEqual(["new"]);

    let third!: (v: string) => void;
    latest.start(
      () => new Promise((r) => (third = r)),
      (v) => applied.push(v),
    );
    latest.cancel();
    third("late");
    await new Promise((r) => setTimeout(r, 0));
    expect(applied).toEqual(["new"]);
  });

  it("counts as answered from the first reply or failure of a request, and not before", async () => {
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const cases: {
      name: string;
      answer: (resolve: (v: string) => void, reject: (e: unknown) => void) => void;
      value: string | null;
    }[] = [
      { name: "a reply", answer: (resolve) => resolve("diagnosis"), value: "diagnosis" },
      { name: "a failure", answer: (_, reject) => reject("Run contains too many steps"), value: null },
    ];
    for (const { name, answer, value } of cases) {
      const latest = new LatestOnly<string>();
      const applied: (string | null)[] = [];
      // Nothing to ask is no answer.
      latest.start(null, (v) => applied.push(v));
      expect(latest.answered(), name).toBe(false);

      let stale!: (v: string) => void;
      let resolve!: (v: string) => void;
      let reject!: (e: unknown) => void;
      latest.start(
        () => new Promise((r) => (stale = r)),
        (v) => applied.push(v),
      );
      latest.start(
        () => new Promise((r, j) => ((resolve = r), (reject = j))),
        (v) => applied.push(v),
      );
      // A reply that a newer request overtook answers nothing.
      stale("old");
      await settle();
      expect(latest.answered(), name).toBe(false);

      answer(resolve, reject);
      await settle();
      expect(latest.answered(), name).toBe(true);
      expect(applied, name).toEqual([null, value]);

      // Later requests keep it answered while they are on their way.
      latest.start(
        () => new Promise(() => {}),
        (v) => applied.push(v),
      );
      expect(latest.answered(), name).toBe(true);
    }
  });

  it("is not answered by a reply that comes after cancel", async () => {
    const latest = new LatestOnly<string>();
    let late!: (v: string) => void;
    latest.start(
      () => new Promise((r) => (late = r)),
      () => {},
    );
    latest.cancel();
    late("late");
    await new Promise((r) => setTimeout(r, 0));
    expect(latest.answered()).toBe(false);
  });

  it("turns a failure into none and no request into none at once", async () => {
    const latest = new LatestOnly<string>();
    const applied: (string | null)[] = [];
    latest.start(null, (v) => applied.push(v));
    latest.start(
      () => Promise.reject(new Error("x")),
      (v) => applied.push(v),
    );
    await new Promise((r) => setTimeout(r, 0));
    expect(applied).toEqual([null, null]);
  });
});
