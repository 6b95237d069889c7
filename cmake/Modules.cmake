# fb_engine_module(NAME SOURCES... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine module; headers are included as "engine/<module>/X.h".
function(fb_engine_module name)
  cmake_parse_arguments(A "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(fb_engine_${name} STATIC ${_src})
  target_include_directories(fb_engine_${name} PUBLIC ${FB_SOURCE_DIR}/src)
  target_link_libraries(fb_engine_${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY FB_ENGINE_LIBS fb_engine_${name})
endfunction()

# Links every module into an executable whole, so that components registered by static
# initialisers in any module are present.
function(fb_link_all target)
  get_property(_libs GLOBAL PROPERTY FB_ENGINE_LIBS)
  set(_whole "")
  if(TARGET fb_game)
    list(APPEND _whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,fb_game>")
  endif()
  foreach(l ${_libs})
    list(APPEND _whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${l}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${_whole})
endfunction()

# fb_link_modules(target core store ...): whole-archive links the named engine modules (and
# fb_game when GAME is given).
function(fb_link_modules target)
  cmake_parse_arguments(A "GAME" "" "" ${ARGN})
  set(_whole "")
  if(A_GAME)
    list(APPEND _whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,fb_game>")
  endif()
  foreach(m ${A_UNPARSED_ARGUMENTS})
    list(APPEND _whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,fb_engine_${m}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${_whole})
endfunction()
