import { describe, expect, it } from "vitest";
import type { CheckForUpdatesResponse, NotificationItem } from "./backendTypes";
import {
  bannerNotifications,
  criticalNotification,
  ctaLabel,
  minimumVersionLine,
  notificationTone,
  showsUpdateBanner,
  showsUpdateRequired,
  updateBannerText,
  updateBannerVersionLine,
  updateRequiredHeading,
  updateRequiredText,
} from "./banners";
import { safeExternalUrl } from "./links";

function update(fields: Partial<CheckForUpdatesResponse> = {}): CheckForUpdatesResponse {
  return {
    updateAvailable: true,
    latestVersion: null,
    minimumSupportedVersion: null,
    mandatory: false,
    downloadUrl: null,
    signature: null,
    releaseNotes: null,
    publishedAt: null,
    message: null,
    ...fields,
  };
}

function item(id: string, severity: string): NotificationItem {
  return { id, kind: "k", title: "t", body: "b", severity, ctaLabel: null, ctaUrl: null, dismissible: true };
}

describe("update texts", () => {
  it("fall back only for missing values", () => {
    const bare = update();
    expect(updateBannerVersionLine(bare)).toBe("Version new is ready to install.");
    expect(updateRequiredHeading(bare)).toBe("Install version latest to continue");
    expect(minimumVersionLine(bare)).toBe("Minimum supported version: latest");
    expect(updateBannerText(bare)).toBe("A newer version of Quorvel is available.");
    expect(updateRequiredText(bare)).toBe(
      "This version is no longer supported. Install the latest build before continuing.",
    );
    expect(updateBannerText(update({ releaseNotes: "", message: "m" }))).toBe("");
    expect(updateRequiredText(update({ message: "m" }))).toBe("m");
  });

  it.each([
    { fields: { updateAvailable: false, mandatory: true }, banner: false, required: false },
    { fields: { mandatory: false }, banner: true, required: false },
    { fields: { mandatory: true }, banner: true, required: true },
  ])("show banner and dialog for $fields", ({ fields, banner, required }) => {
    expect([showsUpdateBanner(update(fields)), showsUpdateRequired(update(fields))]).toEqual([banner, required]);
    expect(showsUpdateBanner(null)).toBe(false);
  });
});

describe("notifications", () => {
  const items = [
    item("a", "info"),
    item("c1", "critical"),
    item("w", "warning"),
    item("c2", "critical"),
    item("x", "Critical"),
  ];

  it("split into banners and the first critical dialog", () => {
    expect(bannerNotifications(items).map((i) => i.id)).toEqual(["a", "w", "x"]);
    expect(criticalNotification(items)?.id).toBe("c1");
    expect(criticalNotification(items.filter((i) => i.id !== "c1"))?.id).toBe("c2");
  });

  it.each([
    ["info", "cyan"],
    ["warning", "amber"],
    ["Critical", "cyan"],
    ["", "cyan"],
  ])("severity %j is %s", (severity, tone) => {
    expect(notificationTone(severity)).toBe(tone);
  });

  it("labels a call-to-action Open unless named", () => {
    expect(ctaLabel(item("a", "info"))).toBe("Open");
    expect(ctaLabel({ ...item("a", "info"), ctaLabel: "" })).toBe("");
  });
});

describe("safeExternalUrl", () => {
  it.each([
    ["https://example.com/a", "https://example.com/a"],
    ["mailto:a@example.com", "mailto:a@example.com"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["not a url", null],
    ["", null],
  ])("%s", (url, safe) => {
    expect(safeExternalUrl(url)).toBe(safe);
  });
});
