import { useRef, type KeyboardEvent } from "react";

export interface TabItem<Key extends string> {
  key: Key;
  label: string;
  disabled?: boolean;
}

export interface TabsProps<Key extends string> {
  tabs: readonly TabItem<Key>[];
  active: Key;
  onChange: (key: Key) => void;
  label: string;
  // Prefix of the tab and panel ids: the tab is `${idBase}-tab-${key}`, the
  // panel it controls `${idBase}-panel-${key}` (see TabPanel).
  idBase: string;
}

// A tab strip. Arrow keys, Home and End move to another tab and select it;
// only the active tab is in the Tab order.
export function Tabs<Key extends string>({ tabs, active, onChange, label, idBase }: TabsProps<Key>) {
  const buttons = useRef(new Map<Key, HTMLButtonElement>());
  const enabled = tabs.filter((tab) => !tab.disabled);

  const move = (event: KeyboardEvent<HTMLDivElement>) => {
    const at = enabled.findIndex((tab) => tab.key === active);
    let next = -1;
    if (event.key === "ArrowRight" || event.key === "ArrowDown") next = (at + 1) % enabled.length;
    else if (event.key === "ArrowLeft" || event.key === "ArrowUp") next = (at - 1 + enabled.length) % enabled.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = enabled.length - 1;
    if (next < 0 || enabled.length === 0) return;
    event.preventDefault();
    const key = enabled[next].key;
    onChange(key);
    buttons.current.get(key)?.focus();
  };

  return (
    <div className="tabs" role="tablist" aria-label={label} onKeyDown={move}>
      {tabs.map((tab) => {
        const selected = tab.key === active;
        return (
          <button
            key={tab.key}
            ref={(node) => {
              if (node) buttons.current.set(tab.key, node);
              else buttons.current.delete(tab.key);
            }}
            type="button"
            role="tab"
            id={`${idBase}-tab-${tab.key}`}
            aria-selected={selected}
            aria-controls={`${idBase}-panel-${tab.key}`}
            tabIndex={selected ? 0 : -1}
            disabled={tab.disabled}
            className={`tab${selected ? " tab-active" : ""}`}
            onClick={() => onChange(tab.key)}
          >
            {tab.label}
          </button>
        );
      })}
    </div>
  );
}

export function TabPanel({ idBase, tabKey, children }: { idBase: string; tabKey: string; children: React.ReactNode }) {
  return (
    <div
      role="tabpanel"
      id={`${idBase}-panel-${tabKey}`}
      aria-labelledby={`${idBase}-tab-${tabKey}`}
      className="tab-panel"
    >
      {children}
    </div>
  );
}
