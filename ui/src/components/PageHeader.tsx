import type { ReactNode } from "react";
import { Button } from "./Button";

export interface PageHeaderProps {
  heading: string;
  line?: ReactNode;
  onBack?: () => void;
  actions?: ReactNode;
}

// The head of a workspace view: heading, one explanatory line, and "Back".
export function PageHeader({ heading, line, onBack, actions }: PageHeaderProps) {
  return (
    <header className="page-header">
      <div className="page-header-text">
        <h2>{heading}</h2>
        {line !== undefined && <p className="muted">{line}</p>}
      </div>
      <div className="row">
        {actions}
        {onBack && <Button onClick={onBack}>Back</Button>}
      </div>
    </header>
  );
}
