"""The benchmark's table, from the .times and rss.* files in the current
folder, and which targets are met."""
import statistics

def load(name):
    return [[float(t) for t in line.split()] for line in open(f"{name}.times")]

def med(xs):
    return statistics.median(xs)

def ms(s):
    return f"{s * 1000:.3f} ms"

def rss(name):
    return med([int(line) for line in open(name) if line.strip()])

bin_sh, cat_sh, sh = (med(t) for t in load("typical"))
b2r_big, cp_big = (med(t) for t in load("large"))
b2r_peer, srec = (med(t) for t in load("peer"))
rss_typ, rss_big, rss_tok = rss("rss.typ"), rss("rss.big"), rss("rss.tok")
faults_typ, faults_big = rss("faults.typ"), rss("faults.big")

typ_net, cat_net = bin_sh - sh, cat_sh - sh
r_typ = typ_net / cat_net
r_big = b2r_big / cp_big
r_peer = srec / b2r_peer
d_rss = rss_big - rss_typ
d_tok = rss_tok - rss_typ

rows = [
    ("typical", "744 words", ms(typ_net), "cat of the same bytes", ms(cat_net),
     f"{r_typ:.2f}x", "<= 1.0x", r_typ <= 1.0),
    ("large", "1,000,000 words", ms(b2r_big), "cp of the same file", ms(cp_big),
     f"{r_big:.2f}x", "<= 2.0x", r_big <= 2.0),
    ("peer", "744 words", ms(b2r_peer), "srec_cat, same words", ms(srec),
     f"{1 / r_peer:.2f}x ({r_peer:.1f}x faster)", ">= 3x faster", r_peer >= 3.0),
    ("memory", "1,000,000 words", f"{rss_big:.0f} KB", "744 words", f"{rss_typ:.0f} KB",
     f"{d_rss:+.0f} KB", "<= +256 KB", d_rss <= 256),
    ("tokens", "300 MB in 2 tokens", f"{rss_tok:.0f} KB", "744 words", f"{rss_typ:.0f} KB",
     f"{d_tok:+.0f} KB", "<= +512 KB", d_tok <= 512),
]
head = ("job", "input", "bin2ram", "baseline", "baseline", "ratio", "target", "met")
table = [head] + [r[:7] + ("yes" if r[7] else "NO",) for r in rows]
widths = [max(len(r[i]) for r in table) for i in range(len(head))]
line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in table[1:]:
    print(line(r))
print()
print("Medians; memory is peak RSS from /usr/bin/time -v.")
print(f"typical: through sh -c 'exec ...', less sh -c : ({ms(sh)}):"
      f" bin2ram {ms(bin_sh)}, cat {ms(cat_sh)}")
print(f"memory: minor page faults {faults_big:.0f} (1,000,000 words), {faults_typ:.0f} (744 words)")
met = [r[0] for r in rows if r[7]]
missed = [r[0] for r in rows if not r[7]]
print("targets met: " + (", ".join(met) or "none")
      + ("; missed: " + ", ".join(missed) if missed else "; all met"))
