import { memo, useCallback, useMemo, useState } from "react";
import { Button, Chip, EmptyState, PageHeader, Spinner, VirtualList } from "../../components";
import { snakeToTitle, supportChipTone } from "../../model/labels";
import {
  metricsLine,
  runStatusPillTone,
  selectionLine,
  statusFilters,
  toggleCompareSelection,
  visibleRuns,
  type RunListRow,
  type StatusFilter,
} from "../../model/runsList";
import { useRunsList } from "../../state/runsList";

export interface RunsViewProps {
  onBack: () => void;
  onOpenRun: (runId: number, compareRunId?: number) => void;
}

const runKey = (row: RunListRow) => row.id;
// Every card has the same height (its summary kept to one line), so the list
// needs no measuring while it scrolls.
const runRowHeight = 156;

interface RunCardProps {
  row: RunListRow;
  selected: boolean;
  onToggle: (id: number) => void;
  onOpen: (id: number) => void;
}

const RunCard = memo(function RunCard({ row, selected, onToggle, onOpen }: RunCardProps) {
  const hasChips = Boolean(row.support_level || row.adapter_name || row.source_schema);
  return (
    <article className={`card run-card${selected ? " card-selected" : ""}`} aria-label={`Run ${row.id}`}>
      <div className="run-card-top">
        <label className="run-compare">
          <input type="checkbox" checked={selected} onChange={() => onToggle(row.id)} />
          Compare
        </label>
        <Button size="sm" onClick={() => onOpen(row.id)}>
          Open
        </Button>
      </div>
      <div className="run-card-head">
        <h3 className="run-card-title">
          #{row.id} — {row.title}
        </h3>
        <Chip tone={runStatusPillTone(row.status)} strong>
          {row.status.toUpperCase()}
        </Chip>
      </div>
      {hasChips && (
        <div className="row run-card-chips">
          {row.support_level && (
            <Chip tone={supportChipTone(row.support_level)}>{snakeToTitle(row.support_level)}</Chip>
          )}
          {row.adapter_name && <Chip tone="slate">Adapter: {row.adapter_name}</Chip>}
          {row.source_schema && <Chip tone="slate">Schema: {row.source_schema}</Chip>}
        </div>
      )}
      <p className="run-card-metrics mono">{metricsLine(row)}</p>
      {row.diagnostic_summary !== null && <p className="run-card-summary muted">{row.diagnostic_summary}</p>}
    </article>
  );
});

// Every stored run: search, filter by status, open one, or pick two to compare.
export function RunsView({ onBack, onOpenRun }: RunsViewProps) {
  const { rows, loading } = useRunsList();
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<StatusFilter>("all");
  const [selected, setSelected] = useState<number[]>([]);
  const visible = useMemo(() => visibleRuns(rows, search, filter), [rows, search, filter]);
  const toggle = useCallback((id: number) => setSelected((now) => toggleCompareSelection(now, id)), []);

  return (
    <div className="view runs-view">
      <PageHeader heading="Runs" line="Browse, search, filter, and compare runs." onBack={onBack} />

      <div className="runs-toolbar">
        <input
          type="search"
          className="runs-search"
          placeholder="Search runs..."
          aria-label="Search runs"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <div className="runs-filters" role="group" aria-label="Status filter">
          {statusFilters.map((option) => (
            <Button
              key={option.value}
              size="sm"
              className={filter === option.value ? "is-active" : undefined}
              aria-pressed={filter === option.value}
              onClick={() => setFilter(option.value)}
            >
              {option.label}
            </Button>
          ))}
        </div>
      </div>

      <div className="runs-selection">
        {selected.length > 0 && (
          <Button size="sm" variant="ghost" onClick={() => setSelected([])}>
            Clear Selection
          </Button>
        )}
        <Button
          size="sm"
          variant="primary"
          disabled={selected.length !== 2}
          onClick={() => onOpenRun(selected[0], selected[1])}
        >
          Compare Selected
        </Button>
        {selected.length > 0 && <span className="muted">{selectionLine(selected)}</span>}
      </div>

      {loading ? (
        <Spinner label="Loading runs..." />
      ) : visible.length === 0 ? (
        <EmptyState>No runs found.</EmptyState>
      ) : (
        <VirtualList
          className="runs-list"
          label="Runs"
          items={visible}
          itemKey={runKey}
          rowHeight={runRowHeight}
          renderItem={(row) => (
            <div className="runs-list-row">
              <RunCard row={row} selected={selected.includes(row.id)} onToggle={toggle} onOpen={onOpenRun} />
            </div>
          )}
        />
      )}
    </div>
  );
}
