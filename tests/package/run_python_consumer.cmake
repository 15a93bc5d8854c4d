# Installs BUILD_DIR into WORK_DIR/prefix, builds the Python package from SOURCE_DIR/python on its
# own against that installation (find_package, the public headers alone), and compares what its
# module computes with what the module of BUILD_DIR computes, bit for bit. PYTHON is the
# interpreter, CXX_COMPILER the compiler of the project.
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/python -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DPython3_EXECUTABLE=${PYTHON} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(run_output MATCHES "Python package callvorel: off")
  message(FATAL_ERROR "the package was not configured:\n${run_output}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 8)

# Bits of a binary32 and a binary64 batch, and the questions before a batch.
set(script [=[
import hashlib
import numpy
import callvorel
x = numpy.geomspace(0.1, 500.0, 64)
h = hashlib.sha256()
for precision in ("single", "double"):
    b = callvorel.scatter_many(x, 1.5 + 0.01j, 10, precision=precision)
    for name in ("qext", "qsca", "qbk", "g", "s1", "s2", "s11", "pol"):
        h.update(numpy.ascontiguousarray(getattr(b, name)).tobytes())
print(callvorel.__file__.rsplit("/", 2)[0], h.hexdigest())
]=])
foreach(side IN ITEMS ${WORK_DIR}/build/python ${BUILD_DIR}/python)
  set(ENV{PYTHONPATH} ${side})
  run(${PYTHON} -c "${script}")
  string(REGEX MATCH "^[^ ]*" place "${run_output}")
  if(NOT place STREQUAL side)
    message(FATAL_ERROR "imported the package from ${place}, not from ${side}")
  endif()
  string(REGEX MATCH "[0-9a-f]+\n$" digest "${run_output}")
  list(APPEND digests "${digest}")
endforeach()
list(GET digests 0 installed)
list(GET digests 1 built)
if(NOT installed STREQUAL built)
  message(FATAL_ERROR "the module built against the installation computes other bits")
endif()
