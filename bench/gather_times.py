"""gather_times.py NAME ROUNDS CMD...: joins the times of hyperfine's
NAME.R.json files, R < ROUNDS, into NAME.times: one line per command holding
all its times in seconds."""
import json, sys
name, rounds, cmds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {c: [] for c in cmds}
for r in range(rounds):
    for res in json.load(open(f"{name}.{r}.json"))["results"]:
        times[res["command"]].extend(res["times"])
with open(f"{name}.times", "w") as f:
    for c in cmds:
        f.write(" ".join(repr(t) for t in times[c]) + "\n")
