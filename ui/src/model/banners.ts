// Texts and tones of the update and notification banners and their dialogs.
import type { CheckForUpdatesResponse, NotificationItem } from "./backendTypes";
import type { Tone } from "./tones";

export function notificationTone(severity: string): Tone {
  return severity === "warning" ? "amber" : "cyan";
}

export function isCritical(item: NotificationItem): boolean {
  return item.severity === "critical";
}

// Banners for every notification that is not critical, in list order.
export function bannerNotifications(items: readonly NotificationItem[]): NotificationItem[] {
  return items.filter((item) => !isCritical(item));
}

// The one critical notification shown as a dialog: the first in list order.
export function criticalNotification(items: readonly NotificationItem[]): NotificationItem | null {
  return items.find(isCritical) ?? null;
}

function orElse(value: string | null | undefined, fallback: string): string {
  return value === null || value === undefined ? fallback : value;
}

export function ctaLabel(item: NotificationItem): string {
  return orElse(item.ctaLabel, "Open");
}

export function hasCta(item: NotificationItem): boolean {
  return typeof item.ctaUrl === "string" && item.ctaUrl !== "";
}

export function showsUpdateBanner(update: CheckForUpdatesResponse | null): boolean {
  return update !== null && update.updateAvailable === true;
}

export function showsUpdateRequired(update: CheckForUpdatesResponse | null): boolean {
  return showsUpdateBanner(update) && update!.mandatory === true;
}

export function updateBannerVersionLine(update: CheckForUpdatesResponse): string {
  return `Version ${orElse(update.latestVersion, "new")} is ready to install.`;
}

export function updateBannerText(update: CheckForUpdatesResponse): string {
  return orElse(update.releaseNotes, orElse(update.message, "A newer version of Quorvel is available."));
}

export function updateRequiredHeading(update: CheckForUpdatesResponse): string {
  return `Install version ${orElse(update.latestVersion, "latest")} to continue`;
}

export function updateRequiredText(update: CheckForUpdatesResponse): string {
  return orElse(
    update.releaseNotes,
    orElse(update.message, "This version is no longer supported. Install the latest build before continuing."),
  );
}

export function minimumVersionLine(update: CheckForUpdatesResponse): string {
  return `Minimum supported version: ${orElse(update.minimumSupportedVersion, "latest")}`;
}

export function hasDownloadUrl(update: CheckForUpdatesResponse): boolean {
  return typeof update.downloadUrl === "string" && update.downloadUrl !== "";
}

// The line shown when an update could not be installed and no download page
// opened in its place: what failed, then the updater's reason.
export function updateInstallFailureText(reason: unknown, downloadPageFailed: boolean): string {
  const detail = (reason instanceof Error ? reason.message : String(reason ?? "")).trim();
  const what = downloadPageFailed
    ? "The update could not be installed, and its download page could not be opened"
    : "The update could not be installed";
  return detail === "" ? `${what}.` : `${what}: ${detail}`;
}
