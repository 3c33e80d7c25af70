# Plants one wrong include (or a use in the table) in a copy of the source
# tree and its table of rooms, then fails unless the include check refuses
# the copy and names each EXPECTED text ("|" between several).
#
#   cmake -DSOURCE_DIR=<src> -DTABLE=<include_rooms.cmake> -DCHECK=<check_includes.cmake>
#         -DWORK_DIR=<scratch folder> -DEXPECTED=<text>
#         [-DFILE=<file in src> -DHEADER=<header> [-DANGLE=ON]] [-DUSE=<room>:<used room>]
#         [-DEXCEPTION=<file: header>] -P planted_include.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/plant.cmake)

foreach(required SOURCE_DIR TABLE CHECK WORK_DIR EXPECTED)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "planted_include.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR}/src)
file(READ ${TABLE} table)

if(FILE)
  plant_include(${WORK_DIR}/src/${FILE} "${HEADER}" "${ANGLE}")
endif()
if(USE)
  string(REPLACE ":" ";" use "${USE}")
  list(GET use 0 room)
  list(GET use 1 used)
  string(APPEND table "\nlist(APPEND YENC_ROOM_USES_${room} ${used})\n")
endif()
if(EXCEPTION)
  string(APPEND table "\nlist(APPEND YENC_ROOM_EXCEPTIONS \"${EXCEPTION}\")\n")
endif()
file(WRITE ${WORK_DIR}/include_rooms.cmake "${table}")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/src -DROOMS=${WORK_DIR}/include_rooms.cmake
                        -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the include check passed the planted copy:\n${output}")
endif()
string(REPLACE "|" ";" expected "${EXPECTED}")
expect_named("the include check" "${output}" ${expected})
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "refused as expected:\n${output}")
