# Install layout, desktop integration and packages.
#
# The program finds every file it reads in the folder of its own executable
# (symlinks resolved), so all of them are installed into one program folder:
#
#   <prefix>/lib/tazuro/      tazuro, wb1.dat wb2.dat wb.dat wbzg.dat py.dat,
#                             Test0.mp3 Test1.mp3 abc.wav, the four reference documents
#   <prefix>/bin/tazuro       launcher: a relative symlink ../lib/tazuro/tazuro
#                             (or, with TAZURO_LAUNCHER=script, a shell script)
#   <prefix>/share/applications/io.github.tazuro.Tazuro.desktop
#   <prefix>/share/metainfo/io.github.tazuro.Tazuro.metainfo.xml
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/tazuro.png, scalable/apps/tazuro.svg
#   <prefix>/share/man/man1/tazuro.1.gz, <prefix>/share/doc/tazuro/{copyright,changelog.gz}
#   <prefix>/share/lintian/overrides/tazuro
#
# On Windows everything goes into one folder: <prefix>/tazuro.exe beside its
# files, the Qt, SDL and compiler runtime DLLs and the Qt plugins it loads;
# `cpack` makes tazuro-<version>-setup.exe (NSIS) and a zip of it
# (docs/WINDOWS.md).
#
# `cpack -G DEB` in the build folder makes the Debian package (prefix /usr).

if(NOT TARGET tazuro)
  return()
endif()

# Every file the program opens by name beside its executable.
set(TAZURO_PROGRAM_FILES
  wb1.dat wb2.dat wb.dat wbzg.dat py.dat
  Test0.mp3 Test1.mp3 abc.wav
  标准键盘键位图.jpg 数字键盘指法图.jpg 五笔字根表86版.jpg 五笔字型简述.doc)
set(_install_files)
foreach(_n IN LISTS TAZURO_PROGRAM_FILES)
  set(_f ${CMAKE_SOURCE_DIR}/assets/${_n})
  if(NOT EXISTS ${_f})
    message(FATAL_ERROR "assets/${_n} is missing: the installed program would not find it")
  endif()
  list(APPEND _install_files ${_f})
endforeach()
# Files the build copies beside the executable but the list above does not name.
foreach(_f IN LISTS TAZURO_ASSET_FILES)
  list(FIND _install_files ${_f} _i)
  if(_i LESS 0)
    list(APPEND _install_files ${_f})
  endif()
endforeach()

set(_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(TAZURO_APP_ID io.github.tazuro.Tazuro)

if(WIN32)
  # A windowed program: no console window beside it (Qt supplies WinMain).
  set_target_properties(tazuro PROPERTIES WIN32_EXECUTABLE ON)
  install(TARGETS tazuro RUNTIME DESTINATION .)
  install(FILES ${_install_files} DESTINATION .)
  # The Qt libraries the executable links.
  install(FILES $<TARGET_RUNTIME_DLLS:tazuro> DESTINATION .)
  # SDL2 and SDL2_mixer are loaded at the first sound, not linked, so no link
  # step names them (cmake/Program.cmake).
  foreach(_lib IN LISTS TAZURO_SDL_LIBRARIES)
    install(FILES $<TARGET_FILE:${_lib}> DESTINATION .)
  endforeach()
  # Qt's plugins the program loads, which no link step names either: the
  # platform (without it nothing starts), the style, and GIF for the split
  # pictures. windeployqt, where Qt has one, also adds the compiler's runtime;
  # without it (a cross-build) the plugins come from Qt's own targets.
  find_program(TAZURO_WINDEPLOYQT windeployqt
    HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${Qt6_DIR}/../../../bin"
          "${Qt6_DIR}/../../../tools/Qt6/bin"
    NO_CMAKE_FIND_ROOT_PATH)
  if(TAZURO_WINDEPLOYQT AND NOT CMAKE_CROSSCOMPILING)
    install(CODE "
      execute_process(COMMAND \"${TAZURO_WINDEPLOYQT}\" $<IF:$<CONFIG:Debug>,--debug,--release>
                              --no-translations
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tazuro.exe\"
                      RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed (\${_rc})\")
      endif()")
  else()
    foreach(_pair IN ITEMS "QWindowsIntegrationPlugin|platforms" "QWindowsVistaStylePlugin|styles"
                           "QGifPlugin|imageformats")
      string(REPLACE "|" ";" _pair ${_pair})
      list(GET _pair 0 _plugin)
      list(GET _pair 1 _dir)
      if(NOT TARGET Qt6::${_plugin})
        message(FATAL_ERROR "Qt has no ${_plugin}: the installed program would lack ${_dir}")
      endif()
      install(FILES $<TARGET_FILE:Qt6::${_plugin}> DESTINATION ${_dir})
    endforeach()
    if(MINGW)
      # The compiler's runtime libraries, from the compiler itself.
      foreach(_dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
          message(FATAL_ERROR "the compiler does not know ${_dll}")
        endif()
        install(FILES ${_path} DESTINATION .)
      endforeach()
    endif()
  endif()
  # The libraries come with their symbols (libstdc++-6.dll is 24 MB so):
  # what is installed is stripped, like the executable (CPACK_STRIP_FILES).
  if(CMAKE_STRIP)
    install(CODE "
      file(GLOB_RECURSE _dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
      foreach(_dll IN LISTS _dlls)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_dll}\" RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
          message(FATAL_ERROR \"strip failed on \${_dll}\")
        endif()
      endforeach()")
  endif()
  # tazuro-<version>-setup.exe (NSIS: a Start-menu entry and an uninstaller)
  # and a zip of the same folder for use without installing.
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_EXECUTABLES tazuro Tazuro)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_PACKAGE_NAME Tazuro)
  set(CPACK_NSIS_DISPLAY_NAME Tazuro)
  set(CPACK_NSIS_INSTALLED_ICON_NAME tazuro.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # A 64-bit installer into the 64-bit program folder (with the default 32-bit
  # stub a 64-bit-only system cannot start it).
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_RESOURCE_FILE_LICENSE ${_packaging}/copyright)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN tazuro.exe)
  # File names per generator: CPack reads this file for each.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackWindows.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"NSIS\")
  set(CPACK_PACKAGE_FILE_NAME \"tazuro-${PROJECT_VERSION}-setup\")
else()
  set(CPACK_PACKAGE_FILE_NAME \"tazuro-${PROJECT_VERSION}-win64\")
endif()
")
else()
  set(TAZURO_PROGRAM_DIR lib/tazuro CACHE STRING
      "Program folder, relative to the install prefix: the executable and every file it reads")
  set(TAZURO_LAUNCHER symlink CACHE STRING
      "What <prefix>/bin/tazuro is: 'symlink' (relative symlink) or 'script' (shell script)")
  set_property(CACHE TAZURO_LAUNCHER PROPERTY STRINGS symlink script)
  if(IS_ABSOLUTE "${TAZURO_PROGRAM_DIR}")
    message(FATAL_ERROR "TAZURO_PROGRAM_DIR must be relative to the install prefix")
  endif()

  install(TARGETS tazuro RUNTIME DESTINATION ${TAZURO_PROGRAM_DIR})
  install(FILES ${_install_files} DESTINATION ${TAZURO_PROGRAM_DIR})

  # The launcher finds the program folder relative to itself, so the installed
  # tree can be moved (DESTDIR, another prefix) as a whole.
  file(RELATIVE_PATH TAZURO_LAUNCHER_TO_PROGRAM /prefix/bin /prefix/${TAZURO_PROGRAM_DIR})
  set(_launcher_dir ${CMAKE_BINARY_DIR}/packaging/launcher)
  file(REMOVE_RECURSE ${_launcher_dir})
  file(MAKE_DIRECTORY ${_launcher_dir})
  if(TAZURO_LAUNCHER STREQUAL "symlink")
    file(CREATE_LINK ${TAZURO_LAUNCHER_TO_PROGRAM}/tazuro ${_launcher_dir}/tazuro SYMBOLIC)
    # install(FILES) installs a symlink as a symlink.
    install(FILES ${_launcher_dir}/tazuro DESTINATION bin)
  elseif(TAZURO_LAUNCHER STREQUAL "script")
    configure_file(${_packaging}/tazuro.sh.in ${_launcher_dir}/tazuro @ONLY)
    install(PROGRAMS ${_launcher_dir}/tazuro DESTINATION bin)
  else()
    message(FATAL_ERROR "TAZURO_LAUNCHER must be 'symlink' or 'script', not '${TAZURO_LAUNCHER}'")
  endif()

  install(FILES ${_packaging}/${TAZURO_APP_ID}.desktop DESTINATION share/applications)
  install(FILES ${_packaging}/${TAZURO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
  foreach(_size IN ITEMS 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/tazuro-${_size}.png
            DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME tazuro.png)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/tazuro.svg DESTINATION share/icons/hicolor/scalable/apps)

  # Manual page and changelog, compressed the way Debian wants them (gzip -9n:
  # no name, no time stamp).
  find_program(TAZURO_GZIP gzip)
  set(_doc_dir ${CMAKE_BINARY_DIR}/packaging/doc)
  if(TAZURO_GZIP)
    foreach(_pair IN ITEMS "tazuro.1|tazuro.1.gz" "changelog|changelog.gz")
      string(REPLACE "|" ";" _pair ${_pair})
      list(GET _pair 0 _in)
      list(GET _pair 1 _out)
      add_custom_command(OUTPUT ${_doc_dir}/${_out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_doc_dir}
        COMMAND ${TAZURO_GZIP} -9nc ${_packaging}/${_in} > ${_doc_dir}/${_out}
        DEPENDS ${_packaging}/${_in} VERBATIM)
    endforeach()
    add_custom_target(tazuro_docs ALL DEPENDS ${_doc_dir}/tazuro.1.gz ${_doc_dir}/changelog.gz)
    install(FILES ${_doc_dir}/tazuro.1.gz DESTINATION share/man/man1)
    install(FILES ${_doc_dir}/changelog.gz DESTINATION share/doc/tazuro)
  else()
    install(FILES ${_packaging}/tazuro.1 DESTINATION share/man/man1)
    install(FILES ${_packaging}/changelog DESTINATION share/doc/tazuro)
  endif()
  install(FILES ${_packaging}/copyright DESTINATION share/doc/tazuro)
  # Why the program folder is under /usr/lib (lintian would otherwise ask for /usr/share).
  install(FILES ${_packaging}/lintian-overrides DESTINATION share/lintian/overrides RENAME tazuro)

  if(TAZURO_BUILD_TESTS)
    # Installs the built tree into a scratch prefix and checks the layout, the
    # launcher (started from another folder it opens the data files in the
    # program folder) and the desktop files.
    add_test(NAME install_layout COMMAND ${_packaging}/check-install.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(install_layout PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()

# Packages.
set(TAZURO_PACKAGE_MAINTAINER "The Tazuro developers <tazuro@users.noreply.github.com>" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME tazuro)
set(CPACK_PACKAGE_VENDOR "The Tazuro developers")
set(CPACK_PACKAGE_CONTACT "${TAZURO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typing trainer for Wubi 86 and pinyin")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tazuro.github.io/")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tazuro)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAZURO_PACKAGE_MAINTAINER}")
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tazuro.github.io/")
# The library dependencies come from dpkg-shlibdeps (dpkg-dev). Beyond them the
# window needs a Song CJK face (libqt6gui6 carries the xcb platform plugin), and
# the sound needs libmpg123 for the music and PulseAudio's client library or
# ALSA's to play: they are loaded at the first sound, not linked, so
# dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpg123-0, libpulse0 | libasound2, fonts-arphic-uming | fonts-noto-cjk")
# xdg-open opens the reference documents from the help menu. qt6-wayland
# carries Qt's Wayland platform plugin: with it the window runs natively in a
# Wayland session (GNOME, KDE Plasma); without it Qt falls back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
# The Wubi introduction is RTF (under a .doc name).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer | abiword")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack puts it first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tazuro helps Chinese-speaking learners practise the Wubi (86 edition) and
pinyin input methods. Four large labels show four items; the learner types
the letter, digit, pinyin, radical key or Wubi code of each. Every hit plays
a short sound and brings a new item; a clock runs, and at the end the speed
in items per minute is shown.
.
Drills: letters, digits, pinyin, Wubi 86 radicals, level-one and level-two
short codes and the full codes of common characters, with hints and
pictures of how each character splits into its radicals. The help menu
holds fingering charts, the radical chart and an introduction to Wubi.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
