# The program: a library of everything but the entry point (the tests link it
# too), the executable, and the files that lie beside it.

add_library(tazuro_platform STATIC
  platform/Platform.h platform/Real.h platform/GbkBytes.h platform/Libraries.h
  platform/Services.cpp platform/Boxes.cpp platform/WindowManager.cpp
  platform/Signals.h platform/Signals.cpp platform/Focus.h platform/Focus.cpp)
# GBK text: the system's code pages on Windows; elsewhere iconv's GB18030 (in
# glibc itself; a library of its own on some other systems).
if(WIN32)
  target_sources(tazuro_platform PRIVATE platform/TextWindows.cpp)
else()
  find_package(Iconv REQUIRED)
  target_sources(tazuro_platform PRIVATE platform/Text.cpp)
  target_link_libraries(tazuro_platform PRIVATE Iconv::Iconv)
endif()
target_link_libraries(tazuro_platform PUBLIC Qt6::Widgets)
target_include_directories(tazuro_platform PUBLIC ${CMAKE_SOURCE_DIR})
# The sound libraries are loaded at run time, not linked: only their headers
# are used here (libmpg123, PulseAudio and ALSA on Linux, platform/LinuxAudio.cpp;
# SDL and SDL_mixer elsewhere, platform/SdlAudio.cpp).
if(TAZURO_OWN_AUDIO)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TAZURO_SOUND REQUIRED libmpg123 libpulse-simple alsa)
  target_sources(tazuro_platform PRIVATE platform/AudioMix.h platform/AudioMix.cpp platform/LinuxAudio.cpp)
  target_include_directories(tazuro_platform PRIVATE ${TAZURO_SOUND_INCLUDE_DIRS})
  target_compile_definitions(tazuro_platform PUBLIC TAZURO_OWN_AUDIO)
  find_package(Threads REQUIRED)
  target_link_libraries(tazuro_platform PRIVATE Threads::Threads)
else()
  target_sources(tazuro_platform PRIVATE platform/SdlAudio.cpp)
  target_include_directories(tazuro_platform PRIVATE
    $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
# Where Qt talks to an X server, the window-manager query asks it through xcb
# on Qt's own connection.
if(QT_FEATURE_xcb)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(tazuro_platform PRIVATE PkgConfig::XCB)
  target_compile_definitions(tazuro_platform PRIVATE TAZURO_X11)
endif()

# The drill data and the slots: below the window, they use only the platform
# and the decipher.
add_library(tazuro_data STATIC
  data/DrillData.h data/DrillData.cpp data/Slots.h data/Slots.cpp)
target_link_libraries(tazuro_data PUBLIC tazuro_platform tazuro_cipher)

add_library(tazuro_core STATIC
  app/Controls.h app/Controls.cpp app/Fonts.h app/Fonts.cpp
  app/TForm1.h app/TForm1.cpp app/Sound.cpp app/Practice.cpp app/Letters.cpp app/SlotFill.cpp
  drills/CodeEntry.cpp drills/Hints.cpp drills/SplitPicture.cpp
  window/Layouts.h window/Layouts.cpp window/FrameKeeper.h window/FrameKeeper.cpp window/HelpMenu.cpp window/TForm2.h window/TForm2.cpp)
set_target_properties(tazuro_core PROPERTIES AUTOMOC ON)
target_link_libraries(tazuro_core PUBLIC tazuro_data tazuro_platform Qt6::Widgets)
# Where Qt takes its fonts from fontconfig, the window's family names are
# looked up through it ahead of time (app/Fonts.cpp).
if(QT_FEATURE_fontconfig)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  target_link_libraries(tazuro_core PRIVATE PkgConfig::FONTCONFIG)
  target_compile_definitions(tazuro_core PUBLIC TAZURO_FONTCONFIG)
endif()
target_compile_definitions(tazuro_platform PUBLIC QT_NO_KEYWORDS)

add_executable(tazuro app/main.cpp)
target_link_libraries(tazuro PRIVATE tazuro_core)

if(WIN32)
  # The icon (the committed PNGs of tools/icon, joined into one .ico by
  # icotool, package icoutils) and the version information, as resources of
  # the .exe.
  enable_language(RC)
  find_program(TAZURO_ICOTOOL icotool REQUIRED)
  set(_icon_pngs)
  foreach(_size 16 32 48 64 128 256)
    list(APPEND _icon_pngs ${CMAKE_SOURCE_DIR}/assets/icons/tazuro-${_size}.png)
  endforeach()
  set(TAZURO_ICO ${CMAKE_CURRENT_BINARY_DIR}/tazuro.ico)
  add_custom_command(OUTPUT ${TAZURO_ICO}
    COMMAND ${TAZURO_ICOTOOL} -c -o ${TAZURO_ICO} ${_icon_pngs}
    DEPENDS ${_icon_pngs} VERBATIM)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/tazuro.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tazuro.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tazuro.rc PROPERTIES OBJECT_DEPENDS ${TAZURO_ICO})
  target_sources(tazuro PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tazuro.rc)
endif()

# The split pictures, carried inside the executable.
set(TAZURO_SPLITS_QRC ${CMAKE_SOURCE_DIR}/resources/splits.qrc)
if(EXISTS ${TAZURO_SPLITS_QRC})
  qt_add_big_resources(TAZURO_SPLIT_RESOURCES ${TAZURO_SPLITS_QRC})
  target_sources(tazuro PRIVATE ${TAZURO_SPLIT_RESOURCES})
endif()

# Data files, sounds and reference documents lie beside the executable.
file(GLOB TAZURO_ASSET_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/*.dat ${CMAKE_SOURCE_DIR}/assets/*.mp3
  ${CMAKE_SOURCE_DIR}/assets/*.wav ${CMAKE_SOURCE_DIR}/assets/*.jpg
  ${CMAKE_SOURCE_DIR}/assets/*.doc)
set(_copied)
foreach(_f IN LISTS TAZURO_ASSET_FILES)
  get_filename_component(_n ${_f} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${CMAKE_BINARY_DIR}/${_n}
    DEPENDS ${_f} VERBATIM)
  list(APPEND _copied ${CMAKE_BINARY_DIR}/${_n})
endforeach()
add_custom_target(tazuro_assets ALL DEPENDS ${_copied})
add_dependencies(tazuro tazuro_assets)
set_target_properties(tazuro PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The SDL2 and SDL2_mixer shared libraries the program loads at run time (the
# imported targets behind the packages' names); cmake/Install.cmake installs
# them on Windows.
set(TAZURO_SDL_LIBRARIES)
set(_sdl_targets)
if(NOT TAZURO_OWN_AUDIO)
  set(_sdl_targets SDL2::SDL2 SDL2_mixer::SDL2_mixer)
endif()
foreach(_sdl IN LISTS _sdl_targets)
  get_target_property(_real ${_sdl} ALIASED_TARGET)
  if(NOT _real)
    set(_real ${_sdl})
  endif()
  get_target_property(_type ${_real} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    list(APPEND TAZURO_SDL_LIBRARIES ${_real})
  else()
    message(WARNING "${_sdl} is not a shared library: the program cannot load it at run time")
  endif()
endforeach()
if(WIN32)
  # Windows looks beside the executable first; no link step copies them there.
  foreach(_lib IN LISTS TAZURO_SDL_LIBRARIES)
    add_custom_command(TARGET tazuro POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${_lib}> $<TARGET_FILE_DIR:tazuro>
      VERBATIM)
  endforeach()
endif()
