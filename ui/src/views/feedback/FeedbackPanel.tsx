import { useEffect, useId, useRef, type ReactNode } from "react";
import { Button, Card, Spinner } from "../../components";
import type { RecommendationView, RootCauseView } from "../../model/analysis";
import { confirmationText, fieldLimits, type TraceFormat } from "../../model/feedback";
import type { RunOutcome, SecondaryIssueView } from "../../model/outcome";
import type { StepView } from "../../model/steps";
import { canRate, useFeedbackPanel, type FeedbackAction, type TextField } from "../../state/feedbackPanel";
import "./feedback.css";

export interface FeedbackPanelProps {
  runId: number | string | null;
  compareRunId?: number | string | null;
  // Names the diagnosis engine in the stored feedback; the panel's own label
  // when absent.
  engineVersion?: string;
  // Until the first diagnosis has arrived (or failed) the panel shows it
  // loading, as the summary panels above do, and takes no rating.
  diagnosisPending?: boolean;
  outcome: RunOutcome;
  rootCause: RootCauseView | null;
  secondaryIssues: readonly SecondaryIssueView[];
  recommendations: RecommendationView | null;
  steps: readonly StepView[];
  traceDuration: number;
  wallTimeMs: number | null;
  totalTokens: number | null;
  totalCost: number | null;
  traceFormat: TraceFormat;
}

interface TextFieldProps {
  field: TextField;
  label: string;
  value: string;
  placeholder: string;
  limit: number;
  counter?: boolean;
  multiline?: boolean;
  dispatch: (action: FeedbackAction) => void;
}

function LimitedField({
  field,
  label,
  value,
  placeholder,
  limit,
  counter = false,
  multiline = false,
  dispatch,
}: TextFieldProps) {
  const id = useId();
  const onChange = (text: string) => dispatch({ kind: "type", field, value: text });
  return (
    <div className="feedback-field">
      <div className="feedback-field-label">
        <label htmlFor={id}>{label}</label>
        {counter && (
          <span className="feedback-counter" aria-label={`${value.length} of ${limit} characters`}>
            {value.length}/{limit}
          </span>
        )}
      </div>
      {multiline ? (
        <textarea id={id} rows={3} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input
          id={id}
          type="text"
          value={value}
          placeholder={placeholder}
          maxLength={field === "expectedLabel" ? limit : undefined}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </div>
  );
}

function Choice({
  active,
  disabled,
  onClick,
  children,
}: {
  active: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <Button
      size="sm"
      className={active ? "is-active" : undefined}
      aria-pressed={active}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}

// Rating of the diagnosis shown for one run: stored on this machine first,
// then offered to the backend.
export function FeedbackPanel(props: FeedbackPanelProps) {
  const { state, dispatch, submit } = useFeedbackPanel(props);
  const { form, saving, status } = state;
  const headingId = useId();
  const primaryLabel = props.rootCause ? props.rootCause.label : "Healthy run";
  const ratingOff = !canRate(state, props);
  // A refusal shows at the foot of the form, which may lie below the button
  // that caused it: bring it into view.
  const statusLine = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    if (status.kind === "error") statusLine.current?.scrollIntoView({ block: "nearest" });
  }, [status]);

  const header = (
    <div className="feedback-head">
      <div className="caption">Feedback</div>
      {state.submitted && <div className="feedback-submitted-line">Feedback submitted for this run</div>}
      <h3 id={headingId}>Help us catch misdiagnosis</h3>
    </div>
  );
  const toggle = state.submitted ? undefined : (
    <Button size="sm" aria-expanded={state.expanded} onClick={() => dispatch({ kind: "toggle-expanded" })}>
      {state.expanded ? "Hide feedback" : "Leave feedback"}
    </Button>
  );

  return (
    <Card className="feedback-panel" heading={header} actions={toggle} aria-labelledby={headingId}>
      {state.submitted && (
        <div className="feedback-confirmation tone-emerald" role="status">
          <p>{confirmationText(state.submittedVerdict, state.submittedWithReview)}</p>
          <p className="feedback-confirmation-status">{status.kind === "idle" ? "Feedback saved." : status.message}</p>
        </div>
      )}

      {!state.submitted && !state.expanded && (
        <p className="muted">
          Open feedback when you want to confirm whether this diagnosis was helpful or needs correction.
        </p>
      )}

      {!state.submitted && state.expanded && (
        <div className="feedback-form">
          <p className="feedback-notice">
            This saves a privacy-minimized feedback record locally on your device and then tries to submit the same
            record to the configured backend. It stores the diagnosis outcome, recommendation labels, basic run metrics,
            and your note. It does not upload raw trace content.
          </p>

          <div className="feedback-summary">
            {props.diagnosisPending ? (
              <Spinner label="Loading diagnosis..." />
            ) : (
              <>
                <div>
                  <span className="muted">Primary diagnosis: </span>
                  <strong>{primaryLabel}</strong>
                </div>
                <div>
                  <span className="muted">Outcome: </span>
                  <strong>{props.outcome}</strong>
                </div>
              </>
            )}
          </div>

          <div className="feedback-question">
            <h4>Was this diagnosis helpful?</h4>
            <p className="muted">
              Quick feedback saves locally first, then submits to the configured backend. Add details only if something
              looked wrong.
            </p>
            <div className="row">
              <Button
                aria-label="Diagnosis was correct"
                disabled={ratingOff}
                onClick={() => dispatch({ kind: "choose-verdict", verdict: "correct" })}
              >
                <span aria-hidden="true">👍</span> Helpful
              </Button>
              <Button
                aria-label="Diagnosis was incorrect"
                disabled={ratingOff}
                onClick={() => dispatch({ kind: "choose-verdict", verdict: "incorrect" })}
              >
                <span aria-hidden="true">👎</span> Needs work
              </Button>
              <Button
                disabled={ratingOff}
                onClick={() => dispatch({ kind: "choose-verdict", verdict: "partly_correct" })}
              >
                Partly correct
              </Button>
            </div>
          </div>

          {state.verdict === "correct" && state.reviewStep === "ask" && (
            <div className="feedback-box tone-emerald">
              <p className="feedback-box-title">Thanks, that is helpful. Would you like to leave a short review?</p>
              <p className="muted">You can skip this and still send the thumbs-up feedback.</p>
              <div className="row">
                <Button
                  variant="primary"
                  disabled={saving}
                  onClick={() => dispatch({ kind: "review-step", step: "form" })}
                >
                  Yes, leave a review
                </Button>
                <Button disabled={saving} onClick={() => submit("correct", false)}>
                  No, send feedback
                </Button>
              </div>
            </div>
          )}

          {state.verdict === "correct" && state.reviewStep === "form" && (
            <div className="feedback-box tone-emerald">
              <LimitedField
                field="reviewText"
                label={fieldLimits.review.label}
                value={form.reviewText}
                placeholder="What did Quorvel help you understand or fix?"
                limit={fieldLimits.review.chars}
                counter
                multiline
                dispatch={dispatch}
              />
              <div className="feedback-choice" role="group" aria-label="Testimonial consent">
                <span>Can we use this review as a website testimonial?</span>
                <div className="row">
                  <Choice active={form.consent === "yes"} onClick={() => dispatch({ kind: "consent", consent: "yes" })}>
                    Yes
                  </Choice>
                  <Choice active={form.consent === "no"} onClick={() => dispatch({ kind: "consent", consent: "no" })}>
                    No
                  </Choice>
                </div>
              </div>
              {form.consent === "yes" && (
                <div className="feedback-choice" role="group" aria-label="Testimonial attribution">
                  <span>How should we attribute it?</span>
                  <div className="row">
                    <Choice
                      active={form.attribution === "anonymous"}
                      onClick={() => dispatch({ kind: "attribution", attribution: "anonymous" })}
                    >
                      Keep anonymous
                    </Choice>
                    <Choice
                      active={form.attribution === "first_name"}
                      onClick={() => dispatch({ kind: "attribution", attribution: "first_name" })}
                    >
                      Use first name
                    </Choice>
                  </div>
                </div>
              )}
              {form.consent === "yes" && form.attribution === "first_name" && (
                <LimitedField
                  field="firstName"
                  label={fieldLimits.firstName.label}
                  value={form.firstName}
                  placeholder="First name"
                  limit={fieldLimits.firstName.chars}
                  dispatch={dispatch}
                />
              )}
              <div className="row feedback-actions">
                <Button disabled={saving} onClick={() => submit("correct", false)}>
                  Skip review
                </Button>
                <Button variant="primary" disabled={saving} onClick={() => submit("correct", true)}>
                  {saving ? "Saving..." : "Submit review"}
                </Button>
              </div>
            </div>
          )}

          {state.detailsShown && (
            <div className="feedback-box tone-amber">
              <div className="feedback-box-head">
                <div>
                  <p className="feedback-box-title">Additional feedback</p>
                  <p className="muted">Use this when the diagnosis was incorrect or only partly correct.</p>
                </div>
                <Button size="sm" variant="ghost" onClick={() => dispatch({ kind: "hide-details" })}>
                  Hide details
                </Button>
              </div>
              <LimitedField
                field="expectedLabel"
                label={fieldLimits.expectedLabel.label}
                value={form.expectedLabel}
                placeholder="Optional correction, e.g. Tool output misinterpretation"
                limit={fieldLimits.expectedLabel.chars}
                dispatch={dispatch}
              />
              <LimitedField
                field="note"
                label={fieldLimits.note.label}
                value={form.note}
                placeholder="Optional note about what looked wrong or missing"
                limit={fieldLimits.note.chars}
                counter
                multiline
                dispatch={dispatch}
              />
            </div>
          )}

          <p className="faint feedback-captured">
            Captured with feedback: diagnosis label, outcome, recommendation labels, step type/status/duration summary,
            and run totals. Not captured here: full raw trace content beyond what is already stored locally for the run.
          </p>

          <div className="feedback-status-row">
            <p ref={statusLine} className="feedback-status" role="status" aria-live="polite">
              {status.kind === "error" ? status.message : ""}
            </p>
            {state.detailsShown && (
              <Button
                variant="primary"
                disabled={saving}
                onClick={() => state.verdict !== null && submit(state.verdict, false)}
              >
                {saving ? "Saving..." : "Save Feedback"}
              </Button>
            )}
          </div>
        </div>
      )}
    </Card>
  );
}
