# eat_warnings(target): strict warnings, treated as errors, for the project's own code.
function(eat_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
    # The standard C calls (fopen, getenv, strerror) stay: their _s variants are not portable.
    target_compile_definitions(${target} PRIVATE _CRT_SECURE_NO_WARNINGS)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wnon-virtual-dtor -Wold-style-cast -Werror)
  endif()
endfunction()
