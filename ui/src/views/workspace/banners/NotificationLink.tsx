import type { NotificationItem } from "../../../model/backendTypes";
import { ctaLabel } from "../../../model/banners";
import { safeExternalUrl } from "../../../model/links";

// The call-to-action of a notification: opens in the system browser, sends
// no referrer. Nothing is shown for a missing or non-web address.
export function NotificationLink({ item }: { item: NotificationItem }) {
  const url = safeExternalUrl(item.ctaUrl);
  if (!url) return null;
  return (
    <a className="btn btn-sm btn-secondary" href={url} target="_blank" rel="noopener noreferrer">
      {ctaLabel(item)}
    </a>
  );
}
