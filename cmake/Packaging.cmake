# Installing Tarvok as a desktop program (desktop entry, icons, the MIME type
# of packed files, AppStream metainfo) and its Debian package. The programs'
# own install rules are beside their targets (cli/, ui/qt/).
include(GNUInstallDirs)

set(TARVOK_APP_ID io.github.tarvok.Tarvok)
set(TARVOK_DESCRIPTION "${PROJECT_DESCRIPTION}")
set(TARVOK_RELEASE_DATE 2026-12-16)
set(TARVOK_ICON_SIZES 16 22 24 32 48 64 128 256)

set(data_in ${PROJECT_SOURCE_DIR}/data)
set(data_out ${PROJECT_BINARY_DIR}/data)
if(EXISTS ${PROJECT_SOURCE_DIR}/ui/qt/tarvok.svg)
  set(TARVOK_ICON_SVG ${PROJECT_SOURCE_DIR}/ui/qt/tarvok.svg)
else()
  set(TARVOK_ICON_SVG ${data_in}/tarvok.svg)
endif()

configure_file(${data_in}/tarvok.desktop.in ${data_out}/tarvok.desktop @ONLY)
configure_file(${data_in}/tarvok.metainfo.xml.in ${data_out}/${TARVOK_APP_ID}.metainfo.xml @ONLY)

install(FILES ${data_out}/tarvok.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data_in}/tarvok-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tarvok.xml)
install(FILES ${data_out}/${TARVOK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARVOK_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tarvok.svg)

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
set(TARVOK_PACKAGE_MAINTAINER "Tarvok developers <tarvok@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvok)
set(CPACK_PACKAGE_VENDOR Tarvok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TARVOK_DESCRIPTION} of .tvk packed files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvok sticks several files together into one packed file (.tvk) and cuts them apart again. It is a small desktop program with one window, and tvk, its command-line companion.")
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
