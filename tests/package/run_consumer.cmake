# Configures, builds and runs the consumer (consumer/) in WORK_DIR against the library, and
# compares its output with consumer/expected_output.txt.
#   MODE=installed     installs BUILD_DIR into WORK_DIR/prefix and uses find_package; also
#                      builds the consumer by hand from the pkg-config file
#   MODE=subdirectory  uses add_subdirectory(SOURCE_DIR)
# NM is the nm of the toolchain. CONSUMER_FLAGS are the consumer's compile and link flags (the
# sanitizers, for a sanitized build).
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

function(expect_consumer_output program)
  run(${program})
  file(READ ${SOURCE_DIR}/tests/package/consumer/expected_output.txt expected)
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "${program} printed\n${run_output}\ninstead of\n${expected}")
  endif()
endfunction()

set(consumer ${SOURCE_DIR}/tests/package/consumer)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(MODE STREQUAL "installed")
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(file IN ITEMS bin/callvorel include/callvorel/scatter.hpp include/callvorel/vorel.hpp
                        include/callvorel/batch_plan.hpp include/callvorel/modulus.hpp
                        lib/cmake/callvorel/callvorelConfig.cmake
                        lib/cmake/callvorel/callvorelConfigVersion.cmake
                        lib/pkgconfig/callvorel.pc)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the installation has no ${file}")
    endif()
  endforeach()
  run(${prefix}/bin/callvorel --version)
  # The library is the numbers alone: one archive, one exported target, and nothing in it that
  # writes the program's records or ends the process.
  file(GLOB archives RELATIVE ${prefix}/lib ${prefix}/lib/*.a)
  if(NOT archives STREQUAL "libcallvorel_scattering.a")
    message(FATAL_ERROR "the installation has the archives ${archives}")
  endif()
  file(GLOB target_files ${prefix}/lib/cmake/callvorel/callvorelTargets*.cmake)
  foreach(file IN LISTS target_files)
    file(READ ${file} targets)
    if(targets MATCHES "textio|callvorel_driver")
      message(FATAL_ERROR "${file} exports more than callvorel::scattering")
    endif()
  endforeach()
  run(${NM} -C ${prefix}/lib/libcallvorel_scattering.a)
  string(REGEX MATCHALL "[^\n]*(textio::|driver::| U (exit|_exit|_Exit|abort|quick_exit)\n)[^\n]*"
         foreign "${run_output}")
  if(foreign)
    message(FATAL_ERROR "the library refers to the program's side:\n${foreign}")
  endif()
  # The package accepts requests of its major version only.
  foreach(wanted IN ITEMS 0.9 2.0)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/build-${wanted}
                            -DCMAKE_PREFIX_PATH=${prefix} -DCALLVOREL_VERSION_WANTED=${wanted}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(FATAL_ERROR "find_package(callvorel ${wanted}) accepted version 1.0.0")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}")
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
  expect_consumer_output(${WORK_DIR}/build/app)
  expect_consumer_output(${WORK_DIR}/build/app_former_names)

  find_program(PKG_CONFIG pkg-config)
  if(PKG_CONFIG)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    run(${PKG_CONFIG} --cflags --libs callvorel)
    separate_arguments(flags UNIX_COMMAND "${run_output}")
    separate_arguments(consumer_flags UNIX_COMMAND "${CONSUMER_FLAGS}")
    run(${CXX_COMPILER} -std=c++20 ${consumer_flags} ${consumer}/main.cpp ${flags}
        -o ${WORK_DIR}/app-pkg-config)
    expect_consumer_output(${WORK_DIR}/app-pkg-config)
    foreach(header IN ITEMS vorel.hpp scatter64.hpp)
      run(${CMAKE_COMMAND} -DHEADER=${header} -DCXX_COMPILER=${CXX_COMPILER} "-DFLAGS=${flags}"
          -DWORK_DIR=${WORK_DIR}/older_standard
          -P ${SOURCE_DIR}/tests/package/older_standard.cmake)
    endforeach()
  endif()
elseif(MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/build -DCALLVOREL_SOURCE_DIR=${SOURCE_DIR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 8)
  expect_consumer_output(${WORK_DIR}/build/app)
  expect_consumer_output(${WORK_DIR}/build/app_former_names)
else()
  message(FATAL_ERROR "MODE must be installed or subdirectory")
endif()
