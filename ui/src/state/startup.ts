// Start-up of the page: the device identifier, the release-install record and
// the start-up refresh (update check, then notifications), once per page load,
// and the agreement flag kept in local storage.
import { useCallback, useEffect, useState } from "react";
import {
  ackNotification,
  checkForUpdates,
  getDeviceId,
  getInAppNotifications,
  recordReleaseInstall,
} from "../api/backend";
import type { CheckForUpdatesResponse, NotificationItem } from "../model/backendTypes";
import { agreementStorageKey, isAgreementAccepted } from "../model/agreement";

// How long the workspace waits for the start-up refresh before it opens
// anyway; banners then appear when their replies arrive.
export const refreshGraceMs = 3000;

let deviceIdPromise: Promise<string> | null = null;
let deviceIdFailed = false;

// The device identifier, asked of the native side once per page load. Only
// `retry` after a failure asks again.
export function loadDeviceId(retry = false): Promise<string> {
  if (!deviceIdPromise || (retry && deviceIdFailed)) {
    deviceIdFailed = false;
    deviceIdPromise = getDeviceId();
    deviceIdPromise.catch(() => {
      deviceIdFailed = true;
    });
  }
  return deviceIdPromise;
}

interface StartupRefresh {
  updateInfo: Promise<CheckForUpdatesResponse | null>;
  notifications: Promise<NotificationItem[]>;
}

let refresh: StartupRefresh | null = null;

// The update check, then the notification fetch, strictly one after the
// other; each failure only warns on the console.
export function loadBackendInfo(): StartupRefresh {
  const updateInfo = checkForUpdates().then(
    (reply) => reply,
    (reason: unknown) => {
      console.warn("Update check unavailable:", reason);
      return null;
    },
  );
  const notifications = updateInfo.then(() =>
    getInAppNotifications().then(
      (reply) => (Array.isArray(reply?.items) ? reply.items : []),
      (reason: unknown) => {
        console.warn("Notification fetch unavailable:", reason);
        return [] as NotificationItem[];
      },
    ),
  );
  return { updateInfo, notifications };
}

// Records this install and starts the refresh the first time the identifier is
// known; later calls get the same refresh.
function startOnce(deviceId: string): StartupRefresh {
  if (!refresh) {
    recordReleaseInstall(deviceId).catch((reason: unknown) => {
      console.warn("Release install tracking unavailable:", reason);
    });
    refresh = loadBackendInfo();
  }
  return refresh;
}

export interface Startup {
  deviceId: string | null;
  deviceIdError: string | null;
  // The workspace may open: the identifier is known and the refresh has
  // settled or the grace time has passed.
  ready: boolean;
  phase: "loading" | "ready";
  updateInfo: CheckForUpdatesResponse | null;
  notifications: NotificationItem[];
  agreementAccepted: boolean;
  acceptAgreement: () => void;
  retryDeviceId: () => void;
  dismissUpdate: () => void;
  dismissNotification: (id: string) => Promise<void>;
}

function readAgreement(): boolean {
  try {
    return isAgreementAccepted(window.localStorage.getItem(agreementStorageKey));
  } catch {
    return false;
  }
}

export function useStartup(): Startup {
  const [agreementAccepted, setAgreementAccepted] = useState(readAgreement);
  const [deviceId, setDeviceId] = useState<string | null>(null);
  const [deviceIdError, setDeviceIdError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [phase, setPhase] = useState<"loading" | "ready">("loading");
  const [graceOver, setGraceOver] = useState(false);
  const [updateInfo, setUpdateInfo] = useState<CheckForUpdatesResponse | null>(null);
  const [notifications, setNotifications] = useState<NotificationItem[]>([]);

  useEffect(() => {
    let live = true;
    loadDeviceId(attempt > 0).then(
      (id) => {
        if (!live) return;
        setDeviceIdError(null);
        setDeviceId(id);
      },
      (reason: unknown) => {
        console.error("Failed to resolve device identity:", reason);
        if (!live) return;
        setDeviceIdError(reason instanceof Error ? reason.message : "Failed to resolve this device identity.");
      },
    );
    return () => {
      live = false;
    };
  }, [attempt]);

  useEffect(() => {
    if (deviceId === null) return;
    let live = true;
    const started = startOnce(deviceId);
    started.updateInfo.then((info) => live && setUpdateInfo(info));
    started.notifications.then((items) => {
      if (!live) return;
      setNotifications(items);
      setPhase("ready");
    });
    const timer = window.setTimeout(() => setGraceOver(true), refreshGraceMs);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [deviceId]);

  const acceptAgreement = useCallback(() => {
    try {
      window.localStorage.setItem(agreementStorageKey, "1");
    } catch (reason) {
      console.warn("Could not keep the agreement acceptance:", reason);
    }
    setAgreementAccepted(true);
  }, []);

  const retryDeviceId = useCallback(() => {
    setDeviceIdError(null);
    setAttempt((n) => n + 1);
  }, []);

  const dismissUpdate = useCallback(() => {
    setUpdateInfo((info) => (info ? { ...info, updateAvailable: false } : info));
  }, []);

  const dismissNotification = useCallback(
    async (id: string) => {
      try {
        await ackNotification(id, deviceId ?? "");
      } catch {
        // The acknowledgement is best effort; the notification goes regardless.
      }
      setNotifications((items) => items.filter((item) => item.id !== id));
    },
    [deviceId],
  );

  return {
    deviceId,
    deviceIdError,
    ready: deviceId !== null && (phase === "ready" || graceOver),
    phase,
    updateInfo,
    notifications,
    agreementAccepted,
    acceptAgreement,
    retryDeviceId,
    dismissUpdate,
    dismissNotification,
  };
}
