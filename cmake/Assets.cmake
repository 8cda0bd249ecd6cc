# Fonts come from Debian packages at build time; nothing is committed.
set(AMIRI_DIR "/usr/share/fonts/opentype/fonts-hosny-amiri" CACHE PATH "Amiri font folder")
set(MATERIAL_ICONS_FONT "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
    CACHE FILEPATH "Material Icons font")
set(QT_TRANSLATIONS_DIR "/usr/share/qt6/translations" CACHE PATH "Qt's own translations")

set(INVENTAIRE_ASSET_FILES)
set(_asset_sources
    "${AMIRI_DIR}/Amiri-Regular.ttf" "${AMIRI_DIR}/Amiri-Bold.ttf" "${MATERIAL_ICONS_FONT}"
    "${QT_TRANSLATIONS_DIR}/qtbase_fr.qm" "${QT_TRANSLATIONS_DIR}/qtbase_ar.qm")
set(_asset_targets
    "polices/Amiri-Regular.ttf" "polices/Amiri-Bold.ttf" "polices/MaterialIcons-Regular.ttf"
    "traductions/qtbase_fr.qm" "traductions/qtbase_ar.qm")
foreach(src dest IN ZIP_LISTS _asset_sources _asset_targets)
    if(NOT EXISTS "${src}")
        message(FATAL_ERROR "Missing ${src}: run scripts/setup.sh to install the Debian packages")
    endif()
    set(out "${INVENTAIRE_DATA_DIR}/assets/${dest}")
    add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${src}" "${out}"
        DEPENDS "${src}" VERBATIM)
    list(APPEND INVENTAIRE_ASSET_FILES "${out}")
endforeach()
add_custom_target(assets ALL DEPENDS ${INVENTAIRE_ASSET_FILES})
