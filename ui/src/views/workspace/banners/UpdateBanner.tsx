import { Banner, Button } from "../../../components";
import type { CheckForUpdatesResponse } from "../../../model/backendTypes";
import { updateBannerText, updateBannerVersionLine } from "../../../model/banners";
import { useUpdateInstall } from "../../../state/updateInstall";

export interface UpdateBannerProps {
  update: CheckForUpdatesResponse;
  onDismiss: () => void;
}

export function UpdateBanner({ update, onDismiss }: UpdateBannerProps) {
  const { installing, failure, install } = useUpdateInstall(update.downloadUrl);
  return (
    <Banner
      tone="sky"
      label="Update Available"
      caption="Update Available"
      title={updateBannerVersionLine(update)}
      actions={
        <>
          <Button variant="primary" size="sm" onClick={install} disabled={installing}>
            {installing ? "Installing..." : "Download and Install"}
          </Button>
          {!update.mandatory && (
            <Button size="sm" variant="ghost" onClick={onDismiss}>
              Dismiss
            </Button>
          )}
        </>
      }
    >
      {updateBannerText(update)}
      {failure && (
        <span className="banner-error" role="alert">
          {failure}
        </span>
      )}
    </Banner>
  );
}
