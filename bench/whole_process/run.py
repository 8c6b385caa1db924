#!/usr/bin/env python3
"""Whole-process speed of the largest commands and of the desktop's start-up, beside reference programs.

Each command runs as a user runs it: build/quorvel-invoke COMMAND @FILE, a new process in a fresh data
folder, its reply written to a file. Rounds alternate every Quorvel command with its references (the
order flips every other round, since these machines are noisy); the table gives medians and ratios.

  row       Quorvel                                    reference
  import    import_trace of a 4.9 MB trace             bare simdjson parse of the same file (sj)
  import    the same                                   Python json + canonical text + SHA-256 (pyimport.py)
  save      save_imported_run, 5,000 steps x 8 KiB     Python json + sqlite3 insert + read back (pysave.py)
  detail    get_run_detail of that run                 Python read back + json reply (pydetail.py)
  analyze   analyze_run of that run                    bare simdjson parse of the request (sj)
  startup   quorvel_desktop to first contentful paint  a bare GTK + WebKitGTK window (bare-webview), and
            and PSS of the process tree (xvfb-run)     the peers' paintprobe.so and drive.py

The references are read from the peers folder (--peers, or $QUORVEL_PEERS, or ../shared/peers beside
the source tree) and built into the work folder on first use; sj needs libsimdjson-dev.

With --baseline DIR, the quorvel-invoke and quorvel_desktop found in DIR (an earlier build) run in the
same rounds, so that a change is measured before and after in one sitting.

usage: run.py [--runs N] [--rows import,save,detail,analyze] [--startup N] [--settle S]
              [--build DIR] [--baseline DIR] [--peers DIR] [--work DIR] [--json FILE]
Results: a table on standard output and, with --json, every sample and each reply's SHA-256."""
import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.dirname(os.path.abspath(__file__))


def options():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--runs", type=int, default=5, help="rounds of the command rows (default 5)")
    p.add_argument("--rows", default="import,save,detail,analyze", help="command rows to measure")
    p.add_argument("--startup", type=int, default=0, metavar="N", help="start-up runs of each program (default 0: none)")
    p.add_argument("--settle", type=float, default=2.0, help="seconds between first paint and the PSS reading")
    p.add_argument("--build", default=os.path.join(TOP, "build"))
    p.add_argument("--baseline", default=None, help="a folder with an earlier quorvel-invoke and quorvel_desktop")
    p.add_argument("--peers", default=os.environ.get("QUORVEL_PEERS", os.path.join(TOP, "..", "shared", "peers")))
    p.add_argument("--work", default=None, help="inputs, built references and scratch data (default BUILD/whole-process)")
    p.add_argument("--json", default=None, help="write every sample here")
    return p.parse_args()


def newer(target, *sources):
    return os.path.exists(target) and all(os.path.getmtime(target) >= os.path.getmtime(s) for s in sources)


def pkg_flags(*packages):
    return subprocess.run(["pkg-config", "--cflags", "--libs", *packages], check=True,
                          capture_output=True, text=True).stdout.split()


def build_reference(work, peers, name, sources_and_command):
    source, command = sources_and_command
    target = os.path.join(work, name)
    if not newer(target, os.path.join(peers, source)):
        print(f"building {name}", file=sys.stderr)
        subprocess.run(command + ["-o", target], check=True)
    return target


def references(work, peers, startup):
    webkit = ["gtk+-3.0", "webkit2gtk-4.1"]
    built = {"sj": build_reference(work, peers, "sj", (
        "sj.cpp", ["g++", "-O2", "-std=c++17", os.path.join(peers, "sj.cpp"), "-lsimdjson"]))}
    if startup:
        built["bare-webview"] = build_reference(work, peers, "bare-webview", (
            "bare-webview.cpp", ["g++", "-O2", os.path.join(peers, "bare-webview.cpp"), *pkg_flags(*webkit)]))
        built["paintprobe.so"] = build_reference(work, peers, "paintprobe.so", (
            "paintprobe.cc", ["g++", "-O2", "-shared", "-fPIC", os.path.join(peers, "paintprobe.cc"),
                              *pkg_flags(*webkit)]))
    return built


class Process:
    """One timed run of a program: wall seconds, peak RSS, exit status and the SHA-256 of its output."""

    def __init__(self, command, env, out_path):
        with open(out_path, "wb") as out, tempfile.TemporaryFile() as err:
            start = time.perf_counter()
            proc = subprocess.Popen(command, env=env, stdout=out, stderr=err)
            _, status, usage = os.wait4(proc.pid, 0)
            self.seconds = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            self.stderr = err.read().decode(errors="replace")
        self.max_rss_mib = usage.ru_maxrss / 1024
        self.status = proc.returncode
        digest = hashlib.sha256()
        with open(out_path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        self.sha256 = digest.hexdigest()
        if self.status != 0:
            raise SystemExit(f"{' '.join(command)} failed ({self.status}): {self.stderr.strip()}")


class Bench:
    def __init__(self, opts):
        self.opts = opts
        self.invoke = os.path.join(opts.build, "quorvel-invoke")
        self.work = opts.work or os.path.join(opts.build, "whole-process")
        self.inputs = os.path.join(self.work, "inputs")
        self.scratch = os.path.join(self.work, "scratch")
        os.makedirs(self.scratch, exist_ok=True)
        self.samples = {}
        self.hashes = {}

    def input(self, name):
        return os.path.join(self.inputs, name)

    def prepare_inputs(self):
        generator = os.path.join(HERE, "make_inputs.py")
        wanted = ["otlp-5mib.json", "import-otlp-5mib.args.json", "save-args.json"]
        if not all(newer(self.input(n), generator) for n in wanted):
            print("writing the inputs", file=sys.stderr)
            subprocess.run([sys.executable, generator, self.inputs], check=True)

    def quorvel_env(self, data_home):
        env = dict(os.environ, XDG_DATA_HOME=data_home)
        for name in ("APP_BACKEND_BASE_URL", "APP_BACKEND_ANON_KEY"):
            env.pop(name, None)
        return env

    def prepare_stored_run(self):
        """A data folder holding the large run, its get_run_detail reply, analyze_run's argument from that
        reply, and the peer's database of the same run."""
        self.detail_home = os.path.join(self.work, "detail-home")
        shutil.rmtree(self.detail_home, ignore_errors=True)
        os.makedirs(self.detail_home)
        env = self.quorvel_env(self.detail_home)
        Process([self.invoke, "save_imported_run", "@" + self.input("save-args.json")], env,
                os.path.join(self.scratch, "prepare-save.json"))
        detail = os.path.join(self.work, "detail-reply.json")
        Process([self.invoke, "get_run_detail", '{"runId":1}'], env, detail)
        subprocess.run([sys.executable, os.path.join(HERE, "make_inputs.py"), "--analyze", detail,
                        self.input("analyze-args.json")], check=True)
        self.peer_db = os.path.join(self.work, "peer-detail.db")
        Process([sys.executable, os.path.join(self.opts.peers, "pysave.py"), self.input("save-args.json")],
                dict(os.environ, PEER_DB=self.peer_db), os.path.join(self.scratch, "prepare-peer.json"))

    def record(self, key, process):
        self.samples.setdefault(key, []).append({"s": process.seconds, "max_rss_mib": process.max_rss_mib})
        self.hashes.setdefault(key, set()).add(process.sha256)

    def run_quorvel(self, key, command, args, fresh=True, invoke=None):
        home = tempfile.mkdtemp(prefix="home-", dir=self.scratch) if fresh else self.detail_home
        try:
            self.record(key, Process([invoke or self.invoke, command, args], self.quorvel_env(home),
                                     os.path.join(self.scratch, key + ".out")))
        finally:
            if fresh:
                shutil.rmtree(home)

    def run_peer(self, key, command, env=None):
        self.record(key, Process(command, env or dict(os.environ), os.path.join(self.scratch, key + ".out")))

    def steps(self, rows):
        """Each row's measurements, as (key, function) pairs."""
        peers, sj = self.opts.peers, self.refs["sj"]
        py = sys.executable
        out = []
        if "import" in rows:
            out += [("q_import", lambda k="q_import", i=None: self.run_quorvel(
                        k, "import_trace", "@" + self.input("import-otlp-5mib.args.json"), invoke=i)),
                    ("sj_import", lambda: self.run_peer("sj_import", [sj, self.input("import-otlp-5mib.args.json")])),
                    ("py_import", lambda: self.run_peer("py_import", [py, os.path.join(peers, "pyimport.py"),
                                                                      self.input("otlp-5mib.json")]))]
        if "save" in rows:
            def peer_save():
                db = os.path.join(self.scratch, "peer-save.db")
                self.run_peer("py_save", [py, os.path.join(peers, "pysave.py"), self.input("save-args.json")],
                              dict(os.environ, PEER_DB=db))
                os.remove(db)
            out += [("q_save", lambda k="q_save", i=None: self.run_quorvel(
                        k, "save_imported_run", "@" + self.input("save-args.json"), invoke=i)),
                    ("py_save", peer_save)]
        if "detail" in rows:
            out += [("q_detail", lambda k="q_detail", i=None: self.run_quorvel(
                        k, "get_run_detail", '{"runId":1}', fresh=False, invoke=i)),
                    ("py_detail", lambda: self.run_peer("py_detail", [py, os.path.join(peers, "pydetail.py"),
                                                                      self.peer_db, "1"]))]
        if "analyze" in rows:
            out += [("q_analyze", lambda k="q_analyze", i=None: self.run_quorvel(
                        k, "analyze_run", "@" + self.input("analyze-args.json"), invoke=i)),
                    ("sj_analyze", lambda: self.run_peer("sj_analyze", [sj, self.input("analyze-args.json")]))]
        return self.with_baseline(out)

    def with_baseline(self, steps):
        """Every Quorvel step followed by the same step of the earlier build."""
        if not self.opts.baseline:
            return steps
        invoke = os.path.join(self.opts.baseline, "quorvel-invoke")
        out = []
        for key, step in steps:
            out.append((key, step))
            if key.startswith("q_"):
                before = "before_" + key[2:]
                out.append((before, lambda step=step, before=before: step(before, invoke)))
        return out

    def median(self, key):
        return statistics.median(s["s"] for s in self.samples[key])

    def run_commands(self, rows):
        steps = self.steps(rows)
        for i in range(self.opts.runs):
            order = steps if i % 2 == 0 else list(reversed(steps))
            for _, step in order:
                step()
            print(f"round {i + 1}: " + " ".join(f"{k}={self.samples[k][-1]['s']:.3f}" for k, _ in steps),
                  file=sys.stderr, flush=True)

    def table(self, rows):
        before = bool(self.opts.baseline)
        if before:
            lines = ["| command | before | Quorvel | reference | ratio before | ratio | goal | met |",
                     "|---|---|---|---|---|---|---|---|"]
        else:
            lines = ["| command | Quorvel | reference | ratio | goal | met |", "|---|---|---|---|---|---|"]

        def describe(qs, rs, faster):
            if faster:  # the reference over Quorvel: how many times faster Quorvel is
                return rs / qs, f"{rs / qs:.2f}x faster"
            return qs / rs, f"{qs / rs:.2f}x the parse"  # Quorvel over the parse limit

        def line(label, q, ref, ref_label, faster, goal):
            if q not in self.samples or ref not in self.samples:
                return
            qs, rs = self.median(q), self.median(ref)
            ratio, text = describe(qs, rs, faster)
            met = ratio >= goal if faster else ratio <= goal
            goal_text = f">= {goal}x faster" if faster else f"<= {goal}x the parse"
            cells = [label]
            if before:
                bs = self.median("before_" + q[2:])
                cells.append(f"{bs:.3f} s")
            cells += [f"{qs:.3f} s", f"{ref_label} {rs:.3f} s"]
            if before:
                cells.append(describe(bs, rs, faster)[1])
            cells += [text, goal_text, "yes" if met else "no"]
            lines.append("| " + " | ".join(cells) + " |")
            self.ratios[label + " / " + ref_label] = ratio

        self.ratios = {}
        line("import_trace", "q_import", "sj_import", "sj", False, 2)
        line("import_trace", "q_import", "py_import", "pyimport.py", True, 5)
        line("save_imported_run", "q_save", "py_save", "pysave.py", True, 3)
        line("get_run_detail", "q_detail", "py_detail", "pydetail.py", True, 4)
        line("analyze_run", "q_analyze", "sj_analyze", "sj", False, 1.5)
        rss = ["", "peak RSS (MiB, median): " + ", ".join(
            f"{k} {statistics.median(s['max_rss_mib'] for s in v):.0f}" for k, v in self.samples.items())]
        return "\n".join(lines + rss)

    def run_startup(self):
        """drive.py alternates the desktop program and the bare window under one X server."""
        folder = os.path.join(self.work, "startup")
        os.makedirs(folder, exist_ok=True)
        env = dict(os.environ, PAINTPROBE_SO=self.refs["paintprobe.so"])
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable,
                   os.path.join(self.opts.peers, "drive.py"), str(self.opts.startup), str(self.opts.settle),
                   "quorvel=" + os.path.join(self.opts.build, "quorvel_desktop"), "bare=" + self.refs["bare-webview"]]
        if self.opts.baseline:
            command.insert(-1, "before=" + os.path.join(self.opts.baseline, "quorvel_desktop"))
        subprocess.run(command, env=env, cwd=folder, check=True, stdout=sys.stderr)
        with open(os.path.join(folder, "startup-results.json")) as f:
            results = json.load(f)
        paint = "js_first-contentful-paint@js"
        med = {}
        for name, runs in results.items():
            med[name] = (statistics.median(r["events"][paint] for r in runs if paint in r["events"]) / 1000,
                         statistics.median(r["pss_kb"] for r in runs) / 1024)
        self.startup = {"medians": med, "runs": results}
        names = ["before", "quorvel"] if "before" in med else ["quorvel"]
        head = " | ".join(n if n != "quorvel" else "Quorvel" for n in names)
        ratio_head = " | ".join("ratio " + n if n != "quorvel" else "ratio" for n in names)
        lines = [f"| start-up | {head} | bare window | {ratio_head} | goal | met |",
                 "|---" * (4 + 2 * len(names)) + "|"]
        for label, index, unit, goal in (("first contentful paint", 0, "s", 1.1), ("PSS of the process tree", 1, "MiB", 1.05)):
            bare = med["bare"][index]
            shown = (lambda v: f"{v:.2f} s") if unit == "s" else (lambda v: f"{v:.0f} MiB")
            ratios = [med[n][index] / bare for n in names]
            lines.append(f"| {label} | " + " | ".join(shown(med[n][index]) for n in names) + f" | {shown(bare)} | " +
                         " | ".join(f"{r:.2f}x" for r in ratios) + f" | <= {goal}x | {'yes' if ratios[-1] <= goal else 'no'} |")
        return "\n".join(lines)


def main():
    opts = options()
    bench = Bench(opts)
    rows = [r for r in opts.rows.split(",") if r]
    os.makedirs(bench.work, exist_ok=True)
    bench.refs = references(bench.work, opts.peers, opts.startup > 0)
    report = []
    if rows and opts.runs > 0:
        bench.prepare_inputs()
        if "detail" in rows or "analyze" in rows:
            bench.prepare_stored_run()
        bench.run_commands(rows)
        report.append(bench.table(rows))
    if opts.startup > 0:
        report.append(bench.run_startup())
    print("\n\n".join(report))
    if opts.json:
        with open(opts.json, "w") as f:
            json.dump({"samples": bench.samples, "reply_sha256": {k: sorted(v) for k, v in bench.hashes.items()},
                       "startup": getattr(bench, "startup", None)}, f, indent=1)


if __name__ == "__main__":
    main()
