#!/usr/bin/python3
"""GNU Radio's side of the comparison: random symbols -> errors -> BER.

The graph of the bit error rate tests of GNU Radio's gr-fec (qa_ber_bf):
random bytes, a disturbed copy of them, and fec.ber_bf in streaming mode
comparing the two bit by bit. GNU Radio has no error-insertion block, so
the copy is disturbed by an XOR with a repeating pattern that inverts every
bit of every EVERY-th symbol, as zolsim's TINSERR does: the error count is
known exactly (symbols // EVERY * bits per symbol).

A symbol is one byte item: 8 random bits (--bits-per-symbol 8, packed as
gr-fec's QA has them) or one random bit in the byte's lowest place
(--bits-per-symbol 1, unpacked as gr-fec's fec_test hands bits to a coder).
With --chains K the symbols are split over K such chains in one top block,
as gr-fec's bercurve_generator runs one chain per point of a curve.
--source vector replays 100000 random symbols drawn beforehand over and
over, as bercurve_generator does, instead of drawing every symbol afresh
(less work than zolsim's RND_D does: a copy instead of a draw).

Prints one line of key=value pairs; `seconds` is the flowgraph's run alone
(after the imports and the set-up). Run it with Debian's /usr/bin/python3,
where gnuradio lives.
"""
import argparse
import random
import sys
import time

from gnuradio import analog, blocks, fec, gr


class BerChain(gr.hier_block2):
    """`symbols` random symbols compared with their disturbed copy."""

    def __init__(self, symbols, bits, every, seed, source):
        gr.hier_block2.__init__(self, "ber_chain", gr.io_signature(0, 0, 0),
                                gr.io_signature(0, 0, 0))
        self.symbols = symbols
        if source == "vector":
            drawn = random.Random(seed).choices(range(1 << bits), k=100000)
            self.source = blocks.vector_source_b(drawn, True)
        else:
            self.source = analog.random_uniform_source_b(0, 1 << bits, seed)
        self.head = blocks.head(gr.sizeof_char, symbols)
        # Every bit of the EVERY-th symbol inverted (the count from 1).
        pattern = [0] * every
        pattern[-1] = (1 << bits) - 1
        self.pattern = blocks.vector_source_b(pattern, True)
        self.insert = blocks.xor_bb()
        self.ber = fec.ber_bf(False)  # log10(errors / (8 items)) per call
        self.probe = blocks.probe_signal_f()
        self.connect(self.source, self.head)
        self.connect(self.head, (self.insert, 0))
        self.connect(self.pattern, (self.insert, 1))
        self.connect(self.head, (self.ber, 0))
        self.connect(self.insert, (self.ber, 1))
        self.connect(self.ber, self.probe)

    def errors(self):
        """The errors counted, back from the last log10 (a float)."""
        return round(10.0**self.probe.level() * 8 * self.symbols)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--symbols", type=int, default=10**8,
                   help="symbols over all chains (a multiple of --chains)")
    p.add_argument("--bits-per-symbol", type=int, choices=(1, 8), default=8)
    p.add_argument("--every", type=int, default=100,
                   help="every bit of every EVERY-th symbol is inverted")
    p.add_argument("--chains", type=int, default=1,
                   help="chains in the top block, each symbols/chains")
    p.add_argument("--source", choices=("random", "vector"), default="random",
                   help="draw every symbol, or replay 100000 drawn ones")
    p.add_argument("--seed", type=int, default=7)
    a = p.parse_args()
    if a.chains < 1 or a.symbols <= 0 or a.symbols % a.chains or a.every < 1:
        p.error("--symbols must be a positive multiple of --chains; "
                "--every and --chains positive")
    per_chain = a.symbols // a.chains
    bits = a.bits_per_symbol

    tb = gr.top_block()
    chains = [BerChain(per_chain, bits, a.every, a.seed + i, a.source)
              for i in range(a.chains)]
    for c in chains:
        tb.connect(c)
    start = time.monotonic()
    tb.run()
    seconds = time.monotonic() - start

    errors = sum(c.errors() for c in chains)
    expected = a.chains * (per_chain // a.every) * bits
    total_bits = a.symbols * bits
    print(f"symbols={a.symbols} bits={total_bits} errors={errors} "
          f"ber={errors / total_bits:.6e} chains={a.chains} source={a.source} "
          f"seconds={seconds:.3f} symbols_per_s={a.symbols / seconds:.4g}")
    # The float log10 carries about 7 digits.
    if abs(errors - expected) > max(2, expected * 1e-6):
        print(f"ber_flowgraph: counted {errors} errors, {expected} inserted",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
