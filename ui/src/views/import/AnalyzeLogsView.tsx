import { useId, useRef } from "react";
import { Button, PageHeader } from "../../components";
import { useImportLogs } from "../../state/importLogs";
import { SupportedSchemasPanel } from "../schemas/SupportedSchemasPanel";

export interface AnalyzeLogsViewProps {
  onBack: () => void;
  onOpenCreatedRun: (runId: number) => void;
}

// Paste a trace or upload a file; the import stores it as a run and opens it.
export function AnalyzeLogsView({ onBack, onOpenCreatedRun }: AnalyzeLogsViewProps) {
  const logs = useImportLogs(onOpenCreatedRun);
  const chooser = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const textId = useId();
  const busy = logs.analyzing || logs.reading;

  return (
    <div className="view import-view">
      <PageHeader heading="Analyze Logs" line="Paste logs or upload a log file to create a run." onBack={onBack} />

      <div className="field">
        <label className="field-label" htmlFor={titleId}>
          Title
        </label>
        <input
          id={titleId}
          type="text"
          placeholder="Optional title"
          value={logs.title}
          onChange={(event) => logs.setTitle(event.target.value)}
        />
      </div>

      <div className="field">
        <label className="field-label" htmlFor={textId}>
          Logs
        </label>
        <textarea
          id={textId}
          className="import-text"
          placeholder="Paste raw logs here"
          spellCheck={false}
          value={logs.logText}
          onChange={(event) => logs.setLogText(event.target.value)}
        />
      </div>

      <section className="upload-box" aria-label="Upload Log File">
        <div className="upload-text">
          <div className="upload-caption">Upload Log File</div>
          <div className="muted">Supported formats: .txt, .log, .json</div>
        </div>
        <div className="row">
          <input
            key={logs.uploadGeneration}
            ref={chooser}
            type="file"
            accept=".txt,.log,.json"
            className="visually-hidden"
            tabIndex={-1}
            aria-hidden="true"
            onChange={(event) => {
              const file = event.target.files?.[0];
              void logs.readUploadedFile(file);
            }}
          />
          <Button onClick={() => chooser.current?.click()} disabled={logs.reading}>
            {logs.reading ? "Reading file..." : "Choose File"}
          </Button>
          {logs.uploadedFileName !== null && (
            <Button variant="ghost" onClick={logs.clearUpload}>
              Clear Upload
            </Button>
          )}
        </div>
        {logs.uploadedFileName !== null && (
          <p className="upload-file">
            Uploaded file: <span className="mono">{logs.uploadedFileName}</span>
          </p>
        )}
        {logs.uploadError !== "" && (
          <p className="note-box tone-red upload-error" role="alert">
            {logs.uploadError}
          </p>
        )}
      </section>

      <SupportedSchemasPanel />

      <div className="import-actions">
        <Button variant="primary" onClick={logs.importLogs} disabled={busy}>
          {logs.analyzing ? "Analyzing..." : "Analyze Logs"}
        </Button>
      </div>
    </div>
  );
}
