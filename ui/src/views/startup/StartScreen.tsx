import { Button } from "../../components";

export interface StartScreenProps {
  error: string | null;
  onRetry: () => void;
}

// What the window shows while the page starts: the splash image over the
// whole window and a small status box near its bottom edge.
export function StartScreen({ error, onRetry }: StartScreenProps) {
  return (
    <div className="start-screen">
      <img className="start-splash" src="/quorvel-splash.png" alt="Quorvel loading screen" draggable={false} />
      <div className="start-status" role={error ? "alert" : "status"}>
        <h1 className="start-status-heading">{error ? "Startup needs attention" : "Starting Quorvel"}</h1>
        {error ? (
          <>
            <p className="start-status-error">{error}</p>
            <Button variant="primary" onClick={onRetry} data-autofocus>
              Try again
            </Button>
          </>
        ) : (
          <p className="muted">Checking this device and looking for updates…</p>
        )}
      </div>
    </div>
  );
}
