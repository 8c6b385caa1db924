import type { ReactNode } from "react";
import { toneClass, type ToneName } from "./tone";

export interface BannerProps {
  tone: ToneName;
  caption?: ReactNode;
  title?: ReactNode;
  children?: ReactNode;
  actions?: ReactNode;
  label?: string;
}

// A full-width tinted strip: caption, title and text at the left, actions at
// the right.
export function Banner({ tone, caption, title, children, actions, label }: BannerProps) {
  return (
    <section className={`banner ${toneClass(tone)}`} aria-label={label}>
      <div className="banner-text">
        {caption !== undefined && <div className="banner-caption">{caption}</div>}
        {title !== undefined && <div className="banner-title">{title}</div>}
        {children !== undefined && <div className="banner-body">{children}</div>}
      </div>
      {actions && <div className="banner-actions">{actions}</div>}
    </section>
  );
}
