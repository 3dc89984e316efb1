# The window program Reelbinder. Its two windows live in a library of their own so that the
# tests drive the very widgets the program shows.
set(REELBINDER_CREDIT "Made by the Reelbinder developers" CACHE STRING "Credit line of Reelbinder's About window")
set(REELBINDER_MAIL "reelbinder@example.org" CACHE STRING "Mail address shown and opened by Reelbinder's About window")
set(REELBINDER_HOMEPAGE "https://example.org/" CACHE STRING "Web address shown and opened by Reelbinder's About window")

add_library(reelbinder_gui STATIC
  Unit1.cpp Unit1.h
  Unit2.cpp Unit2.h
  AboutPicture.cpp AboutPicture.h)
target_include_directories(reelbinder_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# eaversion public too: the tests compare the About window's version line with it.
target_link_libraries(reelbinder_gui PUBLIC moviemux eat_gui eaversion Qt6::Widgets)
set_target_properties(reelbinder_gui PROPERTIES AUTOMOC ON)
# Public, so that the tests see the same settings as the window.
target_compile_definitions(reelbinder_gui PUBLIC
  "REELBINDER_CREDIT=\"${REELBINDER_CREDIT}\""
  "REELBINDER_MAIL=\"${REELBINDER_MAIL}\""
  "REELBINDER_HOMEPAGE=\"${REELBINDER_HOMEPAGE}\"")
eat_warnings(reelbinder_gui)

add_executable(Reelbinder WIN32 ReelbinderMain.cpp)
target_link_libraries(Reelbinder PRIVATE reelbinder_gui)
eat_warnings(Reelbinder)
