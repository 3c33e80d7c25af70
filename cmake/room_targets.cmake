# The include path of each room's targets names only the rooms it may use:
# at configure time every room of the table (include_rooms.cmake) gets a
# folder of links, to its own folder and to those of the rooms it may use,
# laid out as in src/ ("cli/options/..."), so that an include of any other
# room fails to compile in the target that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/include_rooms.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/room_reach.cmake)

yenc_room_reach()
if(YENC_ROOM_PROBLEMS)
  string(REPLACE ";" "\n  " text "${YENC_ROOM_PROBLEMS}")
  message(FATAL_ERROR "The table of rooms cannot be used:\n  ${text}")
endif()

set(YENC_ROOM_INCLUDE_DIR ${PROJECT_BINARY_DIR}/room_includes)

# Links `room`'s folder into `folder`. A room that holds other rooms
# ("cli" holds "cli/options") becomes a folder of links to its other entries,
# so that the rooms inside it are seen only where they may be used.
function(yenc_link_room folder room)
  set(source ${PROJECT_SOURCE_DIR}/src/${room})
  set(inner "")
  foreach(other IN LISTS YENC_ROOMS)
    string(FIND "${other}" "${room}/" at)
    if(at EQUAL 0)
      string(LENGTH "${room}/" skip)
      string(SUBSTRING "${other}" ${skip} -1 below)
      string(REGEX REPLACE "/.*" "" top "${below}")
      list(APPEND inner ${top})
    endif()
  endforeach()
  if(NOT inner)
    get_filename_component(parent ${folder}/${room} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${folder}/${room} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${folder}/${room})
  # A new header there configures the build again, which links it too.
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
  foreach(entry IN LISTS entries)
    if(entry IN_LIST inner OR NOT (IS_DIRECTORY ${source}/${entry} OR entry MATCHES "\\.h$"))
      continue()
    endif()
    file(CREATE_LINK ${source}/${entry} ${folder}/${room}/${entry} SYMBOLIC)
  endforeach()
endfunction()

file(REMOVE_RECURSE ${YENC_ROOM_INCLUDE_DIR})
foreach(room IN LISTS YENC_ROOMS)
  string(REPLACE "/" "_" id ${room})
  foreach(reached IN LISTS YENC_ROOM_REACH_${room})
    yenc_link_room(${YENC_ROOM_INCLUDE_DIR}/${id} ${reached})
  endforeach()
endforeach()

# yenc_room_includes(TARGET ROOM): TARGET's sources are of ROOM; they see the
# rooms it may use and no other, and their warnings are errors.
function(yenc_room_includes target room)
  if(NOT room IN_LIST YENC_ROOMS)
    message(FATAL_ERROR "${target}: ${room} is no room of cmake/include_rooms.cmake")
  endif()
  string(REPLACE "/" "_" id ${room})
  target_include_directories(${target} PRIVATE ${YENC_ROOM_INCLUDE_DIR}/${id})
  target_link_libraries(${target} PRIVATE yenc_warnings)
endfunction()

# yenc_room_library(ROOM STATIC|OBJECT|INTERFACE SOURCES...): the library of
# ROOM, named yenc_<ROOM> with "_" for "/" (yenc_cli_options).
function(yenc_room_library room type)
  string(REPLACE "/" "_" id ${room})
  add_library(yenc_${id} ${type} ${ARGN})
  if(NOT type STREQUAL "INTERFACE")
    yenc_room_includes(yenc_${id} ${room})
  endif()
endfunction()
