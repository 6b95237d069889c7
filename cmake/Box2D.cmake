# Box2D, built from Debian's source package with the project's own flags, so that its rotations
# use the engine's portable sine, cosine and arc tangent (src/engine/physics/Box2DMath.h) and a
# flight comes out the same on every machine and in the browser build. scripts/setup.sh fetches
# the source into the dependency cache (scripts/debian-source.sh box2d).
if(DEFINED ENV{FB_DEPS_CACHE})
  set(_fb_deps "$ENV{FB_DEPS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_fb_deps "$ENV{XDG_CACHE_HOME}/flingbody")
else()
  set(_fb_deps "$ENV{HOME}/.cache/flingbody")
endif()
set(FB_BOX2D_SOURCE_DIR "${_fb_deps}/src/box2d" CACHE PATH "Box2D's unpacked Debian source package")
if(NOT EXISTS "${FB_BOX2D_SOURCE_DIR}/src/dynamics/b2_world.cpp")
  message(FATAL_ERROR "Box2D's source is not at ${FB_BOX2D_SOURCE_DIR}: run scripts/setup.sh "
                      "(it runs scripts/debian-source.sh box2d) or set FB_BOX2D_SOURCE_DIR")
endif()
file(GLOB_RECURSE _fb_box2d_src CONFIGURE_DEPENDS "${FB_BOX2D_SOURCE_DIR}/src/*.cpp")
add_library(fb_box2d STATIC ${_fb_box2d_src})
target_include_directories(fb_box2d SYSTEM PUBLIC "${FB_BOX2D_SOURCE_DIR}/include")
target_include_directories(fb_box2d PRIVATE "${FB_BOX2D_SOURCE_DIR}/src")
# Everything that includes Box2D's headers gets the mapping too: b2Rot is inline.
target_compile_options(fb_box2d PUBLIC "SHELL:-include ${CMAKE_SOURCE_DIR}/src/engine/physics/Box2DMath.h")
target_compile_options(fb_box2d PRIVATE -w)
# The portable functions live in the core module.
target_link_libraries(fb_box2d PUBLIC fb_engine_core)
add_library(box2d::box2d ALIAS fb_box2d)
if(FB_SANITIZE OR FB_FUZZ)
  # Box2D 2.4.1 reads a joint's type after running its destructor (b2Joint::Destroy), which
  # UBSan's dynamic-type check reports; the memory is still the joint's, and the library is
  # otherwise checked like our own code.
  target_compile_options(fb_box2d PRIVATE -fno-sanitize=vptr)
endif()
