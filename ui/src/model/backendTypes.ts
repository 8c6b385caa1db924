// Replies of the backend-bound commands, as the page reads them.

export interface CheckForUpdatesResponse {
  updateAvailable: boolean;
  latestVersion: string | null;
  minimumSupportedVersion: string | null;
  mandatory: boolean;
  downloadUrl: string | null;
  signature: string | null;
  releaseNotes: string | null;
  publishedAt: string | null;
  message: string | null;
}

export interface NotificationItem {
  id: string;
  kind: string;
  title: string;
  body: string;
  severity: string;
  ctaLabel: string | null;
  ctaUrl: string | null;
  dismissible: boolean;
}

export interface GetNotificationsResponse {
  items: NotificationItem[];
  message: string | null;
}

export interface AckNotificationResponse {
  ok: boolean;
  message: string | null;
}

export interface RecordReleaseInstallResponse {
  ok: boolean;
  countedInstall: boolean | null;
  message: string | null;
}
