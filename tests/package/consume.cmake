# cmake -DSETTINGS=<file> -P consume.cmake
# Installs the tamsel build named in SETTINGS into a fresh prefix, builds the host project in
# host/ against that prefix only, and runs it. Every run starts from an empty prefix, so a file
# that is no longer installed cannot hide behind a copy left by an earlier run.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})

set(prefix ${WORK_DIR}/prefix)
set(host_build ${WORK_DIR}/host-build)
file(REMOVE_RECURSE ${prefix} ${host_build})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "package_consumer: ${what} failed (${rc}):\n${out}")
  endif()
  message(STATUS "package_consumer: ${what}: done")
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("cmake --install into ${prefix}"
  ${CMAKE_COMMAND} --install ${TAMSEL_BUILD_DIR} --prefix ${prefix})

# The host sees the fresh prefix first, then whatever prefixes this build itself was given (a Qt
# outside /usr, for instance). The environment form keeps the list out of argument splitting.
set(prefix_path ${prefix} ${HOST_EXTRA_PREFIX_PATH})
list(JOIN prefix_path ":" prefix_path)
set(ENV{CMAKE_PREFIX_PATH} "${prefix_path}")
set(configure_args
  -S ${HOST_SOURCE_DIR} -B ${host_build} -G ${HOST_GENERATOR}
  -DCMAKE_CXX_COMPILER=${HOST_CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${HOST_CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${HOST_LINK_FLAGS}")
if(HOST_MAKE_PROGRAM)
  list(APPEND configure_args -DCMAKE_MAKE_PROGRAM=${HOST_MAKE_PROGRAM})
endif()
if(HOST_BUILD_TYPE)
  list(APPEND configure_args -DCMAKE_BUILD_TYPE=${HOST_BUILD_TYPE})
endif()
run_step("configure the host" ${CMAKE_COMMAND} ${configure_args})
run_step("build the host" ${CMAKE_COMMAND} --build ${host_build})
run_step("run the host" ${host_build}/tamsel_package_host)
message("${step_output}")
