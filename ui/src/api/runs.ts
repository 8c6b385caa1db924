// The page's calls to the run store and the importer. Each resolves with the
// command's reply and rejects with its error text unchanged.
import { invokeCommand } from "../bridge/invoke";
import type {
  ImportTraceRequest,
  ImportTraceResponse,
  RunDetail,
  SaveRunRequest,
  StoredRun,
  SupportedSchema,
} from "../model/types";

export function listRuns(): Promise<StoredRun[]> {
  return invokeCommand<StoredRun[]>("list_runs");
}

export function getRunDetail(runId: number): Promise<RunDetail> {
  return invokeCommand<RunDetail>("get_run_detail", { runId });
}

export function listSupportedSchemas(): Promise<SupportedSchema[]> {
  return invokeCommand<SupportedSchema[]>("list_supported_schemas");
}

export function importTrace(request: ImportTraceRequest): Promise<ImportTraceResponse> {
  return invokeCommand<ImportTraceResponse>("import_trace", { request });
}

export function saveImportedRun(request: SaveRunRequest): Promise<RunDetail> {
  return invokeCommand<RunDetail>("save_imported_run", { request });
}
