# Compiles a translation unit that includes HEADER (callvorel/HEADER) as C++17 with FLAGS, and
# expects it to fail with the library's message that C++20 is required, as its first error.
cmake_minimum_required(VERSION 3.21)

set(message "callvorel requires C++20")
file(MAKE_DIRECTORY ${WORK_DIR})
string(MAKE_C_IDENTIFIER "${HEADER}" name)
set(unit ${WORK_DIR}/${name}.cpp)
file(WRITE ${unit} "#include <callvorel/${HEADER}>\nint main() { return 0; }\n")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CXX_COMPILER} -std=c++17 -fsyntax-only ${flags} ${unit}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "<callvorel/${HEADER}> compiled as C++17 without an error")
endif()
# The first line that speaks of an error is the library's message.
string(REGEX MATCH "[^\n]*error[^\n]*" first_error "${err}")
string(FIND "${first_error}" "${message}" ours)
if(ours EQUAL -1)
  string(SUBSTRING "${err}" 0 2000 head)
  message(FATAL_ERROR "<callvorel/${HEADER}> as C++17 did not first say \"${message}\":\n${head}")
endif()
