// The end-user agreement gate: accepted exactly when local storage holds "1"
// under this key.
export const agreementStorageKey = "quorvel:eula-accepted-v1";

export function isAgreementAccepted(stored: string | null): boolean {
  return stored === "1";
}
