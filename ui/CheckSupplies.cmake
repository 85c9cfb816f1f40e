# cmake -DNM=nm -DLIBRARY=lib.a -DLISTS=NAME[+NAME] -DNAMES=a,b,... [-DSTAMP=file]
#   -P CheckSupplies.cmake
# Fails, naming the lists and what is missing, unless LIBRARY defines every name of
# NAMES as a function (Class::Member for a member; NAMEA counts for NAME).
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${LISTS}: ${NM} could not read ${LIBRARY}")
endif()

# "0000000000000010 T CWnd::ShowWindow(int)" -> "CWnd::ShowWindow"
string(REGEX MATCHALL "[0-9a-fA-F]+ [TW] [^\n(]+" lines "${symbols}")
set(defined "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]+ [TW] " "" name "${line}")
  string(REGEX REPLACE "\\[abi:[^]]*\\]$" "" name "${name}")
  list(APPEND defined "${name}")
endforeach()

string(REPLACE "," ";" NAMES "${NAMES}")
set(missing "")
foreach(name IN LISTS NAMES)
  set(ansi_name "${name}A")
  if(NOT name IN_LIST defined AND NOT ansi_name IN_LIST defined)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  get_filename_component(library_name ${LIBRARY} NAME)
  # Unwrapped, one line, so that it can be searched for.
  message(NOTICE "${LISTS}: ${library_name} does not define ${missing}")
  message(FATAL_ERROR "${LISTS}: ${library_name} lacks what its binding must supply")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
