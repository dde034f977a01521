# Installing novelfetch the way a desktop expects (the program and its demo site's module, its
# icons in the hicolor theme, a menu entry, AppStream metainfo, manual pages, bash completion,
# the copyright and changelog Debian asks for) and packing that into a .deb with CPack.
# scripts/package builds it.
include(GNUInstallDirs)

install(TARGETS novelfetch novelfetch-demo-site RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The demo site `novelfetch --demo` opens; the program looks for it there from its own folder.
install(TARGETS novelfetch-demo LIBRARY DESTINATION ${NOVELFETCH_DEMO_MODULE_DIR})

set(nf_icon_dir "${PROJECT_SOURCE_DIR}/assets/icons")
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${nf_icon_dir}/novelfetch-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME novelfetch.png)
endforeach()
install(FILES "${nf_icon_dir}/novelfetch.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/novelfetch.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/org.novelfetch.novelfetch.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/novelfetch.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME novelfetch)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Debian keeps manual pages and changelogs compressed, without a name or time stamp inside
# (gzip -n), so that the package is the same at every build.
find_program(NF_GZIP gzip REQUIRED)
set(nf_compressed_dir "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${nf_compressed_dir}")
foreach(source novelfetch.1 novelfetch-demo-site.1 changelog)
  set(input "${PROJECT_SOURCE_DIR}/packaging/${source}")
  execute_process(COMMAND "${NF_GZIP}" -9 -n -c "${input}"
                  OUTPUT_FILE "${nf_compressed_dir}/${source}.gz" COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
endforeach()
install(FILES "${nf_compressed_dir}/novelfetch.1.gz" "${nf_compressed_dir}/novelfetch-demo-site.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${nf_compressed_dir}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME novelfetch)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# A placeholder until the project has a mail domain of its own: lintian refuses a host
# without one (localhost).
set(CPACK_PACKAGE_CONTACT "novelfetch developers <novelfetch@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the binaries themselves; the Chinese texts want a font
# that holds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Chinese texts (the folder browser, the notices' buttons) come from its translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The summary line comes from the project's description; this is the text under it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "novelfetch searches a web-novel site by keyword, lists the books it finds,\n"
       "works out each book's whole-text download address and saves the book into\n"
       "a folder of your choice. It opens a window, or does the same job on the\n"
       "command line; novelfetch --demo runs it against a built-in demo site.")
include(CPack)
