# The window program Reelbinder. Its two windows live in a library of their own so that the
# tests drive the very widgets the program shows.
set(REELBINDER_CREDIT "Made by the Reelbinder developers" CACHE STRING "Credit line of Reelbinder's About window")
set(REELBINDER_MAIL "reelbinder@example.org" CACHE STRING "Mail address shown and opened by Reelbinder's About window")
set(REELBINDER_HOMEPAGE "https://example.org/" CACHE STRING "Web address shown and opened by Reelbinder's About window")

add_library(eat_reelbinder_gui STATIC
  Unit1.cpp Unit1.h
  Unit2.cpp Unit2.h
  AboutPicture.cpp AboutPicture.h)
target_include_directories(eat_reelbinder_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# eat_version public too: the tests compare the About window's version line with it.
target_link_libraries(eat_reelbinder_gui PUBLIC eat_moviemux eat_gui eat_version Qt6::Widgets)
set_target_properties(eat_reelbinder_gui PROPERTIES AUTOMOC ON)
# Public, so that the tests see the same settings as the window.
target_compile_definitions(eat_reelbinder_gui PUBLIC
  "REELBINDER_CREDIT=\"${REELBINDER_CREDIT}\""
  "REELBINDER_MAIL=\"${REELBINDER_MAIL}\""
  "REELBINDER_HOMEPAGE=\"${REELBINDER_HOMEPAGE}\"")
eat_warnings(eat_reelbinder_gui)

add_executable(Reelbinder WIN32 ReelbinderMain.cpp)
target_link_libraries(Reelbinder PRIVATE eat_reelbinder_gui)
eat_warnings(Reelbinder)
