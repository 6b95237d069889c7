# fb_engine_module(NAME [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine module (sources globbed); headers are included as
# "engine/<module>/X.h".
function(fb_engine_module name)
  cmake_parse_arguments(A "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(fb_engine_${name} STATIC ${_src})
  target_include_directories(fb_engine_${name} PUBLIC ${FB_SOURCE_DIR}/src)
  target_link_libraries(fb_engine_${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY FB_ENGINE_LIBS fb_engine_${name})
endfunction()

# Links libraries so that every object file is kept: components register themselves from static
# initialisers, which a plain static link would drop. The libraries are also linked normally for
# their usage requirements; the linker takes nothing twice.
function(_fb_link_whole target)
  set(_files "")
  foreach(l ${ARGN})
    list(APPEND _files "$<TARGET_FILE:${l}>")
    add_dependencies(${target} ${l})
  endforeach()
  target_link_libraries(${target} PRIVATE "-Wl,--whole-archive" ${_files} "-Wl,--no-whole-archive" ${ARGN})
endfunction()

# fb_link_modules(target [GAME] core store ...): the named engine modules (and fb_game).
function(fb_link_modules target)
  cmake_parse_arguments(A "GAME" "" "" ${ARGN})
  set(_libs "")
  if(A_GAME)
    list(APPEND _libs fb_game)
  endif()
  foreach(m ${A_UNPARSED_ARGUMENTS})
    list(APPEND _libs fb_engine_${m})
  endforeach()
  _fb_link_whole(${target} ${_libs})
endfunction()

# Every engine module and the game: the game binary, the whole-game tests and benchmarks.
function(fb_link_all target)
  get_property(_libs GLOBAL PROPERTY FB_ENGINE_LIBS)
  _fb_link_whole(${target} fb_game ${_libs})
endfunction()
