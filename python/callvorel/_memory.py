"""The memory a computation will hold, checked against what the machine has before any work.

A request that would need more than MEMORY_SHARE of the memory available now (MemAvailable of
/proc/meminfo, else the free physical pages; no more than the process's address-space limit)
raises MemoryError at once, saying how much it needs and how much there is, instead of growing
until the system stops it.
"""

from __future__ import annotations

import os
import resource

MEMORY_SHARE = 0.9
_GIB = 2**30


def available_bytes() -> int | None:
    """The memory this process may still take (None where nothing tells)."""
    found = None
    try:
        with open("/proc/meminfo") as info:
            for line in info:
                if line.startswith("MemAvailable:"):
                    found = int(line.split()[1]) * 1024
                    break
    except OSError:
        pass
    if found is None:
        try:
            found = os.sysconf("SC_AVPHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
        except (ValueError, OSError):
            found = None
    limit = resource.getrlimit(resource.RLIMIT_AS)[0]
    if limit != resource.RLIM_INFINITY:
        found = limit if found is None else min(found, limit)
    return found


def check_fits(nbytes: float, what: str) -> None:
    """MemoryError, before any work, when `what` needs more than MEMORY_SHARE of the memory
    available.

    Parameters
    ----------
    nbytes
        The bytes the computation will hold at once.
    what
        What needs them, as the message shows it ("points = 1000000000 of lognormal").
    """
    available = available_bytes()
    if available is None or nbytes <= MEMORY_SHARE * available:
        return
    raise MemoryError(f"{what} needs about {nbytes / _GIB:.3g} GiB of memory, and "
                      f"{available / _GIB:.3g} GiB are available: ask for fewer")
