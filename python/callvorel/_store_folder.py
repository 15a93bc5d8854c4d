"""The folder of a store: claimed only when new or already a store, built whole, one writer.

A store is made in a folder of its own beside the path (".NAME.XXXXXXXX.building") and renamed
to the path once its metadata, coordinates and marks are all written, so that the path either
does not exist or holds a complete store. The path must not exist, be an empty folder, or hold
a store of this package (its group attributes carry STORE_MARK); anything else (a user's files,
another Zarr dataset, a file) is refused and left as it is.

One process writes a store at a time: the writer holds an exclusive flock on the store's
folder, taken on the folder while it is still being built (so it is held from the moment the
store appears at the path) and released when the writer closes it or ends, however it ends (the
kernel drops the lock of a killed process). Readers take no lock.

What this module removes is only what a writer of this package made: a building folder whose
builder has ended (it carries BUILDING_MARK and its lock is free), and, inside a store it holds
the lock of, the temporary files that Zarr writes a chunk into before renaming it
("KEY.<32 hex digits>.partial") and that a killed writer leaves behind.
"""

from __future__ import annotations

import errno
import fcntl
import json
import os
import re
import shutil
import tempfile

# The group attribute that makes a folder a store of this package, and its format.
STORE_MARK = "callvorel_store"
STORE_FORMAT = 1
# The file that a building folder holds from its first moment.
BUILDING_MARK = ".callvorel-building"
BUILDING_SUFFIX = ".building"
_PARTIAL = re.compile(r".+\.[0-9a-f]{32}\.partial")
_ALREADY_THERE = (errno.EEXIST, errno.ENOTEMPTY)


class StoreBusyError(RuntimeError):
    """Another process is writing the store."""


def read_attributes(path):
    """The group attributes of the folder path (its .zattrs), {} when it has none.

    ValueError, naming the file, when the file cannot be read as JSON.
    """
    name = os.path.join(path, ".zattrs")
    try:
        with open(name, "rb") as file:
            attrs = json.loads(file.read())
    except FileNotFoundError:
        return {}
    except (OSError, ValueError) as error:
        raise ValueError(f"the store's attributes {name} cannot be read ({error}): the file is "
                         "damaged; give a new path, or remove the store") from None
    return attrs if isinstance(attrs, dict) else {}


def _lock(descriptor, path):
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        os.close(descriptor)
        raise StoreBusyError(f"the store {path} is being written by another process (one "
                             "writer at a time): wait for that run to end, or give another "
                             "path") from None


def _open_folder(path):
    return os.open(path, os.O_RDONLY | os.O_DIRECTORY)


def _refusal(path):
    """Why path cannot be a store (None when it is one, or may become one)."""
    if not os.path.lexists(path):
        return None
    if not os.path.isdir(path):
        return f"{path} is a file, not a store"
    if not os.listdir(path):
        return None
    attrs = read_attributes(path)
    if attrs.get(STORE_MARK) == STORE_FORMAT:
        return None
    if STORE_MARK in attrs:
        return (f"{path} is a store of format {attrs[STORE_MARK]!r}, which this version "
                f"does not read (it reads format {STORE_FORMAT})")
    if os.path.exists(os.path.join(path, ".zgroup")) or os.path.exists(
            os.path.join(path, ".zarray")):
        return f"{path} holds a Zarr dataset that is not a table store of callvorel"
    return f"{path} is a folder that holds other files"


def _remove_ended_builds(path):
    """Building folders of path whose builder has ended (killed while it built)."""
    folder, name = os.path.split(path)
    prefix = f".{name}."
    for entry in os.listdir(folder or "."):
        candidate = os.path.join(folder, entry)
        if not (entry.startswith(prefix) and entry.endswith(BUILDING_SUFFIX)
                and os.path.isdir(candidate) and not os.path.islink(candidate)
                and os.path.exists(os.path.join(candidate, BUILDING_MARK))):
            continue
        try:
            descriptor = _open_folder(candidate)
        except OSError:
            continue
        try:
            fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            continue  # still being built
        finally:
            os.close(descriptor)
        shutil.rmtree(candidate, ignore_errors=True)


def remove_partials(path):
    """Zarr's temporary chunk files under path, left there by a writer that was killed."""
    for folder, _, files in os.walk(path):
        for entry in files:
            if _PARTIAL.fullmatch(entry):
                try:
                    os.unlink(os.path.join(folder, entry))
                except FileNotFoundError:
                    pass


def _build_beside(path, build):
    """build(folder) into a new folder beside path, renamed to path.

    Returns the descriptor of the built folder, locked, or None when another writer's store
    reached the path first (nothing of this build is then left).
    """
    folder, name = os.path.split(path)
    building = tempfile.mkdtemp(dir=folder or ".", prefix=f".{name}.", suffix=BUILDING_SUFFIX)
    descriptor = None
    try:
        descriptor = _open_folder(building)
        fcntl.flock(descriptor, fcntl.LOCK_EX)
        with open(os.path.join(building, BUILDING_MARK), "wb"):
            pass
        build(building)
        os.unlink(os.path.join(building, BUILDING_MARK))
        # The folder takes the user's umask, as a folder made by mkdir would.
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(building, 0o777 & ~mask)
        try:
            os.rename(building, path)  # replaces an empty folder, never a full one
        except OSError as error:
            if error.errno not in _ALREADY_THERE:
                raise
            shutil.rmtree(building, ignore_errors=True)
            os.close(descriptor)
            return None
        return descriptor
    except BaseException:
        if descriptor is not None:
            os.close(descriptor)
        shutil.rmtree(building, ignore_errors=True)
        raise


def claim(path, build):
    """The store at path for writing: (its absolute path, the descriptor that holds its lock).

    build(folder): writes a new store into the empty folder it is given; called when path does
    not exist or is an empty folder. A symbolic link at path is followed to its target.
    ValueError when path holds anything but a store (nothing is changed); StoreBusyError when
    another process writes it.
    """
    path = os.path.realpath(os.fspath(path))
    _remove_ended_builds(path)
    while True:
        refusal = _refusal(path)
        if refusal is not None:
            raise ValueError(f"{refusal}: nothing there was changed; give a new path (or an "
                             "empty folder) for the store")
        if not os.path.exists(path) or not os.listdir(path):
            descriptor = _build_beside(path, build)
            if descriptor is not None:
                return path, descriptor
            continue  # another writer's store is there now: open it as any store
        descriptor = _open_folder(path)
        _lock(descriptor, path)
        remove_partials(path)
        return path, descriptor


def release(descriptor):
    """The lock of claim() given up."""
    os.close(descriptor)
