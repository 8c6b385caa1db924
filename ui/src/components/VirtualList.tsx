import {
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type Ref,
} from "react";

export interface VirtualListHandle {
  // Brings the list into the window and scrolls the row to its middle.
  scrollToIndex: (index: number) => void;
}

export interface VirtualListProps<Item> {
  items: readonly Item[];
  itemKey: (item: Item, index: number) => string | number;
  renderItem: (item: Item, index: number) => ReactNode;
  // The height of a row in pixels; with `measure` only the first guess, each
  // rendered row then being measured.
  rowHeight: number;
  measure?: boolean;
  gap?: number;
  overscan?: number;
  label?: string;
  className?: string;
  handleRef?: Ref<VirtualListHandle>;
}

// Offsets of every row from the heights known so far.
function rowOffsets(
  keys: readonly (string | number)[],
  guess: number,
  gap: number,
  heights: ReadonlyMap<string | number, number>,
): number[] {
  const offsets = new Array<number>(keys.length + 1);
  offsets[0] = 0;
  for (let i = 0; i < keys.length; i++) offsets[i + 1] = offsets[i] + (heights.get(keys[i]) ?? guess) + gap;
  return offsets;
}

// The first row whose bottom lies below `y`.
function rowAt(offsets: readonly number[], y: number): number {
  let low = 0;
  let high = offsets.length - 2;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (offsets[mid + 1] <= y) low = mid + 1;
    else high = mid;
  }
  return Math.max(0, low);
}

// A scrolling list that renders only the rows in view (and a few around them).
// The row holding the keyboard focus stays rendered while it is scrolled away,
// so focus is never dropped to the page; Tab from the last rendered row moves
// on past the list.
export function VirtualList<Item>({
  items,
  itemKey,
  renderItem,
  rowHeight,
  measure = false,
  gap = 0,
  overscan = 4,
  label,
  className,
  handleRef,
}: VirtualListProps<Item>) {
  const viewport = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(600);
  // Measured heights by row key, so a row keeps its height when a filter
  // moves it to another index.
  const [heights, setHeights] = useState<ReadonlyMap<string | number, number>>(() => new Map());
  const [focusedIndex, setFocusedIndex] = useState<number | null>(null);

  useLayoutEffect(() => {
    const node = viewport.current;
    if (!node) return;
    setViewHeight(node.clientHeight);
    const observer = new ResizeObserver(() => setViewHeight(node.clientHeight));
    observer.observe(node);
    return () => observer.disconnect();
  }, []);

  const keys = useMemo(() => items.map(itemKey), [items, itemKey]);
  const offsets = useMemo(() => rowOffsets(keys, rowHeight, gap, heights), [keys, rowHeight, gap, heights]);
  const first = Math.max(0, rowAt(offsets, scrollTop) - overscan);
  const last = Math.min(items.length - 1, rowAt(offsets, scrollTop + viewHeight) + overscan);
  const offsetsRef = useRef(offsets);
  useLayoutEffect(() => {
    offsetsRef.current = offsets;
  });
  useImperativeHandle(
    handleRef,
    () => ({
      scrollToIndex(index: number) {
        const node = viewport.current;
        const rows = offsetsRef.current;
        if (!node || index < 0 || index >= rows.length - 1) return;
        const height = rows[index + 1] - rows[index] - gap;
        node.scrollTo({ top: Math.max(0, rows[index] - (node.clientHeight - height) / 2), behavior: "smooth" });
        // Once the row is drawn (and the rows on the way measured), centre
        // it in the list and in the window.
        window.setTimeout(() => {
          const row = viewport.current?.querySelector(`[data-index="${index}"]`);
          row?.scrollIntoView({ block: "center", behavior: "smooth" });
        }, 450);
      },
    }),
    [gap],
  );

  const shown: number[] = [];
  if (focusedIndex !== null && focusedIndex < first && focusedIndex < items.length) shown.push(focusedIndex);
  for (let i = first; i <= last; i++) shown.push(i);
  if (focusedIndex !== null && focusedIndex > last && focusedIndex < items.length) shown.push(focusedIndex);

  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => () => observer.current?.disconnect(), []);

  // Rows report their height as they render or change size.
  const measureRow = useCallback((node: HTMLDivElement | null) => {
    if (!node) return;
    if (!observer.current) {
      observer.current = new ResizeObserver((entries) => {
        setHeights((old) => {
          let next: Map<string | number, number> | null = null;
          for (const entry of entries) {
            const target = entry.target as HTMLElement;
            if (!target.isConnected) continue;
            const key = target.dataset.keyType === "number" ? Number(target.dataset.key) : target.dataset.key!;
            const height = Math.ceil(entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height);
            if ((next ?? old).get(key) !== height) {
              next ??= new Map(old);
              next.set(key, height);
            }
          }
          return next ?? old;
        });
      });
    }
    const watching = observer.current;
    watching.observe(node);
    return () => watching.unobserve(node);
  }, []);

  return (
    <div
      ref={viewport}
      className={["virtual-list", className].filter(Boolean).join(" ")}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
      role="list"
      aria-label={label}
      onFocus={(event) => {
        const row = (event.target as HTMLElement).closest<HTMLElement>("[data-index]");
        if (row) setFocusedIndex(Number(row.dataset.index));
      }}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocusedIndex(null);
      }}
    >
      <div className="virtual-list-space" style={{ height: offsets[items.length] }}>
        {shown.map((index) => (
          <div
            key={keys[index]}
            ref={measure ? measureRow : undefined}
            data-index={index}
            data-key={keys[index]}
            data-key-type={typeof keys[index]}
            role="listitem"
            className="virtual-list-row"
            style={{ transform: `translateY(${offsets[index]}px)`, height: measure ? undefined : rowHeight }}
          >
            {renderItem(items[index], index)}
          </div>
        ))}
      </div>
    </div>
  );
}
