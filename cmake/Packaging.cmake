# Installing Tarvok as a desktop program (desktop entry, icons, the MIME type
# of packed files, AppStream metainfo), its manual pages, the completion of
# tvk for bash, and its Debian package. The programs' own install rules are
# beside their targets (cli/, ui/qt/).
include(GNUInstallDirs)

set(TARVOK_APP_ID io.github.tarvok.Tarvok)
set(TARVOK_DESCRIPTION "${PROJECT_DESCRIPTION}")
set(TARVOK_RELEASE_DATE 2026-12-16)
set(TARVOK_ICON_SIZES 16 22 24 32 48 64 128 256)

set(data_in ${PROJECT_SOURCE_DIR}/data)
set(data_out ${PROJECT_BINARY_DIR}/data)
set(TARVOK_ICON_SVG ${PROJECT_SOURCE_DIR}/ui/qt/tarvok.svg)

configure_file(${data_in}/tarvok.desktop.in ${data_out}/tarvok.desktop @ONLY)
configure_file(${data_in}/tarvok.metainfo.xml.in ${data_out}/${TARVOK_APP_ID}.metainfo.xml @ONLY)

install(FILES ${data_out}/tarvok.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data_in}/tarvok-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tarvok.xml)
install(FILES ${data_out}/${TARVOK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARVOK_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tarvok.svg)
# The file managers' Extract here and Pack commands (Dolphin, Nemo,
# FileManager-Actions for Caja and PCManFM, a python3-nautilus extension).
install(DIRECTORY ${data_in}/file-manager/ DESTINATION ${CMAKE_INSTALL_DATADIR})

# The manual pages, the changelog and the copyright file of the package, and
# the completion of tvk's arguments for bash.
set(TARVOK_PACKAGE_MAINTAINER "Tarvok developers <tarvok@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(TARVOK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarvok)

# LICENSE as the body of a license paragraph: every line indented by one
# blank, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" license_start)
string(SUBSTRING "${license}" ${license_start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n" "\n " license "${license}")
string(REPLACE "\n \n" "\n .\n" license "${license}")
set(TARVOK_LICENSE_BODY " ${license}")
configure_file(${data_in}/copyright.in ${data_out}/copyright @ONLY)
install(FILES ${data_out}/copyright DESTINATION ${TARVOK_DOC_DIR})

# Debian expects manual pages and changelogs compressed with gzip -9n: the
# best compression, and no name or time stamp in the header.
find_program(TARVOK_GZIP gzip REQUIRED)
set(gzipped)
configure_file(${data_in}/changelog ${data_out}/changelog COPYONLY)
foreach(page tvk.1 tarvok.1)
  configure_file(${data_in}/${page}.in ${data_out}/${page} @ONLY)
endforeach()
foreach(file changelog tvk.1 tarvok.1)
  add_custom_command(OUTPUT ${data_out}/${file}.gz
    COMMAND ${TARVOK_GZIP} -9nkf ${data_out}/${file}
    DEPENDS ${data_out}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND gzipped ${data_out}/${file}.gz)
endforeach()
add_custom_target(tarvok_docs ALL DEPENDS ${gzipped})
install(FILES ${data_out}/changelog.gz DESTINATION ${TARVOK_DOC_DIR})
install(FILES ${data_out}/tvk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET tarvok)
  install(FILES ${data_out}/tarvok.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${data_in}/tvk.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tvk)

# The icon in the fixed sizes of the hicolor theme, drawn from the SVG.
find_program(TARVOK_RSVG_CONVERT rsvg-convert)
if(TARVOK_RSVG_CONVERT)
  set(pngs)
  foreach(size IN LISTS TARVOK_ICON_SIZES)
    set(png ${data_out}/icons/${size}x${size}/tarvok.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${data_out}/icons/${size}x${size}
      COMMAND ${TARVOK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TARVOK_ICON_SVG}
      DEPENDS ${TARVOK_ICON_SVG}
      COMMENT "Drawing the ${size}x${size} icon")
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tarvok_icons ALL DEPENDS ${pngs})
else()
  message(WARNING "rsvg-convert not found (package librsvg2-bin): only the SVG icon is installed")
endif()

# The Debian package. dpkg's triggers rebuild the MIME and desktop caches.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvok)
set(CPACK_PACKAGE_VENDOR Tarvok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TARVOK_DESCRIPTION} of .tvk packed files")
# Lines of the long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvok sticks several files together into one packed file (.tvk) and cuts\n"
    "them apart again. It is a small desktop program with one window, and tvk,\n"
    "its command-line companion.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVOK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG image plugin draws the window's icon; as a plugin it is not found
# among the linked libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Qt's own dialogs speak the user's language with its translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "shared-mime-info, desktop-file-utils, hicolor-icon-theme, qt6-translations-l10n")
include(CPack)
