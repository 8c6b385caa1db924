import { Banner, Button } from "../../../components";
import type { NotificationItem } from "../../../model/backendTypes";
import { notificationTone } from "../../../model/banners";
import { NotificationLink } from "./NotificationLink";

export interface NotificationBannerProps {
  notification: NotificationItem;
  onDismiss: () => void;
}

export function NotificationBanner({ notification, onDismiss }: NotificationBannerProps) {
  return (
    <Banner
      tone={notificationTone(notification.severity)}
      label={notification.title}
      caption={notification.kind}
      title={notification.title}
      actions={
        <>
          <NotificationLink item={notification} />
          {notification.dismissible === true && (
            <Button size="sm" variant="ghost" onClick={onDismiss}>
              Dismiss
            </Button>
          )}
        </>
      }
    >
      {notification.body}
    </Banner>
  );
}
