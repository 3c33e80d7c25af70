# Plants one wrong include in a copy of the project, configures the copy as
# this build is configured, then fails unless building the one TARGET that
# holds the file fails on that include: each room's include path names only
# the rooms it may use, so the full build's include check is not needed to
# catch it.
#
#   cmake -DPROJECT=<source dir> -DWORK_DIR=<scratch folder> -DFILE=<file in src> -DHEADER=<header>
#         -DTARGET=<target> -DGENERATOR=<generator> [-DTOOLCHAIN=<file>] [-DCOMPILER=<c++>]
#         -P planted_build.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/plant.cmake)

foreach(required PROJECT WORK_DIR FILE HEADER TARGET GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "planted_build.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/project)
foreach(entry CMakeLists.txt cmake src docs README.md LICENSE CHANGELOG.md)
  file(COPY ${PROJECT}/${entry} DESTINATION ${WORK_DIR}/project)
endforeach()
plant_include(${WORK_DIR}/project/src/${FILE} "${HEADER}" "")

set(options -G ${GENERATOR} -DYENC_BUILD_TESTS=OFF)
if(TOOLCHAIN)
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
elseif(COMPILER)
  list(APPEND options -DCMAKE_CXX_COMPILER=${COMPILER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/build ${options}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the planted copy does not configure:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ${TARGET} -j 2
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built with ${FILE} including \"${HEADER}\":\n${output}")
endif()
expect_named(${TARGET} "${output}" "src/${FILE}" "${HEADER}")
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${TARGET} refused ${FILE} including \"${HEADER}\" as expected")
