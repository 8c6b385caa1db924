// Wrappers of the shell plugin commands the page uses.
import { invokeCommand } from "../bridge/invoke";

export interface SaveDialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: SaveDialogFilter[];
}

// Opens a web, mail or telephone address with the system's default handler;
// the shell refuses any other address.
export async function openExternalUrl(url: string): Promise<void> {
  await invokeCommand("plugin:opener|open_url", { url });
}

// Shows the system's save dialog. Resolves with the chosen path, or null when
// the user cancels. The chosen file becomes writable for writeTextToFile.
export function askSavePath(options: SaveDialogOptions = {}): Promise<string | null> {
  return invokeCommand<string | null>("plugin:dialog|save", { options: Object.freeze(options) });
}

// Writes `text` as UTF-8 to a file the user chose in the save dialog,
// creating it or replacing its content.
export async function writeTextToFile(path: string | URL, text: string, writeOptions?: object): Promise<void> {
  if (path instanceof URL && path.protocol !== "file:") {
    throw new TypeError("Must be a file URL.");
  }
  const headers: Record<string, string> = { path: encodeURIComponent(path instanceof URL ? path.toString() : path) };
  if (writeOptions !== undefined) headers.options = JSON.stringify(writeOptions);
  await invokeCommand("plugin:fs|write_text_file", new TextEncoder().encode(text), { headers });
}
