import { Button } from "./Button";

export interface JsonBlockProps {
  // A JSON value, pretty-printed with two-space indentation; or a text shown
  // as it is.
  value?: unknown;
  text?: string;
  onCopy?: (text: string) => void;
  copyLabel?: string;
  label?: string;
  maxHeight?: "sm" | "md" | "none";
}

export function jsonText(value: unknown): string {
  if (value === undefined) return "undefined";
  const text = JSON.stringify(value, null, 2);
  return text === undefined ? String(value) : text;
}

// Preformatted JSON, rendered as text only, scrolling in both directions.
export function JsonBlock({ value, text, onCopy, copyLabel = "Copy JSON", label, maxHeight = "md" }: JsonBlockProps) {
  const shown = text ?? jsonText(value);
  return (
    <div className="json-block">
      {onCopy && (
        <div className="json-block-bar">
          <Button size="sm" variant="ghost" onClick={() => onCopy(shown)}>
            {copyLabel}
          </Button>
        </div>
      )}
      <pre className={`json-block-text json-max-${maxHeight}`} aria-label={label} tabIndex={0}>
        {shown}
      </pre>
    </div>
  );
}
