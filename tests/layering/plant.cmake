# What the planted copies of tests/layering share.

# plant_include(FILE HEADER ANGLE): puts "#include" of HEADER (in angle
# brackets if ANGLE) at the top of FILE, which need not exist yet.
function(plant_include file header angle)
  if(angle)
    set(line "#include <${header}>\n")
  else()
    set(line "#include \"${header}\"\n")
  endif()
  set(content "")
  if(EXISTS ${file})
    file(READ ${file} content)
  endif()
  file(WRITE ${file} "${line}${content}")
endfunction()

# expect_named(WHAT OUTPUT TEXT...): fails unless OUTPUT, of WHAT, names each TEXT.
function(expect_named what output)
  foreach(text IN LISTS ARGN)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} failed without naming \"${text}\":\n${output}")
    endif()
  endforeach()
endfunction()
