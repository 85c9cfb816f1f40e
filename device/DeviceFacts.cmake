# The device's facts for the build, read from device/DeviceFacts.h, where the program has
# them: korvanto_device_fact(NAME VAR) sets VAR to the value of the constant NAME. A change
# of the header configures the build anew.
function(korvanto_device_fact name var)
  set(header ${KORVANTO_ROOT}/device/DeviceFacts.h)
  set_property(DIRECTORY ${KORVANTO_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines REGEX "^constexpr [A-Z]+ ${name} = ")
  if(NOT lines MATCHES "= ([0-9]+)")
    message(FATAL_ERROR "device/DeviceFacts.h gives no decimal value for ${name}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
