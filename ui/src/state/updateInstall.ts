// The install action of the update banner and the update-required dialog.
import { useCallback, useState } from "react";
import { installUpdate } from "../api/backend";
import { openExternalUrl } from "../api/plugins";
import { updateInstallFailureText } from "../model/banners";

// Installs through the native updater; when that fails, opens the release's
// download page in the system browser instead, if there is one. Resolves
// with the line to show when neither happened, else with null; never
// rejects.
export async function installOrOpenDownloadPage(downloadUrl: string | null): Promise<string | null> {
  try {
    await installUpdate();
    return null;
  } catch (reason) {
    console.error("In-app update install failed, falling back to URL:", reason);
    if (!downloadUrl) return updateInstallFailureText(reason, false);
    try {
      await openExternalUrl(downloadUrl);
      return null;
    } catch (openReason) {
      console.error("Failed to open update download URL:", openReason);
      return updateInstallFailureText(reason, true);
    }
  }
}

// The button's state: installing while the command runs, and the failure
// line of the last attempt until the next one starts.
export function useUpdateInstall(downloadUrl: string | null) {
  const [installing, setInstalling] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const install = useCallback(async () => {
    setInstalling(true);
    setFailure(null);
    try {
      setFailure(await installOrOpenDownloadPage(downloadUrl));
    } finally {
      setInstalling(false);
    }
  }, [downloadUrl]);
  return { installing, failure, install };
}
