"""The Python package callvorel: its modules from python/callvorel/, and the compiled core
callvorel._core built by CMake from this project (Release, the Python package on, no tests or
benchmarks) into setuptools' build folder, which lies under build-pip/.

The version is the one of the CMake project, read from CMakeLists.txt.
"""

import json
import os
import pathlib
import re
import subprocess
import sys
from typing import Optional

from setuptools import Extension, find_namespace_packages, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
PACKAGE_ROOT = "python"
BUILD_BASE = "build-pip"
CORE_TARGET = "callvorel_python_core"
CORE_MODULE = "callvorel._core"
# CMake's file API, through which the build says where a target puts its file.
FILE_API = pathlib.Path(".cmake") / "api" / "v1"


def project_version() -> str:
    """The VERSION of project(callvorel ...) in the top CMakeLists.txt."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*callvorel\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt names no project(callvorel VERSION ...)")
    return found.group(1)


def usable_cores() -> int:
    """The number of cores this process may run on."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def target_artifact(binary: pathlib.Path, target: str) -> Optional[pathlib.Path]:
    """The file a target of the configured build folder makes, from CMake's file API; None when
    the build has no such target."""
    reply = binary / FILE_API / "reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text(encoding="utf-8"))
    codemodel_file = index["reply"]["codemodel-v2"]["jsonFile"]
    codemodel = json.loads((reply / codemodel_file).read_text(encoding="utf-8"))
    for entry in codemodel["configurations"][0]["targets"]:
        if entry["name"] == target:
            description = json.loads((reply / entry["jsonFile"]).read_text(encoding="utf-8"))
            return binary / description["artifacts"][0]["path"]
    return None


class CMakeExtension(Extension):
    """An extension module that a CMake target of this project builds."""

    def __init__(self, name: str, target: str) -> None:
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    """Configures the project in the build_temp folder, builds the extension's target only and
    copies the module to where setuptools gathers the wheel."""

    def build_extension(self, ext: Extension) -> None:
        if not isinstance(ext, CMakeExtension):
            super().build_extension(ext)
            return
        binary = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure_output = self.configure(binary)
        built = target_artifact(binary, ext.target)
        if built is None:
            off = re.search(r"^-- (Python package callvorel: off .*)$", configure_output,
                            re.MULTILINE)
            raise RuntimeError(off.group(1) if off else f"CMake defines no target {ext.target}")
        self.build_target(binary, ext.target)
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(destination))

    def configure(self, binary: pathlib.Path) -> str:
        """Runs CMake's configure step and returns what it printed."""
        query = binary / FILE_API / "query" / "codemodel-v2"
        query.parent.mkdir(parents=True, exist_ok=True)
        query.touch()
        command = [
            "cmake", "-S", str(SOURCE), "-B", str(binary),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DCALLVOREL_PYTHON=ON",
            "-DCALLVOREL_TESTS=OFF",
            "-DCALLVOREL_BENCH=OFF",
            "-DCALLVOREL_SANITIZE=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(done.stdout, end="")
        if done.returncode != 0:
            raise RuntimeError(f"cmake configure failed (status {done.returncode})")
        return done.stdout

    def build_target(self, binary: pathlib.Path, target: str) -> None:
        command = ["cmake", "--build", str(binary), "--target", target]
        # CMAKE_BUILD_PARALLEL_LEVEL, when set, chooses the job count; else every core we may use.
        if not os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
            command += ["-j", str(usable_cores())]
        subprocess.run(command, check=True)


setup(
    version=project_version(),
    license="MIT",  # SPDX identifier, as in pyproject.toml; the text is LICENSE
    license_files=["LICENSE"],
    package_dir={"": PACKAGE_ROOT},
    # Every folder of the package, so that data folders such as _static/ are packages too, and
    # every file in them: modules, stubs, py.typed, web files.
    packages=find_namespace_packages(
        where=PACKAGE_ROOT, include=["callvorel", "callvorel.*"], exclude=["*__pycache__*"]),
    package_data={"": ["*"]},
    # Not the core an editable install leaves in python/callvorel/: build_ext makes its own.
    exclude_package_data={"": ["*.pyc", "*.so"]},
    ext_modules=[CMakeExtension(CORE_MODULE, CORE_TARGET)],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
