"""Cooperation at the end of the runs for each combination of the swept keys,
and the runs the database left out.
    python3 examples/study_database/cooperation_by_combination.py study/study.sqlite
"""
import sqlite3
import sys

db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "study/study.sqlite")
rows = db.execute("""SELECT pd_DC, ca_metanorms, count(*), avg(summary_C_in_CA), sum(status = 'died out')
                     FROM runs GROUP BY pd_DC, ca_metanorms ORDER BY pd_DC, ca_metanorms""")
for dc, metanorms, runs, cooperation, died_out in rows:
    print(f"pd.DC={dc} ca.metanorms={metanorms}: {runs} runs ({died_out} died out), cooperation {cooperation:.3f}")
for run, reason in db.execute("SELECT run, reason FROM left_out"):
    print(f"run {run} left out: {reason}")
