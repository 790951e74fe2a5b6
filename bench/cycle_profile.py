#!/usr/bin/env python3
"""Where the crowded cycle's time goes, operation by operation.

    bench/cycle_profile.py BUILD_DIR [--repeats N] [--no-perf] [--no-callgrind]

Runs BUILD_DIR/bench/kivra-cycle-profile, the cycles 51..150 of kivra-bench's
crowded 100 x 100 world, twice:

- under `perf record -e cpu-clock` with DWARF call chains (these machines
  expose no hardware counters): each sample of the processor's time goes to
  the operation it was taken in;
- under callgrind with its branch and cache simulators: the instructions, the
  mispredicted conditional branches and the data reads and writes that miss
  the first-level cache (48 KiB) and the second (1 MiB, the largest level
  callgrind models) of each operation, per cycle.

and prints one table, the largest share of time first. Build BUILD_DIR as
Release with -g (CMAKE_CXX_FLAGS=-g): the same code, with the debug
information that the call chains need.

The operations are the functions that the cycle driver and the turn call; a
sample or an instruction counts for the innermost of them it lies in. The
trust check of the turn (expected_payoff called by agent_turn) counts with the
Prisoner's Dilemma games, the expectations of the intentional moves
(expected_payoff called by choose_target) with the movement.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

MEASURED = "play_measured_cycles"

# Operation of each function, innermost match first; rows in this order when
# the shares tie.
OPERATIONS = [
    ("onlookers", "the Collective Action game's onlookers (norms, metanorms)"),
    ("movement", "movement (choose_target with its expectations)"),
    ("games", "the Prisoner's Dilemma games (trust check, encounter)"),
    ("decision", "the Collective Action decision"),
    ("turn", "the turn, the rest (the move, fetching ahead)"),
    ("order", "the order of the turns"),
    ("statistics", "end-of-cycle statistics (with the pool's sharing)"),
    ("reproduction", "reproduction, Malthusian correction, deaths by age"),
    ("driver", "the cycle driver, the rest"),
]

FUNCTION_OPERATION = {
    "kivra::apply_norms": "onlookers",
    "kivra::apply_metanorms": "onlookers",
    "kivra::play_collective_action": "decision",
    "kivra::choose_target": "movement",
    "kivra::pd_encounter": "games",
    "kivra::agent_turn": "turn",
    "kivra::build_turn_order": "order",
    "kivra::end_of_cycle": "statistics",
    "kivra::reproduce": "reproduction",
    "kivra::malthusian_correction": "reproduction",
    "kivra::deaths_by_age": "reproduction",
}


def bare_name(name):
    """kivra::f(int, int) const, kivra::f+0x1c -> kivra::f"""
    name = re.sub(r"\+0x[0-9a-f]+$", "", name.strip())
    name = re.sub(r"\s+const$", "", name)
    if not name.endswith(")"):
        return name
    depth = 0
    for i in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[i], 0)
        if depth == 0:
            return name[:i] if i > 0 else name
    return name


def operation_of_chain(frames):
    """The operation of a sample's call chain, innermost frame first; None
    when the sample is not in the measured cycles."""
    if not any(f.endswith(MEASURED) for f in frames):
        return None
    expectation = False
    for f in frames:
        if f == "kivra::expected_payoff":
            expectation = True
            continue
        op = FUNCTION_OPERATION.get(f)
        if op == "turn" and expectation:
            return "games"
        if op:
            return op
        if f.endswith(MEASURED):
            return "driver"
    return "driver"


def perf_shares(program, repeats, work):
    data = os.path.join(work, "perf.data")
    subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000", "--call-graph", "dwarf",
                    "-o", data, program, str(repeats)], check=True, stdout=subprocess.DEVNULL)
    script = subprocess.run(["perf", "script", "-i", data, "-F", "ip,sym"], check=True,
                            capture_output=True, text=True).stdout
    counts = collections.Counter()
    taken = 0
    for block in script.split("\n\n"):
        frames = []
        for line in block.splitlines():
            parts = line.strip().split(None, 1)
            if len(parts) == 2:
                frames.append(bare_name(parts[1].replace(" (inlined)", "")))
        if not frames:
            continue
        taken += 1
        op = operation_of_chain(frames)
        if op:
            counts[op] += 1
    return counts, taken


def callgrind_costs(program, work):
    """Instructions and mispredicted conditional branches per operation, summed
    over the measured cycles, from the inclusive costs of the calls."""
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--branch-sim=yes", "--cache-sim=yes", "--I1=32768,8,64",
                    "--D1=49152,12,64", "--LL=1048576,16,64", "--collect-atstart=no",
                    "--toggle-collect=*" + MEASURED + "*", "--callgrind-out-file=" + out, program, "1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    names = {}
    events = []
    edges = collections.defaultdict(lambda: None)
    caller = callee = None
    pending_call = False

    def name_of(field):
        m = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not m:
            return bare_name(field)
        if m.group(2):
            names[m.group(1)] = bare_name(m.group(2))
        return names[m.group(1)]

    with open(out) as f:
        for line in f:
            line = line.rstrip("\n")
            if pending_call:
                costs = [int(v) for v in line.split()[1:]]
                costs += [0] * (len(events) - len(costs))
                key = (caller, callee)
                edges[key] = [a + b for a, b in zip(edges[key], costs)] if edges[key] else costs
                pending_call = False
            elif line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("fn="):
                caller = name_of(line[3:])
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pending_call = True
    zero = [0] * len(events)

    def edge(a, b):
        return edges.get((a, b)) or zero

    def inclusive(f):
        total = zero
        for (a, b), c in edges.items():
            if b == f and a != f and c:
                total = [x + y for x, y in zip(total, c)]
        return total

    def minus(a, *bs):
        for b in bs:
            a = [x - y for x, y in zip(a, b)]
        return a

    def plus(*xs):
        return [sum(v) for v in zip(*xs)]

    k = "kivra::"
    total = inclusive("(anonymous namespace)::" + MEASURED)
    turn = inclusive(k + "agent_turn")
    by_op = {
        "onlookers": inclusive(k + "apply_norms"),
        "decision": minus(inclusive(k + "play_collective_action"), edge(k + "play_collective_action", k + "apply_norms")),
        "movement": edge(k + "agent_turn", k + "choose_target"),
        "games": plus(edge(k + "agent_turn", k + "pd_encounter"), edge(k + "agent_turn", k + "expected_payoff")),
        "order": inclusive(k + "build_turn_order"),
        "statistics": inclusive(k + "end_of_cycle"),
        "reproduction": plus(inclusive(k + "reproduce"), inclusive(k + "malthusian_correction"),
                             inclusive(k + "deaths_by_age")),
    }
    by_op["turn"] = minus(turn, edge(k + "agent_turn", k + "choose_target"), edge(k + "agent_turn", k + "pd_encounter"),
                          edge(k + "agent_turn", k + "expected_payoff"),
                          edge(k + "agent_turn", k + "play_collective_action"))
    by_op["driver"] = minus(total, *by_op.values())
    index = {e: i for i, e in enumerate(events)}

    def figures(c):
        return (c[index["Ir"]], c[index["Bcm"]], c[index["D1mr"]] + c[index["D1mw"]], c[index["DLmr"]] + c[index["DLmw"]])

    return {op: figures(c) for op, c in by_op.items()}, figures(total)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="a build folder holding bench/kivra-cycle-profile")
    parser.add_argument("--repeats", type=int, default=5, help="worlds whose measured cycles perf samples")
    parser.add_argument("--no-perf", action="store_true")
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()
    program = os.path.join(args.build, "bench", "kivra-cycle-profile")
    if not os.access(program, os.X_OK):
        sys.exit(f"cycle_profile.py: no {program}; build the target kivra-cycle-profile")
    cycles = 100  # kMeasuredCycles of bench/crowded_world.h
    with tempfile.TemporaryDirectory() as work:
        perf = perf_shares(program, args.repeats, work) if not args.no_perf else None
        grind = callgrind_costs(program, work) if not args.no_callgrind else None

    header = ["operation"]
    if perf:
        counts, taken = perf
        used = sum(counts.values())
        header += ["time %"]
    if grind:
        costs, (ir_total, bcm_total, l1_total, l2_total) = grind
        header += ["instructions/cycle", "instr. %", "mispredicts/cycle", "mispr. %", "L1 misses/cycle",
                   "L2 misses/cycle"]
    rows = []
    for op, label in OPERATIONS:
        row = [label]
        key = 0.0
        if perf:
            share = 100.0 * counts[op] / used if used else 0.0
            row.append(f"{share:.1f}")
            key = share
        if grind:
            ir, bcm, l1, l2 = costs[op]
            row += [f"{ir / cycles:,.0f}", f"{100.0 * ir / ir_total:.1f}", f"{bcm / cycles:,.0f}",
                    f"{100.0 * bcm / bcm_total:.1f}", f"{l1 / cycles:,.0f}", f"{l2 / cycles:,.0f}"]
            if not perf:
                key = ir
        rows.append((key, row))
    rows.sort(key=lambda r: -r[0])
    total_row = ["the whole cycle"]
    if perf:
        total_row.append("100.0")
    if grind:
        total_row += [f"{ir_total / cycles:,.0f}", "100.0", f"{bcm_total / cycles:,.0f}", "100.0",
                      f"{l1_total / cycles:,.0f}", f"{l2_total / cycles:,.0f}"]
    table = [header] + [r for _, r in rows] + [total_row]
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for n, r in enumerate(table):
        print("| " + " | ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(r)) + " |")
        if n == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    if perf:
        print(f"\nperf: {used} samples of the measured cycles ({taken} in all), "
              f"{args.repeats} x {cycles} cycles, cpu-clock at 4000 Hz")
    if grind:
        print(f"callgrind: {cycles} cycles, {ir_total / cycles:,.0f} instructions and "
              f"{bcm_total / cycles:,.0f} mispredicted conditional branches per cycle")


if __name__ == "__main__":
    main()
