"""Reads the lines of yenc_kernel_bench or yenc_decode_bench and of
peer_sabyenc.py on standard input (work,variant,data,MB/s) and prints the
throughputs with their ratios to memcpy of the same data and, for the passes
and the decoding loops, to sabyenc encoding or decoding the same data; then
the bench's own ratios between kernels (work "ratio")."""

import sys

DATA = ("random", "zeros", "escapes")


def main():
    rates = {}
    kernel_ratios = {}
    for line in sys.stdin:
        work, variant, data, rate = line.strip().split(",")
        table = kernel_ratios if work == "ratio" else rates
        table.setdefault(variant if work == "ratio" else (work, variant), {})[data] = float(rate)
    memcpy = rates[("memcpy", "libc")]
    peers = {"pass": rates.get(("sabyenc", "encode"), {}), "decode": rates.get(("sabyenc", "decode"), {})}

    def cells(values):
        return "".join(f"{values[d]:>9.0f}" if d in values else f"{'-':>9}" for d in DATA)

    def ratios(values, to):
        return "".join(f"{values[d] / to[d]:>9.2f}" if d in values and d in to else f"{'-':>9}" for d in DATA)

    header = "".join(f"{d:>9}" for d in DATA)
    width = len(header)
    print(f"{'':<24}{'MB/s of source bytes':>{width}}   {'ratio to memcpy':>{width}}   {'ratio to sabyenc':>{width}}")
    print(f"{'work':<10}{'variant':<14}{header}   {header}   {header}")
    for (work, variant), values in rates.items():
        row = f"{work:<10}{variant:<14}{cells(values)}   {ratios(values, memcpy)}"
        if peers.get(work):
            row += f"   {ratios(values, peers[work])}"
        print(row)
    if kernel_ratios:
        print()
        print(f"{'ratio, same rounds':<40}{header}")
        for pair, values in kernel_ratios.items():
            print(f"{pair:<40}" + "".join(f"{values[d]:>9.2f}" if d in values else f"{'-':>9}" for d in DATA))


if __name__ == "__main__":
    main()
