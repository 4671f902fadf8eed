# The Windows installer, made by CPack's NSIS generator (makensis) from the
# MinGW build: `cpack -G NSIS` in build-windows writes
# Tarvok-<version>-win64.exe. It installs tarvok.exe and tvk.exe into
# Program Files\Tarvok with a Start menu shortcut to Tarvok, adds the
# Apps & features entry, and registers the file-manager commands below
# Software\Classes\SystemFileAssociations (which Explorer reads whether or
# not the .tvk type is registered). The four keys of Registrate stay with
# the window's buttons. The uninstaller removes all of it.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Tarvok)
set(CPACK_PACKAGE_VENDOR "Tarvok developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvok)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarvok)
set(CPACK_PACKAGE_FILE_NAME Tarvok-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_PACKAGE_NAME Tarvok)
set(CPACK_NSIS_DISPLAY_NAME Tarvok)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/win32/tarvok.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/win32/tarvok.ico)
# The Apps & features icon: the program's own.
set(CPACK_NSIS_INSTALLED_ICON_NAME tarvok.exe)
# The programs sit in the installation folder itself.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES tarvok Tarvok)
set(CPACK_NSIS_MODIFY_PATH OFF)

# Written into the NSIS script as they stand.
set(CPACK_VERBATIM_VARIABLES ON)
# A 64-bit installer for the 64-bit programs: it runs where no 32-bit
# subsystem is (Wine without wine32), and it reads and writes the registry
# where a 64-bit Windows lists programs and file-manager commands.
set(CPACK_NSIS_DEFINES [[
Target amd64-unicode
!include "FileFunc.nsh"
]])
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvok" "EstimatedSize" $0
  WriteRegStr SHCTX "Software\Classes\SystemFileAssociations\.tvk\shell\TarvokExtractHere" "" "Extract here"
  WriteRegStr SHCTX "Software\Classes\SystemFileAssociations\.tvk\shell\TarvokExtractHere\command" "" '"$INSTDIR\tarvok.exe" --extract-here "%1"'
  WriteRegStr SHCTX "Software\Classes\SystemFileAssociations\*\shell\TarvokPack" "" "Pack into a .tvk file"
  WriteRegStr SHCTX "Software\Classes\SystemFileAssociations\*\shell\TarvokPack\command" "" '"$INSTDIR\tarvok.exe" --pack "%1"'
]])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  DeleteRegKey SHCTX "Software\Classes\SystemFileAssociations\.tvk\shell\TarvokExtractHere"
  DeleteRegKey /ifempty SHCTX "Software\Classes\SystemFileAssociations\.tvk\shell"
  DeleteRegKey /ifempty SHCTX "Software\Classes\SystemFileAssociations\.tvk"
  DeleteRegKey SHCTX "Software\Classes\SystemFileAssociations\*\shell\TarvokPack"
  DeleteRegKey /ifempty SHCTX "Software\Classes\SystemFileAssociations\*\shell"
  DeleteRegKey /ifempty SHCTX "Software\Classes\SystemFileAssociations\*"
  DeleteRegKey /ifempty SHCTX "Software\Classes\SystemFileAssociations"
  DeleteRegKey SHCTX "Software\Tarvok developers\Tarvok"
  DeleteRegKey /ifempty SHCTX "Software\Tarvok developers"
]])
include(CPack)
