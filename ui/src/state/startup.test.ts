import { describe, expect, it } from "vitest";
import { installFakeShell } from "../../test-support/fakeShell";
import { loadBackendInfo, loadDeviceId } from "./startup";

const shell = installFakeShell();

describe("loadDeviceId", () => {
  it("asks once per page load and again only to retry a failure", async () => {
    shell.answer = () => Promise.reject("Failed to save device id: disk full");
    await expect(loadDeviceId()).rejects.toBe("Failed to save device id: disk full");
    await expect(loadDeviceId()).rejects.toBe("Failed to save device id: disk full");
    expect(shell.calls).toHaveLength(1);

    shell.answer = () => Promise.resolve("quorvel-device-" + "a".repeat(64));
    await expect(loadDeviceId(true)).resolves.toMatch(/^quorvel-device-/);
    await loadDeviceId(true);
    await loadDeviceId();
    expect(shell.calls.map((c) => c.command)).toEqual(["get_device_id", "get_device_id"]);
    expect(shell.calls[0].args).toEqual({});
  });
});

describe("loadBackendInfo", () => {
  it("fetches notifications only after the update check has settled, whatever its outcome", async () => {
    let failCheck: (reason: string) => void = () => {};
    shell.answer = (call) =>
      call.command === "check_for_updates"
        ? new Promise((_, reject) => (failCheck = reject))
        : Promise.resolve({ items: [{ id: "n" }], message: null });
    const info = loadBackendInfo();
    await new Promise((r) => setTimeout(r, 10));
    expect(shell.calls.map((c) => c.command)).toEqual(["check_for_updates"]);
    failCheck("Failed to reach update backend: timeout");
    await expect(info.updateInfo).resolves.toBeNull();
    await expect(info.notifications).resolves.toEqual([{ id: "n" }]);
    expect(shell.calls[1]).toMatchObject({
      command: "get_in_app_notifications",
      args: { payload: { version: "0.2.1", channel: "stable" } },
    });
    expect(Object.keys((shell.calls[1].args as { payload: object }).payload).sort()).toEqual([
      "channel",
      "platform",
      "version",
    ]);
  });
});
