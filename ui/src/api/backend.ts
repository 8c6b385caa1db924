// The page's calls that reach the maker's backend through the native side:
// the device identifier, install counting, update check and install, and
// in-app notifications. Every payload carries this build's release triple.
import { invokeCommand } from "../bridge/invoke";
import { releaseChannel, releasePlatform, releaseVersion } from "../bridge/release";
import type {
  AckNotificationResponse,
  CheckForUpdatesResponse,
  GetNotificationsResponse,
  RecordReleaseInstallResponse,
} from "../model/backendTypes";

export { releaseChannel, releasePlatform, releaseVersion };

function release() {
  return { version: releaseVersion, platform: releasePlatform, channel: releaseChannel };
}

export function getDeviceId(): Promise<string> {
  return invokeCommand<string>("get_device_id");
}

export function recordReleaseInstall(deviceIdHash: string): Promise<RecordReleaseInstallResponse> {
  return invokeCommand("record_release_install", { payload: { ...release(), deviceIdHash } });
}

export function checkForUpdates(): Promise<CheckForUpdatesResponse> {
  return invokeCommand("check_for_updates", { payload: release() });
}

export function getInAppNotifications(): Promise<GetNotificationsResponse> {
  return invokeCommand("get_in_app_notifications", { payload: release() });
}

export function ackNotification(notificationId: string, deviceIdHash: string): Promise<AckNotificationResponse> {
  return invokeCommand("ack_notification", { payload: { notificationId, deviceIdHash } });
}

// Downloads and installs the update the backend's manifest names; answers
// only when that has finished or failed.
export function installUpdate(): Promise<null> {
  return invokeCommand("install_update", { payload: release() });
}
