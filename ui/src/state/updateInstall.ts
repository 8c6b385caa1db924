// The install action of the update banner and the update-required dialog.
import { useCallback, useState } from "react";
import { installUpdate } from "../api/backend";
import { openExternalUrl } from "../api/plugins";

// Installs through the native updater; when that fails, opens the release's
// download page in the system browser instead, if there is one.
export function useUpdateInstall(downloadUrl: string | null) {
  const [installing, setInstalling] = useState(false);
  const install = useCallback(async () => {
    setInstalling(true);
    try {
      await installUpdate();
    } catch (reason) {
      console.error("In-app update install failed, falling back to URL:", reason);
      if (downloadUrl) {
        try {
          await openExternalUrl(downloadUrl);
        } catch (openReason) {
          console.error("Failed to open update download URL:", openReason);
        }
      }
    } finally {
      setInstalling(false);
    }
  }, [downloadUrl]);
  return { installing, install };
}
