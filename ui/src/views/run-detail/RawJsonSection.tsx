import { useMemo, type Ref } from "react";
import { VirtualList } from "../../components";
import type { RunDetailRecord } from "../../model/runDetailState";

// The loaded records as JSON with two-space indentation. A large run gives
// hundreds of thousands of lines, so only the lines in view are drawn.
export function RawJsonSection({
  data,
  compareData,
  ref,
}: {
  data: RunDetailRecord | null;
  compareData: RunDetailRecord | null;
  ref?: Ref<HTMLElement>;
}) {
  return (
    <section ref={ref} className="stack raw-json" aria-label="Raw JSON">
      <h3>Raw JSON</h3>
      <JsonLines caption="Primary run" value={data} />
      {compareData && <JsonLines caption="Compare run" value={compareData} />}
    </section>
  );
}

function JsonLines({ caption, value }: { caption: string; value: unknown }) {
  const lines = useMemo(() => (JSON.stringify(value, null, 2) ?? "null").split("\n"), [value]);
  return (
    <div className="stack-tight">
      <span className="caption">{caption}</span>
      <VirtualList
        className="json-lines"
        label={caption}
        items={lines}
        itemKey={(_, i) => i}
        rowHeight={18}
        measure
        renderItem={(line) => <pre className="json-line">{line}</pre>}
      />
    </div>
  );
}
