import { Button, Dialog } from "../../../components";
import type { CheckForUpdatesResponse } from "../../../model/backendTypes";
import { minimumVersionLine, updateRequiredHeading, updateRequiredText } from "../../../model/banners";
import { useUpdateInstall } from "../../../state/updateInstall";

// Blocks the page until the program is replaced: no close control.
export function UpdateRequiredModal({ update }: { update: CheckForUpdatesResponse }) {
  const { installing, failure, install } = useUpdateInstall(update.downloadUrl);
  return (
    <Dialog
      caption="Update Required"
      title={updateRequiredHeading(update)}
      accent="amber"
      layer={3}
      size="sm"
      footer={
        <Button variant="primary" onClick={install} disabled={installing} data-autofocus>
          {installing ? "Installing..." : "Download and Install"}
        </Button>
      }
    >
      <div className="stack">
        <p>{updateRequiredText(update)}</p>
        <div className="note-box tone-amber">{minimumVersionLine(update)}</div>
        {failure && (
          <div className="note-box tone-red" role="alert">
            {failure}
          </div>
        )}
      </div>
    </Dialog>
  );
}
