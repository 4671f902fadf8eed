# The Windows installer, made by CPack's NSIS generator (makensis) from the
# MinGW build and the script cmake/NSIS.template.in: `cpack -G NSIS` in
# build-windows writes Tarvok-<version>-win64.exe. It installs tarvok.exe
# and tvk.exe into Program Files\Tarvok (an upgrade into the existing
# install's folder) with a Start menu shortcut to Tarvok and a Send To
# entry, adds the Apps & features entry, registers the .tvk type for the
# machine and Explorer's commands, puts tarvok.exe in App Paths and, unless
# unticked (or /NOPATH), the folder on the PATH. The uninstaller removes all
# of it, and Registrate's keys where they open this install.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Tarvok)
set(CPACK_PACKAGE_VENDOR "Tarvok developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvok)
set(CPACK_PACKAGE_FILE_NAME Tarvok-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/win32/tarvok.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/win32/tarvok.ico)
# The programs sit in the installation folder itself.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)

# Written into the NSIS script as they stand.
set(CPACK_VERBATIM_VARIABLES ON)
# The script is the project's own (cmake/NSIS.template.in): CPack's writes
# NoModify and NoRepair as strings, no InstallLocation, and removes the
# files of a running program as far as it can and reports success.
list(PREPEND CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
include(CPack)
