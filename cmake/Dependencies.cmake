# Every system library the project links, found once here. The Debian packages that provide
# them are listed in packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Multimedia MultimediaWidgets DBus Network Test)
# Qt's test library defines the absolute build and source folders of every target that links
# it (for QFINDTESTDATA, which the tests do not use). Without them the tests compile the same in
# any clone, and the compiler cache serves a clone in another folder.
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswresample libswscale libavfilter)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)

find_library(LAME_LIBRARY mp3lame REQUIRED)
find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
add_library(Lame::Lame UNKNOWN IMPORTED)
set_target_properties(Lame::Lame PROPERTIES
  IMPORTED_LOCATION ${LAME_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LAME_INCLUDE_DIR})

# Debian builds cpp-httplib as a library: its flags (TLS, compression) must match the header.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
