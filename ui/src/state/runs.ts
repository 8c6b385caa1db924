// Stored runs as the hub and the runs list load them.
import { useEffect, useState } from "react";
import { listRuns } from "../api/runs";
import { recentRuns } from "../model/hub";
import type { StoredRun } from "../model/types";

// The hub's most recent runs, loaded again each time `active` turns true (the
// hub is shown), so a run imported meanwhile appears. The last list stays on
// screen until the new one arrives.
export function useRecentRuns(active: boolean): StoredRun[] {
  const [runs, setRuns] = useState<StoredRun[]>([]);
  useEffect(() => {
    if (!active) return;
    let live = true;
    listRuns().then(
      (reply) => live && setRuns(recentRuns(Array.isArray(reply) ? reply : [])),
      (reason: unknown) => console.warn("Recent runs unavailable:", reason),
    );
    return () => {
      live = false;
    };
  }, [active]);
  return runs;
}
