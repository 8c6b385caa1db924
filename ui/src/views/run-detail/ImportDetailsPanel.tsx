import { Chip, toneClass } from "../../components";
import { hasImportDetails, supportLevelLabel, supportLevelText, supportLevelTone } from "../../model/importSupport";
import type { RunRecord } from "../../model/runView";

// How the open run entered the store: adapter, support level, schema and
// the import's warnings behind a disclosure.
export function ImportDetailsPanel({ run }: { run: RunRecord }) {
  if (!hasImportDetails(run)) return null;
  const warnings = Array.isArray(run.import_warnings) ? run.import_warnings : [];
  const hasMore = warnings.length > 0 || Boolean(run.source_schema) || Boolean(run.original_payload_text);
  return (
    <section className={`import-details ${toneClass(supportLevelTone(run.support_level))}`} aria-label="Import details">
      <p className="import-sentence">{supportLevelText(run)}</p>
      {hasMore && (
        <details className="import-disclosure">
          <summary>View import details</summary>
          <div className="row">
            {run.support_level && <Chip>{`Support: ${supportLevelLabel(run.support_level)}`}</Chip>}
            {run.adapter_name && <Chip>{`Adapter: ${run.adapter_name}`}</Chip>}
            {run.source_schema && <Chip>{`Schema: ${run.source_schema}`}</Chip>}
          </div>
          {warnings.length > 0 && (
            <ul className="import-warnings">
              {warnings.map((warning, i) => (
                <li key={i}>{warning}</li>
              ))}
            </ul>
          )}
          {run.original_payload_text && (
            <p className="muted">
              Original payload preserved in run details. Use <strong>Show Raw JSON</strong> to inspect it.
            </p>
          )}
        </details>
      )}
    </section>
  );
}
