// The log import view's work: reading an uploaded file and importing the text
// as a stored run.
import { useCallback, useEffect, useRef, useState } from "react";
import { importTrace, listSupportedSchemas, saveImportedRun } from "../api/runs";
import {
  buildImportRequest,
  buildSaveRunRequest,
  importFailureText,
  isBlank,
  titleFromFileName,
  uploadFileError,
} from "../model/importLogs";
import type { SupportedSchema } from "../model/types";

export interface ImportLogs {
  title: string;
  setTitle: (title: string) => void;
  logText: string;
  setLogText: (text: string) => void;
  uploadedFileName: string | null;
  uploadError: string;
  reading: boolean;
  analyzing: boolean;
  // Bumped by clearUpload so the view can reset its file chooser.
  uploadGeneration: number;
  readUploadedFile: (file: File | undefined) => Promise<void>;
  clearUpload: () => void;
  importLogs: () => Promise<void>;
}

export function useImportLogs(onOpenCreatedRun: (runId: number) => void): ImportLogs {
  const [title, setTitle] = useState("");
  const [logText, setLogText] = useState("");
  const [uploadedFileName, setUploadedFileName] = useState<string | null>(null);
  const [uploadError, setUploadError] = useState("");
  const [reading, setReading] = useState(false);
  const [analyzing, setAnalyzing] = useState(false);
  const [uploadGeneration, setUploadGeneration] = useState(0);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // The latest values for the click handlers, read at the moment of a click.
  const current = useRef({ title, logText, uploadedFileName });
  current.current = { title, logText, uploadedFileName };
  const opener = useRef(onOpenCreatedRun);
  opener.current = onOpenCreatedRun;

  const clearUpload = useCallback(() => {
    setUploadedFileName(null);
    setUploadError("");
    setUploadGeneration((n) => n + 1);
  }, []);

  const readUploadedFile = useCallback(async (file: File | undefined) => {
    if (!file) return;
    setUploadError("");
    const refused = uploadFileError(file);
    if (refused) {
      setUploadError(refused);
      return;
    }
    setReading(true);
    try {
      const text = await file.text();
      if (!live.current) return;
      if (isBlank(text)) {
        setUploadError("The selected file is empty.");
        return;
      }
      setLogText(text);
      setUploadedFileName(file.name);
      setTitle((old) => (isBlank(old) ? titleFromFileName(file.name) : old));
    } catch (reason) {
      console.error("Failed to read uploaded log file:", reason);
      if (live.current) setUploadError("Could not read the uploaded file.");
    } finally {
      if (live.current) setReading(false);
    }
  }, []);

  const importLogs = useCallback(async () => {
    const input = current.current;
    if (isBlank(input.logText)) {
      window.alert("Please paste logs or upload a log file.");
      return;
    }
    setAnalyzing(true);
    try {
      const reply = await importTrace(buildImportRequest(input));
      const saved = await saveImportedRun(buildSaveRunRequest(reply, input.title));
      if (live.current) {
        setTitle("");
        setLogText("");
        clearUpload();
      }
      opener.current(saved.run.id);
    } catch (reason) {
      console.error("Failed to analyze logs:", reason);
      window.alert(importFailureText(reason));
    } finally {
      if (live.current) setAnalyzing(false);
    }
  }, [clearUpload]);

  return {
    title,
    setTitle,
    logText,
    setLogText,
    uploadedFileName,
    uploadError,
    reading,
    analyzing,
    uploadGeneration,
    readUploadedFile,
    clearUpload,
    importLogs,
  };
}

export interface SupportedSchemas {
  schemas: SupportedSchema[];
  loading: boolean;
  error: string | null;
}

// The importer's list of shapes, asked once per view.
export function useSupportedSchemas(): SupportedSchemas {
  const [state, setState] = useState<SupportedSchemas>({ schemas: [], loading: true, error: null });
  useEffect(() => {
    let live = true;
    listSupportedSchemas().then(
      (rows) => live && setState({ schemas: Array.isArray(rows) ? rows : [], loading: false, error: null }),
      (reason: unknown) =>
        live &&
        setState({
          schemas: [],
          loading: false,
          error: reason instanceof Error ? reason.message : "Failed to load supported schemas.",
        }),
    );
    return () => {
      live = false;
    };
  }, []);
  return state;
}
