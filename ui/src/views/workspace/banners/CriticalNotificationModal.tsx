import { Button, Dialog } from "../../../components";
import type { NotificationItem } from "../../../model/backendTypes";
import { isCritical } from "../../../model/banners";
import { NotificationLink } from "./NotificationLink";

export interface CriticalNotificationModalProps {
  notification: NotificationItem;
  onDismiss: () => void;
}

// A critical notice over the workspace; only "Dismiss" (when allowed) or
// Escape then closes it.
export function CriticalNotificationModal({ notification, onDismiss }: CriticalNotificationModalProps) {
  if (!isCritical(notification)) return null;
  const dismissible = notification.dismissible === true;
  return (
    <Dialog
      caption={notification.kind}
      title={notification.title}
      accent="rose"
      layer={2}
      size="sm"
      onClose={dismissible ? onDismiss : undefined}
      footer={
        <>
          <NotificationLink item={notification} />
          {dismissible && (
            <Button variant="primary" onClick={onDismiss} data-autofocus>
              Dismiss
            </Button>
          )}
        </>
      }
    >
      <p>{notification.body}</p>
    </Dialog>
  );
}
