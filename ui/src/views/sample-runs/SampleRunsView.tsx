import { useMemo, useState } from "react";
import { Button, Card, Chip, PageHeader } from "../../components";
import type { SampleRecord, SampleValue } from "../../model/sampleRecords";
import { buildSampleRecord, sampleCatalog } from "../../samples/sampleRuns";
import "./sampleRuns.css";

export interface SampleRunsViewProps {
  onBack: () => void;
  onOpenSampleRun: (sample: SampleRecord) => void;
}

// The demo catalogue of built-in runs: pick one, read it in brief, open it.
export function SampleRunsView({ onBack, onOpenSampleRun }: SampleRunsViewProps) {
  const [selected, setSelected] = useState<SampleValue>("parse");
  const record = useMemo(() => buildSampleRecord(selected), [selected]);
  const entry = sampleCatalog.find((e) => e.value === selected) ?? sampleCatalog[0];
  const run = record.run;
  const figures: ReadonlyArray<readonly [string, string]> = [
    ["Status", run.status],
    ["Steps", String(record.steps.length)],
    ["Tokens", String(run.total_tokens)],
    ["Failure reason", run.failure_reason ?? "No explicit failure reason"],
  ];
  return (
    <div className="view sample-runs">
      <PageHeader
        heading="Sample Runs"
        line="Use the same full analysis UI as production runs, but on built-in demo traces."
        onBack={onBack}
      />
      <div className="sample-layout">
        <section className="stack-tight sample-catalog" aria-label="Demo catalog">
          <span className="caption">Demo catalog</span>
          {sampleCatalog.map((item) => {
            const isSelected = item.value === selected;
            return (
              <button
                key={item.value}
                type="button"
                className={`card card-button sample-entry${isSelected ? " card-selected" : ""}`}
                aria-pressed={isSelected}
                onClick={() => setSelected(item.value)}
              >
                <span className="row">
                  <strong>{item.label}</strong>
                  <span className="spacer" />
                  {isSelected && <Chip tone="sky">Selected</Chip>}
                </span>
                <span className="muted">{item.description}</span>
              </button>
            );
          })}
        </section>
        <Card className="sample-selected" aria-label="Selected demo">
          <span className="caption">Selected demo</span>
          <h3>{run.title}</h3>
          <p className="muted">{entry.description}</p>
          <div className="row">
            <Button variant="primary" onClick={() => onOpenSampleRun(record)}>
              Open in full analysis
            </Button>
          </div>
          <div className="sample-figures">
            {figures.map(([label, value]) => (
              <div className={`figure-card${label === "Failure reason" ? " figure-wide" : ""}`} key={label}>
                <span className="caption">{label}</span>
                <span className="sample-figure-value">{value}</span>
              </div>
            ))}
            <div className="figure-card figure-wide">
              <span className="caption">Diagnostic summary</span>
              <p>{run.diagnostic_summary}</p>
            </div>
          </div>
        </Card>
      </div>
    </div>
  );
}
