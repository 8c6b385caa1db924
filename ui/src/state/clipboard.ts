// Writing a text to the system clipboard.

// The asynchronous clipboard where the page may use it, else the document's
// copy command on a read-only field off screen. Rejects when neither takes
// the text.
export async function writeClipboardText(text: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // fall back to the copy command below
    }
  }
  const field = document.createElement("textarea");
  field.value = text;
  field.readOnly = true;
  field.className = "offscreen-copy";
  document.body.appendChild(field);
  try {
    field.select();
    if (!document.execCommand("copy")) throw new Error("The copy command was refused.");
  } finally {
    field.remove();
  }
}
