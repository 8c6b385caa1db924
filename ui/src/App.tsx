// The page root: the start screen until start-up lets the workspace open,
// then the main layout, with the end-user agreement on top until accepted.
//
// The page's folders, one job each:
//   bridge/      transport to the native side (invoke, release constants);
//                imported only by api/
//   api/         typed calls, one file per command family
//   model/       pure rules and record shapes: no React, no calls
//   samples/     built-in data (the sample runs, the schema examples)
//   state/       hooks joining api/ and model/: every effect and poll
//   views/       one folder per screen, built from state/ hooks and components
//   components/  shared leaf widgets that take everything as props
// eslint.config.js holds these lines.
import { useStartup } from "./state/startup";
import { AgreementModal } from "./views/startup/AgreementModal";
import { StartScreen } from "./views/startup/StartScreen";
import { MainLayout } from "./views/workspace/MainLayout";

export function AppRoot() {
  const startup = useStartup();
  if (!startup.ready) return <StartScreen error={startup.deviceIdError} onRetry={startup.retryDeviceId} />;
  return (
    <>
      <MainLayout startup={startup} />
      {!startup.agreementAccepted && <AgreementModal onAccept={startup.acceptAgreement} />}
    </>
  );
}
