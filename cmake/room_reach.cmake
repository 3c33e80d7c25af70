# yenc_room_reach(): for each room of the table (include_rooms.cmake),
# YENC_ROOM_REACH_<room> lists what it may include: itself, the rooms it uses,
# and what those may include. A room used before it is listed would allow a
# cycle; each such use is named in YENC_ROOM_PROBLEMS.
function(yenc_room_reach)
  set(problems "")
  set(listed "")
  foreach(room IN LISTS YENC_ROOMS)
    set(reach_${room} ${room})
    foreach(used IN LISTS YENC_ROOM_USES_${room})
      if(used IN_LIST listed)
        list(APPEND reach_${room} ${reach_${used}})
      else()
        list(APPEND problems "the table lets ${room} use ${used}, which is not listed before it")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES reach_${room})
    list(APPEND listed ${room})
    set(YENC_ROOM_REACH_${room} ${reach_${room}} PARENT_SCOPE)
  endforeach()
  set(YENC_ROOM_PROBLEMS ${problems} PARENT_SCOPE)
endfunction()
