// The page's calls to the diagnosis feedback commands.
import { invokeCommand } from "../bridge/invoke";

export function saveDiagnosisFeedback<Stored = unknown>(payload: object): Promise<Stored> {
  return invokeCommand<Stored>("save_diagnosis_feedback", { payload });
}

export function submitDiagnosisFeedbackRemote<Reply = unknown>(payload: object): Promise<Reply> {
  return invokeCommand<Reply>("submit_diagnosis_feedback_remote", { payload });
}
