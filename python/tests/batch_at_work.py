"""What a child process's script needs to be interrupted while a batch is at work, however fast the
machine: `pool_cpu()` and `say_when_at_work()` as the text CHILD_FUNCTIONS, and the parent's side,
`interrupt_when_at_work`."""

import signal
import time

# Source text, placed in the child's script before it starts the call under test.
CHILD_FUNCTIONS = """
import os as _os, sys as _sys, threading as _threading, time as _time

def pool_cpu():
    # processor seconds so far of the threads that are not Python's: the batch's pool
    python = {t.native_id for t in _threading.enumerate()}
    ticks = 0
    for task in _os.listdir("/proc/self/task"):
        if int(task) not in python:
            try:
                with open(f"/proc/self/task/{task}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except FileNotFoundError:  # a thread that has just ended
                continue
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / _os.sysconf("SC_CLK_TCK")

def say_when_at_work():
    # Prints "at work" once the pool has used processor time beyond what it had now, that is
    # once a batch shared with the pool has started; returns the thread that watches.
    before = pool_cpu()
    def watch():
        while pool_cpu() <= before:
            _time.sleep(0.001)
        print("at work", flush=True)
    watcher = _threading.Thread(target=watch, daemon=True)
    watcher.start()
    return watcher
"""


def interrupt_when_at_work(child):
    """Reads the child's "started" and "at work" lines, then sends it SIGINT; returns the
    CLOCK_MONOTONIC time of the signal (the child's clock too)."""
    for line in ("started\n", "at work\n"):
        assert child.stdout.readline() == line, child.stderr.read() if child.stderr else line
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    return sent
