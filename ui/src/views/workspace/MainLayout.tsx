import { bannerNotifications, criticalNotification, showsUpdateBanner, showsUpdateRequired } from "../../model/banners";
import type { Startup } from "../../state/startup";
import { CriticalNotificationModal } from "./banners/CriticalNotificationModal";
import { NotificationBanner } from "./banners/NotificationBanner";
import { UpdateBanner } from "./banners/UpdateBanner";
import { UpdateRequiredModal } from "./banners/UpdateRequiredModal";
import { WorkspaceScreen } from "./WorkspaceScreen";

// The ready page: banners over the workspace, and the blocking dialogs above.
export function MainLayout({ startup }: { startup: Startup }) {
  const { updateInfo, notifications, dismissUpdate, dismissNotification } = startup;
  const critical = criticalNotification(notifications);
  return (
    <div className="main-layout">
      <div className="banners">
        {updateInfo && showsUpdateBanner(updateInfo) && <UpdateBanner update={updateInfo} onDismiss={dismissUpdate} />}
        {bannerNotifications(notifications).map((item) => (
          <NotificationBanner key={item.id} notification={item} onDismiss={() => dismissNotification(item.id)} />
        ))}
      </div>
      <WorkspaceScreen />
      {critical && (
        <CriticalNotificationModal
          key={critical.id}
          notification={critical}
          onDismiss={() => dismissNotification(critical.id)}
        />
      )}
      {updateInfo && showsUpdateRequired(updateInfo) && <UpdateRequiredModal update={updateInfo} />}
    </div>
  );
}
