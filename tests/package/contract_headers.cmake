# The public headers of the contract's plain parts (CONTRACT, a ;-list of names in callvorel/) and
# the rooms of scattering/ below api/ (ROOMS): every file of those rooms includes of callvorel/
# only the contract headers, and each contract header compiles alone as C++20 with FLAGS, so that
# it can be included first.
cmake_minimum_required(VERSION 3.21)

set(wrong "")
foreach(room IN LISTS ROOMS)
  file(GLOB_RECURSE files ${SOURCE_DIR}/scattering/${room}/*.hpp ${SOURCE_DIR}/scattering/${room}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include [<\"]callvorel/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include [<\"]callvorel/([^\">]+)[\">].*" "\\1" header "${line}")
      if(NOT header IN_LIST CONTRACT)
        file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
        string(APPEND wrong "  ${where}: callvorel/${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "files below api/ include public headers of functions:\n${wrong}")
endif()

file(MAKE_DIRECTORY ${WORK_DIR})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
foreach(header IN LISTS CONTRACT)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(unit ${WORK_DIR}/${name}.cpp)
  file(WRITE ${unit} "#include <callvorel/${header}>\n")
  execute_process(COMMAND ${CXX_COMPILER} -std=c++20 -fsyntax-only ${flags} ${unit}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "<callvorel/${header}> does not compile alone:\n${err}")
  endif()
endforeach()
