"""The benchmark's inputs, in the current folder: typ.bin (744 random words),
typ.raw (the same words as a raw big-endian image, for srec_cat) and big.bin
(1,000,000 words)."""
import random
rng = random.Random(5)
def words(n):
    return [format(rng.getrandbits(16), "016b") for _ in range(n)]
typ = words(744)
with open("typ.bin", "w") as f:
    f.write("0000000000000000\n" + "\n".join(typ) + "\n")
# The same words as a raw big-endian binary image for srec_cat.
with open("typ.raw", "wb") as f:
    f.write(b"".join(int(w, 2).to_bytes(2, "big") for w in typ))
with open("big.bin", "w") as f:
    f.write("0000000000000000\n")
    for _ in range(100):
        f.write("\n".join(words(10000)) + "\n")
