"""Tables on a Dask cluster: chunks of spheres computed by the workers, placed here in order.

callvorel.table(x, m, client=client) with a dask.distributed.Client cuts the grid (m-major, the
order of the result arrays) into contiguous chunks of spheres. Each chunk is one task that calls
the C++ batch on one thread of a worker (a worker runs as many tasks at once as it has threads)
and returns the chunk's results (float32, or float64 for a binary64 table); each result is
copied into the table at the chunk's position as it arrives, whatever the order of arrival, so
the table is bit for bit the local one.

Chunk size. A task costs the scheduler and the transfer about a millisecond, so a chunk should
hold much more work than that, yet there should be several chunks for each worker thread so
that the threads finish close together although the work per sphere varies a thousandfold across
a grid. The grid is cut into TASKS_PER_THREAD chunks for every worker thread, of about equal
estimated work (the batch's cost model), but into fewer when a chunk would then hold less
than about MIN_TASK_SECONDS of work on one core; no chunk's results exceed TASK_RESULT_BYTES.
Eight chunks per thread were the fastest for 10^5 spheres (x from 0.1 to 1000, nang = 91) on two
local workers of one thread: 44 000 spheres/s with 4, 59 000 with 8, 54 000 with 16 and 48 000
with 32; fewer chunks leave one thread idle at the end, more pay for more transfers.

Memory. A worker holds the chunks it is computing and the results it has not yet sent; this
process holds the table and at most IN_FLIGHT_PER_THREAD chunks per worker thread submitted and
not yet copied, so a slow client does not let finished chunks pile up on the cluster.

Stalls. When no chunk has come back for `timeout` seconds (a stopped scheduler or worker, a
lost network), TimeoutError is raised and the outstanding chunks are released; nothing here
waits on the scheduler's answer to do so.
"""

import itertools

from . import _checks
from ._chunks import equal_work_chunks
from ._grid import PER_ANGLE, PER_SPHERE, compute_chunk, grid_spheres

TASKS_PER_THREAD = 8
MIN_TASK_SECONDS = 0.05
TASK_RESULT_BYTES = 64 * 2**20
IN_FLIGHT_PER_THREAD = 2


def cluster_chunks(cost, nang, threads, angle_count=None, value_bytes=4,
                   per_sphere=len(PER_SPHERE)):
    """[start, stop) ranges of the grid's spheres for a cluster of `threads` worker threads
    (angle_count: the result angles, by default those of the grid of nang; value_bytes and
    per_sphere: the size of a result value and the number of per-sphere results)."""
    if angle_count is None:
        angle_count = _checks.angle_count(nang)
    bytes_per_sphere = value_bytes * (per_sphere + len(PER_ANGLE) * angle_count)
    most = max(1, TASK_RESULT_BYTES // bytes_per_sphere)
    count = TASKS_PER_THREAD * threads
    if MIN_TASK_SECONDS > 0:
        count = min(count, int(cost.sum() * 1e-9 / MIN_TASK_SECONDS))
    return equal_work_chunks(cost, max(1, count), most)


def _stalled(timeout, what):
    return TimeoutError(f"the Dask cluster has stalled: {what} for {timeout:g} s; a stopped "
                        "scheduler or worker? (table(..., timeout=) sets the wait)")


def fill_on_cluster(client, x, m, nang, cost, flat, bar, timeout, backend, angles64=None,
                    gain=False, sink=None, ratios=None):
    """Compute the grid's spheres on the client's cluster into the flat result views.

    timeout: seconds (or None) that may pass without a chunk coming back before TimeoutError.
    backend, angles64, gain: as for compute_chunk. sink: instead of cost and flat, the chunks to compute
    (sink.runs, [start, stop) ranges), their result angles (sink.angles) and the function that
    takes each chunk's results as it arrives (sink.place(start, stop, results)). ratios: a grid
    of layered spheres (see grid_spheres).
    """
    from distributed import wait

    try:  # a stopped scheduler never answers
        threads = sum(client.nthreads(callback_timeout=timeout).values())
    except TimeoutError:
        raise _stalled(timeout, "the scheduler has not said how many workers it has") from None
    if threads == 0:
        raise RuntimeError("the Dask cluster has no workers")
    if sink is None:
        angles = flat["s11"].shape[1]
        value_bytes = flat["s11"].itemsize
        per_sphere = sum(1 for view in flat.values() if view.ndim == 1)
        chunks = iter(cluster_chunks(cost, nang, threads, angles, value_bytes, per_sphere))

        def put(start, stop, result):
            for name, view in flat.items():
                view[start:stop] = result[name]
    else:
        angles, chunks, put = sink.angles, iter(sink.runs), sink.place
    place = {}

    def submit(start, stop):
        xc, mc = grid_spheres(x, m, start, stop, ratios)
        future = client.submit(compute_chunk, xc, mc, nang, angles, backend, angles64, gain,
                               pure=False)
        place[future] = (start, stop)
        return future

    for c in itertools.islice(chunks, IN_FLIGHT_PER_THREAD * threads):
        submit(*c)
    try:
        while place:
            try:
                done = wait(list(place), timeout=timeout, return_when="FIRST_COMPLETED").done
            except TimeoutError:
                raise _stalled(timeout, f"no chunk of the table has come back "
                                        f"({len(place)} under way)") from None
            for future in done:
                start, stop = place.pop(future)
                put(start, stop, future.result())
                future.release()
                following = next(chunks, None)
                if following is not None:
                    submit(*following)
                if bar is not None:
                    bar.update(stop - start)
    finally:
        # Releasing the futures tells the scheduler they are no longer wanted, without waiting
        # for its answer (it may be the part that stopped).
        for future in place:
            future.release()
        place.clear()
