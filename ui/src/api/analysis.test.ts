import { afterEach, describe, expect, it, vi } from "vitest";
import { analyzeCompare, analyzeRun } from "./analysis";

describe("analysis calls", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { name: "analyzeRun", call: () => analyzeRun({ run: { id: 1, steps: [] } } as never), command: "analyze_run" },
    {
      name: "analyzeCompare",
      call: () => analyzeCompare({ run_a: { id: 1, steps: [] }, run_b: { id: 2, steps: [] } } as never),
      command: "analyze_compare",
    },
  ])("$name sends its request under the one key `request`", async ({ call, command }) => {
    const invoke = vi.fn().mockResolvedValue({ ok: true });
    vi.stubGlobal("window", { __quorvelShell: { invoke } });
    await expect(call()).resolves.toEqual({ ok: true });
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0][0]).toBe(command);
    expect(Object.keys(invoke.mock.calls[0][1])).toEqual(["request"]);
  });

  it("passes the command's rejection on unchanged", async () => {
    const invoke = vi.fn().mockRejectedValue("Run contains too many steps");
    vi.stubGlobal("window", { __quorvelShell: { invoke } });
    await expect(analyzeRun({ run: { id: 1, steps: [] } } as never)).rejects.toBe("Run contains too many steps");
  });
});
