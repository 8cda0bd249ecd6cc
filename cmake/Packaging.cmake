# Installation and the Debian package (scripts/package.sh): the host and its
# data folder under /usr/lib/inventaire, a launcher /usr/bin/inventaire, the
# desktop entry and its icons. The fonts and Qt's translations are links to
# the files of their Debian packages, which the package depends on.

set(INVENTAIRE_INSTALL_DIR "lib/inventaire")

install(TARGETS inventaire RUNTIME DESTINATION "${INVENTAIRE_INSTALL_DIR}")
install(TARGETS app LIBRARY DESTINATION "${INVENTAIRE_INSTALL_DIR}/data")
install(TARGETS printservice LIBRARY DESTINATION "${INVENTAIRE_INSTALL_DIR}/data")
install(TARGETS pdfmaps LIBRARY DESTINATION "${INVENTAIRE_INSTALL_DIR}/data")

# The links are relative (from where the package puts them to the file of
# the other package), as Debian wants a link within /usr.
foreach(src dest IN ZIP_LISTS _asset_sources _asset_targets)
    install(CODE "
        set(installed \"\${CMAKE_INSTALL_PREFIX}/${INVENTAIRE_INSTALL_DIR}/data/assets/${dest}\")
        get_filename_component(installedFolder \"\${installed}\" DIRECTORY)
        file(RELATIVE_PATH target \"\${installedFolder}\" \"${src}\")
        set(link \"\$ENV{DESTDIR}\${installed}\")
        get_filename_component(folder \"\${link}\" DIRECTORY)
        file(MAKE_DIRECTORY \"\${folder}\")
        file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)")
endforeach()

install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${INVENTAIRE_INSTALL_DIR}/inventaire\" \"\${bin}/inventaire\" SYMBOLIC)")

install(FILES "${CMAKE_SOURCE_DIR}/packaging/inventaire.desktop" DESTINATION share/applications)

# The package's copyright file, its changelog and the manual page, the two
# last compressed as Debian wants them (gzip -9n: no name or time stamp
# inside, so the same bytes at every build). The changelog's latest entry
# is the program's version.
file(STRINGS "${CMAKE_SOURCE_DIR}/packaging/changelog" _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^inventaire \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the latest entry is not version ${PROJECT_VERSION}: ${_changelog_top}")
endif()
set(_package_docs)
foreach(name changelog inventaire.1)
    set(gzipped "${CMAKE_BINARY_DIR}/packaging/${name}.gz")
    add_custom_command(OUTPUT "${gzipped}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh "${CMAKE_SOURCE_DIR}/packaging/${name}" "${gzipped}"
        DEPENDS "${CMAKE_SOURCE_DIR}/packaging/${name}" VERBATIM)
    list(APPEND _package_docs "${gzipped}")
endforeach()
add_custom_target(package_docs ALL DEPENDS ${_package_docs})
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION share/doc/inventaire)
install(FILES "${CMAKE_BINARY_DIR}/packaging/inventaire.1.gz" DESTINATION share/man/man1)

# The icons, drawn from the icon font when the package is made.
set(INVENTAIRE_ICONS_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")
add_custom_command(OUTPUT "${INVENTAIRE_ICONS_DIR}/256x256/apps/inventaire.png"
    COMMAND inventaire_icons "${INVENTAIRE_DATA_DIR}/assets" "${INVENTAIRE_ICONS_DIR}"
    DEPENDS inventaire_icons assets VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS "${INVENTAIRE_ICONS_DIR}/256x256/apps/inventaire.png")
install(DIRECTORY "${INVENTAIRE_ICONS_DIR}" DESTINATION share/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inventaire)
set(CPACK_PACKAGE_VENDOR "NORDAVEL")
set(CPACK_PACKAGE_CONTACT "NORDAVEL <inventaire@nordavel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Material inventory of a public administration")
# Lines of at most 80 characters, as Debian reads a description.
set(CPACK_PACKAGE_DESCRIPTION
    "Products, purchase vouchers with lots and expiry dates, inventory numbers,\nhand-overs to offices, returns and write-offs, balances, expiry alerts,\nprinted A4 vouchers and backups; French and Arabic.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: fonts, Qt's translations,
# platform plugins and the spreadsheet library (loaded by the first export).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-hosny-amiri, fonts-material-design-icons-iconfont, qt6-translations-l10n, qt6-qpa-plugins, libxlsxwriter4")
# The shared libraries of the package's own folder (the module) are found by
# shlibdeps through this path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${INVENTAIRE_DATA_DIR}")
include(CPack)
