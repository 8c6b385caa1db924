import { useEffect, useId, useRef, type ReactNode } from "react";
import { toneClass, type ToneName } from "./tone";

export interface DialogProps {
  caption?: ReactNode;
  title: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  // Escape calls this; without it Escape does nothing. Clicks outside the
  // panel never close the dialog.
  onClose?: () => void;
  accent?: ToneName;
  // Stacking among dialogs shown together: the higher lies on top.
  layer?: 1 | 2 | 3 | 4;
  size?: "sm" | "md" | "lg";
  className?: string;
  // Names the body and puts it in the Tab cycle, so that a body long enough
  // to scroll can be scrolled from the keyboard.
  bodyLabel?: string;
}

const focusable =
  'a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Open dialog panels, the topmost last: only the topmost keeps the focus.
const openPanels: HTMLElement[] = [];

// What Escape does in each open panel.
const escapeActions = new WeakMap<HTMLElement, () => void>();

function keepFocusInTopmost(event: FocusEvent) {
  const top = openPanels[openPanels.length - 1];
  if (top && event.target instanceof Node && !top.contains(event.target)) top.focus();
}

// Escape pressed while the focus is outside every panel (on the page's body
// once the focused control went away) is the topmost panel's.
function escapeToTopmost(event: KeyboardEvent) {
  if (event.key !== "Escape") return;
  const target = event.target instanceof Node ? event.target : null;
  if (target && openPanels.some((open) => open.contains(target))) return; // the panel's own handler has it
  const top = openPanels[openPanels.length - 1];
  const action = top && escapeActions.get(top);
  if (action) {
    event.preventDefault();
    action();
  }
}

// A modal panel over a dimmed layer. Focus moves into the panel when it opens,
// Tab and Shift+Tab stay inside it, and focus returns to where it was when the
// dialog goes away.
export function Dialog({
  caption,
  title,
  children,
  footer,
  onClose,
  accent,
  layer = 1,
  size = "md",
  className,
  bodyLabel,
}: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const node = panel.current;
    if (!node) return;
    // A dialog of a higher layer that is already open stays on top.
    const at = openPanels.findIndex((other) => Number(other.dataset.layer) > layer);
    if (at < 0) openPanels.push(node);
    else openPanels.splice(at, 0, node);
    escapeActions.set(node, () => closeRef.current?.());
    if (openPanels.length === 1) {
      document.addEventListener("focusin", keepFocusInTopmost);
      document.addEventListener("keydown", escapeToTopmost);
    }
    if (openPanels[openPanels.length - 1] === node && !node.contains(document.activeElement)) {
      const first = node.querySelector<HTMLElement>("[data-autofocus]") ?? node.querySelector<HTMLElement>(focusable);
      (first ?? node).focus();
    }
    return () => {
      openPanels.splice(openPanels.indexOf(node), 1);
      if (openPanels.length === 0) {
        document.removeEventListener("focusin", keepFocusInTopmost);
        document.removeEventListener("keydown", escapeToTopmost);
      }
      const top = openPanels[openPanels.length - 1];
      if (top) top.focus();
      else if (before && before.isConnected) before.focus();
    };
    // The layer of a dialog is fixed for its life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.stopPropagation();
      if (closeRef.current) {
        event.preventDefault();
        closeRef.current();
      }
      return;
    }
    if (event.key !== "Tab" || !panel.current) return;
    const items = Array.from(panel.current.querySelectorAll<HTMLElement>(focusable)).filter(
      (item) => item.offsetParent !== null || item === document.activeElement,
    );
    if (items.length === 0) {
      event.preventDefault();
      panel.current.focus();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === panel.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const classes = ["dialog-panel", `dialog-${size}`, accent ? `dialog-accent ${toneClass(accent)}` : "", className]
    .filter(Boolean)
    .join(" ");
  return (
    <div
      className={`dialog-backdrop dialog-layer-${layer}`}
      onKeyDown={onKeyDown}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) event.preventDefault();
      }}
    >
      <div
        ref={panel}
        data-layer={layer}
        className={classes}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <header className="dialog-head">
          {caption !== undefined && <div className="caption dialog-caption">{caption}</div>}
          <h2 id={titleId}>{title}</h2>
        </header>
        {children !== undefined &&
          (bodyLabel === undefined ? (
            <div className="dialog-body">{children}</div>
          ) : (
            <div className="dialog-body" role="region" aria-label={bodyLabel} tabIndex={0}>
              {children}
            </div>
          ))}
        {footer !== undefined && <footer className="dialog-foot">{footer}</footer>}
      </div>
    </div>
  );
}
