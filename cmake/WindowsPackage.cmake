# The Windows download: korvanto-VERSION-windows.zip with Korvanto.exe, korvanto-cli.exe
# and README.txt (German and English) side by side, no folder around them. Made by
# cpack in the build folder (scripts/build-windows does it); windows.Package checks it.
install(TARGETS korvanto RUNTIME DESTINATION .)
# korvanto-cli's folder comes after this one: its program is named by its file.
install(PROGRAMS $<TARGET_FILE:korvanto-cli> DESTINATION .)
install(FILES ${KORVANTO_ROOT}/res/win32/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvanto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME korvanto-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
