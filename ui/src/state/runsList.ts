// The runs list's data: every stored run, loaded once per opening.
import { useEffect, useState } from "react";
import { listRuns } from "../api/runs";
import { toRunListRow, type RunListRow } from "../model/runsList";

export function useRunsList(): { rows: RunListRow[]; loading: boolean } {
  const [state, setState] = useState<{ rows: RunListRow[]; loading: boolean }>({ rows: [], loading: true });
  useEffect(() => {
    let live = true;
    listRuns().then(
      (runs) => {
        // Marks the reply for the page benchmark's timings.
        performance.mark("quorvel:runs-list-reply");
        if (live) setState({ rows: (Array.isArray(runs) ? runs : []).map(toRunListRow), loading: false });
      },
      (reason: unknown) => {
        console.error("Failed to load runs:", reason);
        if (live) setState({ rows: [], loading: false });
      },
    );
    return () => {
      live = false;
    };
  }, []);
  return state;
}
