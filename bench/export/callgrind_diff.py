#!/usr/bin/env python3
"""Compares two callgrind recordings function by function (self cost, Ir):
where the second program executes more instructions than the first.

    callgrind_diff.py BASE.out OTHER.out [N]

Instruction counts do not depend on what else the machine is doing, so the
comparison holds on a busy machine too (for PostgreSQL only the client side
is counted).
"""
import re
import subprocess
import sys


def self_costs(path):
    out = subprocess.run(["callgrind_annotate", "--inclusive=no", "--auto=no", "--threshold=100", path],
                         capture_output=True, text=True, check=True).stdout
    costs = {}
    started = False
    for line in out.splitlines():
        if "file:function" in line:
            started = True
            continue
        m = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)", line) if started else None
        if not m:
            continue
        name = m.group(2)
        name = re.sub(r"^(\./\S+|\?\?\?):", "", name)           # source file, if any
        name = re.sub(r"\s*\[[^\]]*/(bare_loop|torvel-batch)\]$", " [program]", name)
        name = re.sub(r"\s*\[/[^\]]*/([^/\]]+)\]$", r" [\1]", name)  # library file name only
        costs[name] = costs.get(name, 0) + int(m.group(1).replace(",", ""))
    return costs


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    n = int(argv[3]) if len(argv) > 3 else 15
    base, other = self_costs(argv[1]), self_costs(argv[2])
    tb, to = sum(base.values()), sum(other.values())
    print(f"  instructions: {tb / 1e6:,.0f} M -> {to / 1e6:,.0f} M ({to / tb:.2f} x)")
    names = sorted(set(base) | set(other), key=lambda k: other.get(k, 0) - base.get(k, 0), reverse=True)
    print("  largest additions (M instructions, self):")
    for k in names[:n]:
        d = other.get(k, 0) - base.get(k, 0)
        if d <= 0:
            break
        print(f"  {d / 1e6:+9.1f}  {k[:120]}")
    print("  largest savings:")
    for k in reversed(names[-5:]):
        d = other.get(k, 0) - base.get(k, 0)
        if d >= 0:
            break
        print(f"  {d / 1e6:+9.1f}  {k[:120]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
