# The Windows installer, korvanto-VERSION-setup.exe in the build folder, made by Debian's
# NSIS (makensis) from cmake/installer.nsi with the programs, README.txt, the icon and
# the version block's defines that korvanto-makerc writes beside the resource script
# (res/CMakeLists.txt). windows.Installer installs, runs and uninstalls it under Wine.
find_program(KORVANTO_MAKENSIS makensis REQUIRED DOC "NSIS, for the Windows installer")
set(KORVANTO_SETUP ${CMAKE_BINARY_DIR}/korvanto-${PROJECT_VERSION}-setup.exe)
add_custom_command(
  OUTPUT ${KORVANTO_SETUP}
  COMMAND ${KORVANTO_MAKENSIS} -V2 -INPUTCHARSET UTF8
          -DKORVANTO_DEFINES=${CMAKE_BINARY_DIR}/res/korvanto.nsh
          -DKORVANTO_ICON=${CMAKE_BINARY_DIR}/res/korvanto.ico
          -DKORVANTO_EXE=$<TARGET_FILE:korvanto>
          -DKORVANTO_CLI_EXE=$<TARGET_FILE:korvanto-cli>
          -DKORVANTO_README=${KORVANTO_ROOT}/res/win32/README.txt
          -DKORVANTO_OUTFILE=${KORVANTO_SETUP}
          ${KORVANTO_ROOT}/cmake/installer.nsi
  DEPENDS korvanto korvanto-cli ${KORVANTO_ROOT}/cmake/installer.nsi
          ${KORVANTO_ROOT}/res/win32/README.txt
  COMMENT "The installer korvanto-${PROJECT_VERSION}-setup.exe (makensis)"
  VERBATIM)
add_custom_target(korvanto_setup ALL DEPENDS ${KORVANTO_SETUP})
