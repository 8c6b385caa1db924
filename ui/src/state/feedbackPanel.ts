// The feedback panel's form: what the user chose and typed, the review
// flow, and saving a rating locally before offering it to the backend.
import { useCallback, useEffect, useReducer, useRef } from "react";
import { saveDiagnosisFeedback, submitDiagnosisFeedbackRemote } from "../api/feedback";
import {
  buildFeedbackRecord,
  buildFeedbackReview,
  cutToLength,
  emptyFeedbackForm,
  fieldLimits,
  oversizedFieldMessage,
  saveFailureText,
  savedStatusText,
  type Attribution,
  type DiagnosisFeedbackInput,
  type FeedbackForm,
  type FeedbackSubject,
  type TestimonialConsent,
  type Verdict,
} from "../model/feedback";

export type ReviewStep = "idle" | "ask" | "form";
export type FeedbackStatus =
  { kind: "idle" } | { kind: "error"; message: string } | { kind: "success"; message: string };

export interface FeedbackPanelState {
  expanded: boolean;
  detailsShown: boolean;
  verdict: Verdict | null;
  form: FeedbackForm;
  reviewStep: ReviewStep;
  saving: boolean;
  status: FeedbackStatus;
  submitted: boolean;
  submittedVerdict: Verdict | null;
  submittedWithReview: boolean;
}

export const initialFeedbackPanel: FeedbackPanelState = {
  expanded: false,
  detailsShown: false,
  verdict: null,
  form: emptyFeedbackForm,
  reviewStep: "idle",
  saving: false,
  status: { kind: "idle" },
  submitted: false,
  submittedVerdict: null,
  submittedWithReview: false,
};

// The text fields, each cut to its page limit on every change.
export type TextField = "expectedLabel" | "note" | "reviewText" | "firstName";

const fieldLimit: Record<TextField, number> = {
  expectedLabel: fieldLimits.expectedLabel.chars,
  note: fieldLimits.note.chars,
  reviewText: fieldLimits.review.chars,
  firstName: fieldLimits.firstName.chars,
};

export type FeedbackAction =
  | { kind: "reset" }
  | { kind: "toggle-expanded" }
  | { kind: "choose-verdict"; verdict: Verdict }
  | { kind: "review-step"; step: ReviewStep }
  | { kind: "hide-details" }
  | { kind: "type"; field: TextField; value: string }
  | { kind: "consent"; consent: TestimonialConsent }
  | { kind: "attribution"; attribution: Attribution }
  | { kind: "saving" }
  | { kind: "refused"; message: string }
  | { kind: "saved"; verdict: Verdict; withReview: boolean }
  | { kind: "save-ended" };

const cleared = { status: { kind: "idle" } as FeedbackStatus };

export function feedbackPanelReducer(state: FeedbackPanelState, action: FeedbackAction): FeedbackPanelState {
  switch (action.kind) {
    case "reset":
      // A new run: everything but a save still under way starts again.
      return { ...initialFeedbackPanel, saving: state.saving };
    case "toggle-expanded":
      return { ...state, expanded: !state.expanded };
    case "choose-verdict":
      return action.verdict === "correct"
        ? { ...state, ...cleared, verdict: "correct", reviewStep: "ask", detailsShown: false }
        : { ...state, ...cleared, verdict: action.verdict, reviewStep: "idle", detailsShown: true };
    case "review-step":
      return { ...state, ...cleared, reviewStep: action.step };
    case "hide-details":
      return { ...state, ...cleared, detailsShown: false };
    case "type":
      return {
        ...state,
        form: { ...state.form, [action.field]: cutToLength(action.value, fieldLimit[action.field]) },
      };
    case "consent":
      return action.consent === "yes"
        ? { ...state, ...cleared, form: { ...state.form, consent: "yes" } }
        : { ...state, ...cleared, form: { ...state.form, consent: "no", attribution: null, firstName: "" } };
    case "attribution":
      return {
        ...state,
        ...cleared,
        form: {
          ...state.form,
          attribution: action.attribution,
          firstName: action.attribution === "anonymous" ? "" : state.form.firstName,
        },
      };
    case "saving":
      return { ...state, ...cleared, saving: true };
    case "refused":
      return { ...state, status: { kind: "error", message: action.message } };
    case "saved":
      return {
        ...state,
        status: { kind: "success", message: savedStatusText(action.withReview) },
        expanded: false,
        submitted: true,
        submittedVerdict: action.verdict,
        submittedWithReview: action.withReview,
        form: emptyFeedbackForm,
        verdict: null,
        reviewStep: "idle",
        detailsShown: false,
      };
    case "save-ended":
      return { ...state, saving: false };
  }
}

// Whether the rating buttons take a click: not while a save is under way,
// nor while the diagnosis they would rate is still on its way.
export function canRate(state: FeedbackPanelState, subject: FeedbackSubject): boolean {
  return !state.saving && !subject.diagnosisPending;
}

export interface FeedbackSender {
  save(record: DiagnosisFeedbackInput): Promise<unknown>;
  submitRemote(record: DiagnosisFeedbackInput): Promise<unknown>;
}

const commandSender: FeedbackSender = {
  save: saveDiagnosisFeedback,
  submitRemote: submitDiagnosisFeedbackRemote,
};

// Saves one rating: the review rules and the sizes the native side allows
// are checked first, and a refusal sends nothing. Only the local save
// decides success; the backend's answer, or its failure, is not reported.
// While the diagnosis is still on its way there is nothing to rate: no
// record is built and nothing changes.
export async function submitFeedback(
  state: FeedbackPanelState,
  subject: FeedbackSubject,
  verdict: Verdict,
  withReview: boolean,
  dispatch: (action: FeedbackAction) => void,
  sender: FeedbackSender = commandSender,
  now: () => Date = () => new Date(),
): Promise<void> {
  if (subject.diagnosisPending) return;
  let review = null;
  if (withReview && verdict === "correct") {
    const built = buildFeedbackReview(state.form);
    if ("error" in built) {
      dispatch({ kind: "refused", message: built.error });
      return;
    }
    review = built.review;
  }
  const record = buildFeedbackRecord(subject, verdict, state.form, review, now());
  const tooLong = oversizedFieldMessage(record);
  if (tooLong !== null) {
    dispatch({ kind: "refused", message: tooLong });
    return;
  }
  dispatch({ kind: "saving" });
  try {
    try {
      await sender.save(record);
    } catch (error) {
      dispatch({ kind: "refused", message: saveFailureText(error) });
      return;
    }
    try {
      await sender.submitRemote(record);
    } catch {
      // The rating is stored; the backend may take it another time.
    }
    dispatch({ kind: "saved", verdict, withReview: review !== null });
  } finally {
    dispatch({ kind: "save-ended" });
  }
}

export function useFeedbackPanel(subject: FeedbackSubject) {
  const [state, dispatch] = useReducer(feedbackPanelReducer, initialFeedbackPanel);
  const latest = useRef({ state, subject });
  latest.current = { state, subject };
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const runKey = `${subject.runId ?? ""}\u0000${subject.compareRunId ?? ""}`;
  const seenRun = useRef(runKey);
  useEffect(() => {
    if (seenRun.current === runKey) return;
    seenRun.current = runKey;
    dispatch({ kind: "reset" });
  }, [runKey]);

  const submit = useCallback((verdict: Verdict, withReview: boolean) => {
    const { state: now, subject: current } = latest.current;
    if (now.saving) return;
    const guarded = (action: FeedbackAction) => {
      if (mounted.current) dispatch(action);
    };
    void submitFeedback(now, current, verdict, withReview, guarded);
  }, []);

  return { state, dispatch, submit };
}
