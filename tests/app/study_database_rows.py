#!/usr/bin/env python3
"""Checks a study's study.sqlite against the study folder's own files, read
here with nothing but Python's standard library: every line of the plan, every
run of runs.tsv (in the runs table, or in left_out with a reason), each run's
summary line, detailed table and one-cycle table, field by field and type by
type (an integer is an int, a number with the decimal separator a float, an
empty field None), and the views' joins.

usage: study_database_rows.py STUDY_FOLDER DATABASE
Prints what differs and exits 1, or prints the rows it compared and exits 0.
"""

import os
import sqlite3
import sys

# The summary's columns that the database renames, as the README lists them.
RENAMED = {"DC": "payoff_DC", "CC": "payoff_CC", "DD": "payoff_DD", "CD": "payoff_CD",
           "n_agents": "summary_n_agents", "age": "summary_age", "av_wealt": "summary_av_wealt",
           "C_in_CA": "summary_C_in_CA"}
# The one key of the settings file that holds a real.
REAL_KEYS = {"general.mutation"}


def lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return [l[:-1] if l.endswith("\r") else l for l in text.split("\n")[:-1]]


def typed(field, separator):
    if field == "":
        return None
    if separator in field:
        return float(field.replace(separator, "."))
    return int(field)


def same(a, b):
    return a == b and type(a) is type(b)


class Checker:
    def __init__(self, folder, database):
        self.folder = folder
        self.db = sqlite3.connect("file:" + database + "?mode=ro", uri=True)
        self.problems = []
        self.compared = {"plan lines": 0, "runs": 0, "left out": 0, "cycles": 0, "agents": 0}

    def differ(self, what):
        if len(self.problems) < 20:
            self.problems.append(what)

    def query(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def columns(self, table):
        return [r[1] for r in self.query("SELECT * FROM pragma_table_info(?)", table)]

    def check_plan(self):
        plan = lines(os.path.join(self.folder, "sweep_plan.txt"))
        rows = self.query("SELECT line, name, value FROM plan ORDER BY line")
        expected = [(i + 1,) + (tuple(l.split(": ", 1)) if ": " in l else (l, None)) for i, l in enumerate(plan)]
        if rows != expected:
            self.differ("plan: %r, not %r" % (rows, expected))
        self.compared["plan lines"] = len(rows)
        self.separator = next(l.split(": ", 1)[1] for l in plan if l.startswith("decimal separator: "))
        # A key set twice, in any letter case, runs with its last value.
        self.set_keys = {}
        for l in plan:
            if l.startswith("set: "):
                key, value = l.split(": ", 1)[1].split("=", 1)
                self.set_keys[key.lower()] = value
        cycles = [l.split(": ", 1)[1] for l in plan if l.startswith("cycles: ")]
        self.cycles = int(cycles[0]) if cycles and cycles[0].isdigit() else None

    def table(self, run_dir, name):
        path = os.path.join(run_dir, name)
        if not os.path.exists(path):
            return None, []
        rows = lines(path)
        return rows[0].split("\t" if "\t" in rows[0] else ";"), rows[1:]

    def check_runs(self):
        index = lines(os.path.join(self.folder, "runs.tsv"))
        swept = index[0].split("\t")[2:]
        left_out = {r[0]: r for r in self.query("SELECT run, seed, reason FROM left_out")}
        in_runs = {r[0] for r in self.query("SELECT run FROM runs")}
        run_columns = self.columns("runs")
        for line in index[1:]:
            fields = line.split("\t")
            run, seed, values = int(fields[0]), int(fields[1]), fields[2:]
            if run in left_out:
                self.compared["left out"] += 1
                if run in in_runs or left_out[run][1] != seed or not left_out[run][2]:
                    self.differ("run %d is left out as %r and in runs: %s" % (run, left_out[run], run in in_runs))
                continue
            if run not in in_runs:
                self.differ("run %d is neither in runs nor left out" % run)
                continue
            keys = dict(self.set_keys)
            keys.update(zip((k.lower() for k in swept), values))
            self.check_run(run, seed, keys, run_columns)

    def check_run(self, run, seed, keys, run_columns):
        run_dir = os.path.join(self.folder, "run_%04d" % run)
        header, summary = self.table(run_dir, "kivramr.dat")
        detailed_header, detailed = self.table(run_dir, "kivradet.dat")
        agents_header, agents = self.table(run_dir, "kivracyc.dat")
        names = [RENAMED.get(n, n) for n in header]
        row = dict(zip(run_columns, self.query("SELECT * FROM runs WHERE run = ?", run)[0]))
        self.compared["runs"] += 1
        expected = {"run": run, "seed": seed}
        for key, value in keys.items():
            # The column has the settings file's spelling of the key.
            column = [c for c in run_columns if c.lower() == key.replace(".", "_")]
            column = column[0] if column else key
            expected[column] = float(value.replace(",", ".")) if key in REAL_KEYS else int(value)
        expected.update(zip(names, (typed(f, self.separator) for f in summary[0].split("\t"))))
        if self.cycles is not None:
            expected["status"] = "died out" if expected["n_cycles"] < self.cycles else "complete"
        for column, value in expected.items():
            if not same(row.get(column, "<no column>"), value):
                self.differ("run %d: %s is %r, not %r" % (run, column, row.get(column, "<no column>"), value))
        self.check_rows(run, "cycles", "cycle", detailed_header, detailed, "\t")
        self.check_rows(run, "one_cycle", "agent", agents_header, agents, ";")

    def check_rows(self, run, table, order, header, rows, separator):
        stored = self.query("SELECT * FROM %s WHERE run = ? ORDER BY %s" % (table, order), run)
        if header is None:
            if stored:
                self.differ("run %d saved no %s, yet %s holds %d rows" % (run, table, table, len(stored)))
            return
        if self.columns(table) != ["run"] + header:
            self.differ("%s's columns are %r, not run and %r" % (table, self.columns(table), header))
        if len(stored) != len(rows):
            self.differ("run %d: %d rows of %s, not %d" % (run, len(stored), table, len(rows)))
        for line, row in zip(rows, stored):
            expected = (run,) + tuple(typed(f, self.separator) for f in line.split(separator))
            if not all(same(a, b) for a, b in zip(row, expected)) or len(row) != len(expected):
                self.differ("run %d: %s row %r, not %r" % (run, table, row, expected))
        self.compared["cycles" if table == "cycles" else "agents"] += len(stored)

    def check_views(self):
        for view, table in (("run_cycles", "cycles"), ("run_agents", "one_cycle")):
            columns = self.columns(view)
            expected = self.columns("runs") + self.columns(table)[1:]
            if columns != expected or len({c.lower() for c in columns}) != len(columns):
                self.differ("%s's columns are %r" % (view, columns))
            joined = self.query("SELECT count(*) FROM %s" % view)[0][0]
            rows = self.query("SELECT count(*) FROM %s" % table)[0][0]
            if joined != rows:
                self.differ("%s has %d rows, %s %d" % (view, joined, table, rows))

    def run(self):
        self.check_plan()
        self.check_runs()
        self.check_views()
        return self.problems


def main():
    folder, database = sys.argv[1], sys.argv[2]
    checker = Checker(folder, database)
    problems = checker.run()
    for p in problems:
        print(p)
    if not problems:
        print("equal: " + ", ".join("%d %s" % (n, what) for what, n in checker.compared.items()))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
