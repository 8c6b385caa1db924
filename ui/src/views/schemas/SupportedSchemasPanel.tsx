import { useId, useState } from "react";
import { Button, Chip } from "../../components";
import { snakeToTitle, supportChipTone } from "../../model/labels";
import type { SupportedSchema } from "../../model/types";
import { schemaExamples } from "../../samples/schemaExamples";
import { exampleCopyMark, useCopyMark } from "../../state/copyMark";
import { useSupportedSchemas } from "../../state/importLogs";

const legend = [
  { text: "Native = highest confidence", tone: "green" },
  { text: "High = reliable mapping", tone: "blue" },
  { text: "Partial = flattened or lossy import", tone: "amber" },
  { text: "Best Effort = review before trusting analysis", tone: "red" },
] as const;

function firstNonEmpty(...values: (string | null | undefined)[]): string {
  return values.find((value) => typeof value === "string" && value !== "") ?? "";
}

function SchemaRow({ row }: { row: SupportedSchema }) {
  const level = firstNonEmpty(row.supportLevel, row.name, row.schema);
  const label = snakeToTitle(firstNonEmpty(row.schema, row.name));
  return (
    <li className="schema-row">
      <div className="row">
        {level !== "" && <Chip tone={supportChipTone(level)}>{snakeToTitle(level)}</Chip>}
        {label !== "" && <span className="schema-label">{label}</span>}
        {row.adapterName && <span className="mono faint">{row.adapterName}</span>}
      </div>
      {row.description && <p className="muted">{row.description}</p>}
    </li>
  );
}

// The shapes the importer reads, a legend of support levels and six examples
// to copy. Collapsed until the user opens it.
export function SupportedSchemasPanel() {
  const [open, setOpen] = useState(false);
  const { schemas, loading, error } = useSupportedSchemas();
  const { copiedKey, copyToClipboard } = useCopyMark(exampleCopyMark);
  const bodyId = useId();

  return (
    <section className={`schemas-panel${open ? " schemas-open" : ""}`}>
      <button
        type="button"
        className="disclosure-head schemas-toggle"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={() => setOpen((now) => !now)}
      >
        <span className="schemas-toggle-text">
          <span className="schemas-caption">Supported Schemas</span>
          <span className="muted">
            See accepted JSON shapes, support levels, and copyable examples before importing.
          </span>
        </span>
        <span className="schemas-toggle-state">{open ? "Hide" : "Show"}</span>
      </button>
      {open && (
        <div id={bodyId} className="schemas-body">
          <div className="row">
            {legend.map((entry) => (
              <Chip key={entry.text} tone={entry.tone}>
                {entry.text}
              </Chip>
            ))}
          </div>
          {loading && <p className="muted">Loading supported schemas from the local import engine...</p>}
          {error !== null && (
            <p className="note-box tone-amber">Could not load supported schemas dynamically: {error}</p>
          )}
          {schemas.length > 0 && (
            <div className="stack">
              <h4 className="caption">Available in the local ingestion engine</h4>
              <ul className="schema-rows">
                {schemas.map((row, i) => (
                  <SchemaRow key={`${row.schema}-${i}`} row={row} />
                ))}
              </ul>
            </div>
          )}
          <div className="schema-examples">
            {schemaExamples.map((example) => {
              const isCopied = copiedKey === example.title;
              return (
                <article key={example.title} className="schema-example" aria-label={example.title}>
                  <header className="schema-example-head">
                    <div className="schema-example-title">
                      <h4>{example.title}</h4>
                      <Chip tone={supportChipTone(example.support)}>{example.support}</Chip>
                    </div>
                    <Button
                      size="sm"
                      className={isCopied ? "tone-emerald" : undefined}
                      onClick={() => copyToClipboard(example.title, example.snippet, "schema example")}
                    >
                      {isCopied ? "Copied" : "Copy JSON"}
                    </Button>
                  </header>
                  <p className="muted">{example.description}</p>
                  <p className="faint schema-example-ready">Ready to paste into the importer</p>
                  <pre className="schema-snippet" tabIndex={0}>
                    {example.snippet}
                  </pre>
                </article>
              );
            })}
          </div>
        </div>
      )}
    </section>
  );
}
