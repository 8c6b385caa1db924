import type { ButtonHTMLAttributes, HTMLAttributes, ReactNode } from "react";

export interface CardProps extends HTMLAttributes<HTMLElement> {
  heading?: ReactNode;
  actions?: ReactNode;
  selected?: boolean;
}

// A bordered surface with an optional heading line and actions at its right.
export function Card({ heading, actions, selected = false, className, children, ...rest }: CardProps) {
  const classes = ["card", selected ? "card-selected" : "", className].filter(Boolean).join(" ");
  return (
    <section className={classes} {...rest}>
      {(heading || actions) && (
        <header className="card-head">
          <div className="card-heading">{heading}</div>
          {actions && <div className="card-actions">{actions}</div>}
        </header>
      )}
      {children}
    </section>
  );
}

// A whole card that is one button.
export function CardButton({ className, type = "button", ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type={type} className={["card", "card-button", className].filter(Boolean).join(" ")} {...rest} />;
}
