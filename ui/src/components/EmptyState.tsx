import type { ReactNode } from "react";

// A dashed box standing in for an empty list.
export function EmptyState({ children }: { children: ReactNode }) {
  return <div className="empty-state">{children}</div>;
}

// A small spinner with its text beside it, announced politely.
export function Spinner({ label }: { label: string }) {
  return (
    <div className="spinner-line" role="status">
      <span className="spinner" aria-hidden="true" />
      <span>{label}</span>
    </div>
  );
}
