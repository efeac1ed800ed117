#!/usr/bin/env python3
"""The example's table-view work as its users run it: the Release engine in
terminals (tmux), each saving a new customer with 50 order rows and then
finding it again, on the built-in engine (one user: qdb is single-user)
and on PostgreSQL with 1 and with N users at once against one server; the
same work by orders_peer.py (Python and psycopg2) beside it. Reports
medians and 90th percentiles; asserts nothing.

    orders_bench.py BUILD_DIR [--clients N] [--rounds R]

BUILD_DIR is the Release build run.sh makes (build/release). The server is
a private one (tools/postgres/pgserver.sh) with the server's defaults. The
peer needs Debian's python3-psycopg2.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PGSERVER = os.path.join(ROOT, "tools", "postgres", "pgserver.sh")
TMUX = ["tmux", "-L", "korvbench%d" % os.getpid(), "-f", "/dev/null"]
ROWS = 50


def tmux(*args):
    return subprocess.run(TMUX + list(args), check=True, capture_output=True, text=True).stdout


class Client:
    """One user: one engine in one terminal."""

    def __init__(self, name, build, folder, env, poll):
        self.name, self.poll = name, poll
        os.makedirs(folder, exist_ok=True)
        gen = os.path.join(build, "generated")
        run = dict(SMBASE=folder, SMPATH=gen, SMMSGS=os.path.join(gen, "msgfile.bin"), SMTERM="screen",
                   SMVIDEO=os.path.join(gen, "terminals", "screen.vid"),
                   SMKEY=os.path.join(gen, "terminals", "screen.key"),
                   SMFLIBS=os.path.join(build, "examples", "orders", "orders.lib"), TERM="screen",
                   PATH="/usr/bin:/bin", HOME=folder, **env)
        command = "cd %s && env -i %s %s" % (folder, " ".join("%s='%s'" % kv for kv in run.items()),
                                              os.path.join(build, "src", "main", "korv"))
        tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "24", command)

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.name)

    def wait(self, text, limit=120.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if text in self.screen():
                return time.perf_counter()
            time.sleep(self.poll)
        raise RuntimeError("%s: %r never showed:\n%s" % (self.name, text, self.screen()))

    def keys(self, *keys):
        tmux("send-keys", "-t", self.name, *keys)

    def round(self, cust):
        """Seconds to save the new customer with its rows, and to find it.
        Numbers of five digits: a sixth fills the field, which moves on."""
        self.keys("M-c")
        self.wait("Export...")
        self.keys("N")
        self.wait("Type the number of the new customer")
        self.keys(str(cust), "Tab")
        self.wait("New customer %d" % cust)
        time.sleep(0.3)
        self.keys("Bench")
        self.wait("Bench")
        self.keys("Tab", "Tab", "Tab")
        time.sleep(0.3)
        rows = []
        for n in range(1, ROWS + 1):
            rows += [str(n), "Enter"]
        self.keys(*rows)
        self.keys("End", "BTab", "BTab")
        time.sleep(0.2)
        start = time.perf_counter()
        self.keys("Enter")
        saved = self.wait("Customer %d saved" % cust)
        self.keys("Tab", "Enter")
        found = self.wait("Customer %d found" % cust)
        return saved - start, found - saved


def summary(label, results):
    saves = sorted(r[0] for r in results)
    finds = sorted(r[1] for r in results)

    def p90(v):
        return v[min(len(v) - 1, int(len(v) * 0.9))]

    print("| %-44s | %5d | %8.1f | %8.1f | %8.1f | %8.1f |" % (
        label, len(results), 1000 * statistics.median(saves), 1000 * p90(saves),
        1000 * statistics.median(finds), 1000 * p90(finds)), flush=True)


def engines(build, work, clients, rounds, env_of, first, poll):
    cs = [Client("c%d" % i, build, os.path.join(work, "c%d" % i), env_of(i), poll) for i in range(clients)]
    for c in cs:
        c.wait("Enter on a button: run it")
    results, errors = [], []
    lock = threading.Lock()

    def run(i, c):
        try:
            for r in range(rounds):
                t = c.round(first + i * 100 + r)
                with lock:
                    results.append(t)
        except Exception as e:  # reported, the others go on
            errors.append(str(e))

    threads = [threading.Thread(target=run, args=(i, c)) for i, c in enumerate(cs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for c in cs:
        tmux("kill-session", "-t", c.name)
    for e in errors[:3]:
        print("error:", e, file=sys.stderr)
    return results


def peers(conninfo, clients, rounds, first):
    # Debian's python3, with its python3-psycopg2
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    procs = [subprocess.Popen([python, os.path.join(ROOT, "bench", "postgres", "orders_peer.py"), conninfo,
                               str(first + i * 1000), str(rounds)], stdout=subprocess.PIPE, text=True)
             for i in range(clients)]
    results = []
    for p in procs:
        out, _ = p.communicate()
        results += [tuple(float(x) for x in line.split()) for line in out.splitlines()]
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--clients", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--skip-qdb", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="korvbench.")
    os.chmod(work, 0o755)
    server = os.path.join(work, "srv")
    try:
        conninfo = subprocess.run([PGSERVER, "start", server, str(os.getpid())], check=True, capture_output=True,
                                  text=True).stdout.strip()
        drivers = os.path.join(build, "drivers", "postgres")

        def pg_env(i):
            folder = os.path.join(work, "c%d" % i)
            os.makedirs(folder, exist_ok=True)
            for lib in ("libkorv_pgdrv.so", "libkorv_pgmodel.so"):
                os.symlink(os.path.join(drivers, lib), os.path.join(folder, lib))
            with open(os.path.join(folder, "korv4w32.ini"), "w") as f:
                f.write("[databases]\ninstalled = postgres\ndefault = postgres\n[dbms postgres]\n"
                        "driver = $SMBASE/libkorv_pgdrv.so\nmodel = $SMBASE/libkorv_pgmodel.so\n")
            return {"ORDERS_DATABASE": conninfo}

        print("| work: save a new customer with %d rows, find it again | rounds | save median ms | save p90 ms "
              "| find median ms | find p90 ms |" % ROWS)
        print("|---|---|---|---|---|---|")
        qdb_work = os.path.join(work, "qdb")
        if not a.skip_qdb:
            summary("engine on qdb, 1 user", engines(build, qdb_work, 1, a.rounds * 4, lambda i: {}, 1, 0.01))
        shutil.rmtree(qdb_work, ignore_errors=True)
        summary("engine on PostgreSQL, 1 user", engines(build, work, 1, a.rounds * 4, pg_env, 20000, 0.01))
        summary("Python + psycopg2 on PostgreSQL, 1 user", peers(conninfo, 1, a.rounds * 4, 200000))
        for i in range(a.clients):
            shutil.rmtree(os.path.join(work, "c%d" % i), ignore_errors=True)
        summary("engine on PostgreSQL, %d users at once" % a.clients,
                engines(build, work, a.clients, a.rounds, pg_env, 30000, 0.05))
        summary("Python + psycopg2 on PostgreSQL, %d users at once" % a.clients,
                peers(conninfo, a.clients, a.rounds, 900000))
    finally:
        subprocess.run(TMUX + ["kill-server"], capture_output=True)
        subprocess.run([PGSERVER, "stop", server], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
