import { describe, expect, it } from "vitest";
import { reportFileName, sanitizeFileName } from "./fileName";

describe("sanitizeFileName", () => {
  it.each([
    { text: 'a<b>c:d"e/f\\g|h?i*j', out: "a_b_c_d_e_f_g_h_i_j" },
    { text: "tab\there", out: "tab_here" },
    { text: "two  spaces\u00a0and\u2003more", out: "two_spaces_and_more" },
    { text: "line\n\nbreaks", out: "line__breaks" },
    { text: "a \n b", out: "a___b" },
    { text: "nul\u0000\u001fend\u007f", out: "nul__end\u007f" },
    { text: "Sample Run — Tool Timeout", out: "Sample_Run_—_Tool_Timeout" },
    { text: "x".repeat(130), out: "x".repeat(120) },
    { text: `${"a".repeat(119)}😀 run`, out: "a".repeat(119) },
    { text: `${"a".repeat(118)}😀 run`, out: `${"a".repeat(118)}😀` },
    { text: `${"a".repeat(120)}😀`, out: "a".repeat(120) },
    { text: "", out: "" },
  ])("$text becomes $out", ({ text, out }) => {
    expect(sanitizeFileName(text)).toBe(out);
  });
});

describe("reportFileName", () => {
  it.each([
    { run: { id: 3, title: "a/b:c?" }, compare: null, name: "a_b_c__report.json" },
    { run: { id: 3, title: "a/b: c" }, compare: null, name: "a_b__c_report.json" },
    { run: { id: 12, title: "" }, compare: null, name: "run_12_report.json" },
    { run: { id: 12, title: null }, compare: undefined, name: "run_12_report.json" },
    { run: { id: 0, title: "" }, compare: null, name: "run_unknown_report.json" },
    { run: { title: "" }, compare: null, name: "run_unknown_report.json" },
    {
      run: { id: 9002, title: "Sample Run — Tool Timeout" },
      compare: null,
      name: "Sample_Run_—_Tool_Timeout_report.json",
    },
    {
      run: { id: 9002, title: "Sample Run — Tool Timeout" },
      compare: { id: 7 },
      name: "Sample_Run_—_Tool_Timeout_vs_7_report.json",
    },
    { run: { id: 4, title: "Stored" }, compare: { id: 7 }, name: "Stored_vs_7_report.json" },
    { run: { id: 4, title: "Stored" }, compare: { id: 0 }, name: "Stored_report.json" },
    { run: { id: 4, title: "Stored" }, compare: { id: "" }, name: "Stored_report.json" },
    { run: { id: 4, title: "Stored" }, compare: { id: "a/b" }, name: "Stored_vs_a/b_report.json" },
  ])("$name", ({ run, compare, name }) => {
    expect(reportFileName(run, compare)).toBe(name);
  });

  it("never ends a title cut inside a character", () => {
    for (let lead = 100; lead <= 125; lead += 1) {
      const name = reportFileName({ id: 1, title: `${"a".repeat(lead)}😀 run 🧪 done` });
      expect(name.endsWith("_report.json")).toBe(true);
      // encodeURIComponent refuses half a surrogate pair, as the dialog does.
      expect(() => encodeURIComponent(name)).not.toThrow();
      expect(name.length).toBeLessThanOrEqual(120 + "_report.json".length);
    }
  });

  it("cuts a long title to 120 characters before adding the suffixes", () => {
    const name = reportFileName({ id: 1, title: "t".repeat(200) }, { id: 2 });
    expect(name).toBe(`${"t".repeat(120)}_vs_2_report.json`);
  });
});
