"""The package's folder lists its public modules only, so that help(callvorel) shows the API.

pydoc lists a package's modules through the finder of its folder. That finder is wrapped here:
it imports every module as before, private ones included, and lists only those whose names do
not begin with an underscore.
"""

from __future__ import annotations

import pkgutil
import sys


class PublicModules:
    """The finder of one folder: find_spec as the folder's own finder, iter_modules without the
    private modules."""

    def __init__(self, finder):
        self.finder = finder

    def find_spec(self, fullname, target=None):
        return self.finder.find_spec(fullname, target)

    def invalidate_caches(self):
        self.finder.invalidate_caches()

    def iter_modules(self, prefix=""):
        for name, is_package in pkgutil.iter_importer_modules(self.finder, ""):
            if not name.startswith("_"):
                yield prefix + name, is_package


def list_public_modules_only(package_path):
    """Wrap the finders of the package's folders (its __path__) in PublicModules."""
    for folder in package_path:
        finder = pkgutil.get_importer(folder)
        if finder is not None and not isinstance(finder, PublicModules):
            sys.path_importer_cache[folder] = PublicModules(finder)
