#!/usr/bin/env python3
"""A lookup table of the reduced scattering of polystyrene spheres in water over diameters and
wavelengths: over radius and wavelength directly, against the same table made over x and m.

The table: diameters 0.2 to 5 um in 100 steps, wavelengths 400 to 1000 nm in 61 steps, the
sphere's index materials.polystyrene and the medium's materials.water(...).real, both along the
wavelength. table(radius=, wavelength=) computes the 6 100 spheres of the grid. Over x and m,
where one x axis must serve every index, the same entries need the 61 relative indices times
the 6 100 size parameters of all of them: 372 100 spheres. Each is run --repeat times into
memory and into a Zarr store; the figures are the best wall time and the store's size on disc.

    PYTHONPATH=build/python /usr/bin/python3 bench/radius_wavelength_table.py [--nang 91]
        [--threads 8] [--repeat 3]
"""

import argparse
import os
import pathlib
import shutil
import tempfile
import time

import numpy as np

import callvorel
from callvorel import materials


def folder_bytes(path):
    return sum(p.stat().st_size for p in pathlib.Path(path).rglob("*") if p.is_file())


def best(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--nang", type=int, default=91)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    diameter = np.linspace(0.2, 5.0, 100)
    lam = np.linspace(0.4, 1.0, 61)
    sphere, water = materials.polystyrene(lam), materials.water(lam).real
    common = dict(nang=args.nang, threads=args.threads, progress=False)
    physical = dict(radius=diameter / 2, wavelength=lam, m=sphere, medium=water,
                    length_unit="um", **common)
    m_rel = sphere / water
    x_all = np.sort(((2 * np.pi * (diameter / 2))[np.newaxis, :] * water[:, np.newaxis]
                     / lam[:, np.newaxis]).ravel())
    by_index = dict(x=x_all, m=m_rel, **common)
    folder = tempfile.mkdtemp()
    try:
        for name, options, spheres in (("radius x wavelength", physical, 6100),
                                       ("x x m", by_index, m_rel.size * x_all.size)):
            seconds = best(args.repeat, lambda: callvorel.table(**options))
            store = os.path.join(folder, "t.zarr")

            def into_store():
                shutil.rmtree(store, ignore_errors=True)
                callvorel.table(**options, store=store)

            stored = best(args.repeat, into_store)
            print(f"{name}: {spheres} spheres, {seconds:.3f} s in memory, {stored:.3f} s into a "
                  f"store of {folder_bytes(store) / 2**20:.1f} MiB")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
