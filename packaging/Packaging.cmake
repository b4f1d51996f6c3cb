# The Debian package: manual pages, AppStream metainfo, the files Debian wants
# beside every package, and CPack's DEB generator.
#   cmake --build build --target package   ->  build/sonivex_<version>_amd64.deb
# Included from the top level before the subdirectories, so the directory
# permissions below hold for every install rule.

# Directories in the package as Debian has them, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(SONIVEX_APPSTREAM_ID io.github.sonivex.sonivex)
set(sonivex_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/sonivex)
set(sonivex_gen_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${sonivex_gen_dir})

# Manual pages from their scdoc source, gzipped as Debian installs them. The
# ordinary build does without them when scdoc is missing; only the package
# insists (see package-checks.cmake).
find_program(SCDOC_EXECUTABLE scdoc)
if(SCDOC_EXECUTABLE)
  set(man_pages)
  foreach(page sonivex.1 sonivex-render.1 sonivex-analyse.1)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
    set(page_file ${sonivex_gen_dir}/${page})
    add_custom_command(
      OUTPUT ${page_file}.gz
      COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_EXECUTABLE} ${source} ${page_file}
      COMMAND gzip -9nf ${page_file}
      DEPENDS ${source}
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND man_pages ${page_file}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc not found: no manual pages, and no package (apt-get install scdoc)")
endif()

if(SONIVEX_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${SONIVEX_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The copyright file and the changelog under the names Debian gives them in a
# native package (one whose version has no Debian revision).
add_custom_command(
  OUTPUT ${sonivex_gen_dir}/changelog.gz
  COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/changelog
          ${sonivex_gen_dir}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${sonivex_gen_dir}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${sonivex_gen_dir}/changelog.gz
        DESTINATION ${sonivex_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonivex)
# All four parts, so the package, sonivex-render --version and the metainfo
# name one version.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonivex developers")
set(CPACK_PACKAGE_CONTACT "Sonivex developers <dev@sonivex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact, gapless test signals for listening tests")
set(CPACK_PACKAGE_DESCRIPTION
    "Sonivex plays one of seven test signals endlessly and without gaps, as PCM at
44,100 Hz, 16 bits, stereo, for listening tests of audio equipment: white
noise, a 441 Hz square wave, a 1,050 Hz tone in phase and in antiphase, and
three two-tone intermodulation signals. A slider attenuates its own stream
by 0 to 80 dB in 1 dB steps; the samples are never scaled.

sonivex-render writes the same signals to a WAV or raw file, or to a pipe
for playback on a machine without a display. sonivex-analyse tells, from a
WAV recording of one made anywhere, whether every sample arrived unchanged,
and if not, what became of it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the window needs Qt's
# platform plugins (X11), and GNOME on Wayland wants Qt's Wayland plugin.
# The fixed layout needs a font as narrow as its design font: with only
# DejaVu Sans, as on a plain system, the captions are cut; Liberation Sans
# fits (ui/form_font.cpp picks it).
# The graph's observer loads PipeWire's client modules (its protocol, the
# profiler's) and SPA's support plugins at run time; its library is named
# with t64 from Debian 13 on.
# CPack adds the shared-library dependencies behind these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation, libpipewire-0.3-0t64 | libpipewire-0.3-0, libpipewire-0.3-modules, libspa-0.2-modules")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by package-checks.cmake when cpack runs.
set(CPACK_SONIVEX_MAN_TOOL "${SCDOC_EXECUTABLE}")
set(CPACK_SONIVEX_GUI "${SONIVEX_BUILD_GUI}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
include(CPack)
