# Sanitized builds: INVENTAIRE_SANITIZE names the sanitizers, as GCC's
# -fsanitize= takes them (for example "address,undefined"). Every target of
# the project links project_options, so the flags reach all of them; an
# undefined-behaviour report stops the program instead of going on.
# scripts/test-sanitizers.sh configures such a build in build-asan.

set(INVENTAIRE_SANITIZE "" CACHE STRING
    "Sanitizers for every project target, as -fsanitize= takes them (empty: none)")

if(INVENTAIRE_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(WARNING "INVENTAIRE_SANITIZE is meant for GCC; ${CMAKE_CXX_COMPILER_ID} may read the flags differently")
    endif()
    set(_inventaire_sanitize_flags "-fsanitize=${INVENTAIRE_SANITIZE}" -fno-omit-frame-pointer)
    if(INVENTAIRE_SANITIZE MATCHES "undefined")
        list(APPEND _inventaire_sanitize_flags -fno-sanitize-recover=undefined)
    endif()
    target_compile_options(project_options INTERFACE ${_inventaire_sanitize_flags})
    target_link_options(project_options INTERFACE ${_inventaire_sanitize_flags})
    message(STATUS "Sanitizers: ${INVENTAIRE_SANITIZE}")
endif()
