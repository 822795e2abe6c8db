# The third-party libraries of the native programs, as tegn::png,
# tegn::zlib and tegn::freetype.
#
# With TEGN_STATIC_LIBS (the default for the optimised build) they are
# Debian's static archives of the same libraries, linked into each program:
# tegn and tegn-convert then load nothing at their start but the C library
# and libm, and a PNG is written with no library to load. The sanitizer and
# fuzz builds take the shared libraries, as do builds where an archive is
# missing (with a note).
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)

set(static_default ON)
if(TEGN_SANITIZE OR TEGN_FUZZ)
  set(static_default OFF)
endif()
option(TEGN_STATIC_LIBS "Link libpng, zlib and FreeType from their static archives" ${static_default})

add_library(tegn::zlib INTERFACE IMPORTED GLOBAL)
add_library(tegn::png INTERFACE IMPORTED GLOBAL)
add_library(tegn::freetype INTERFACE IMPORTED GLOBAL)

set(use_static OFF)
if(TEGN_STATIC_LIBS)
  set(use_static ON)
  foreach(lib z png16 freetype brotlidec brotlicommon)
    find_library(TEGN_ARCHIVE_${lib} NAMES lib${lib}.a)
    if(NOT TEGN_ARCHIVE_${lib})
      message(NOTICE "lib${lib}.a not found: linking the shared libraries")
      set(use_static OFF)
    endif()
  endforeach()
endif()

if(use_static)
  set_target_properties(tegn::zlib PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZLIB_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${TEGN_ARCHIVE_z}")
  set_target_properties(tegn::png PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${PNG_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${TEGN_ARCHIVE_png16};${TEGN_ARCHIVE_z};m")
  # FreeType's own needs, as its pkg-config --static lists them.
  set_target_properties(tegn::freetype PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${FREETYPE_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES
      "${TEGN_ARCHIVE_freetype};${TEGN_ARCHIVE_png16};${TEGN_ARCHIVE_brotlidec};${TEGN_ARCHIVE_brotlicommon};${TEGN_ARCHIVE_z};m")
else()
  set_target_properties(tegn::zlib PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  set_target_properties(tegn::png PROPERTIES INTERFACE_LINK_LIBRARIES PNG::PNG)
  set_target_properties(tegn::freetype PROPERTIES INTERFACE_LINK_LIBRARIES Freetype::Freetype)
endif()

# Boost.Context's stack switch (the rewind's fibers): from its archive where
# the others come from theirs, else the shared library.
find_path(TEGN_BOOST_CONTEXT_INCLUDE boost/context/detail/fcontext.hpp REQUIRED)
if(use_static)
  find_library(TEGN_BOOST_CONTEXT NAMES libboost_context.a boost_context REQUIRED)
else()
  find_library(TEGN_BOOST_CONTEXT NAMES boost_context REQUIRED)
endif()
add_library(tegn::context INTERFACE IMPORTED GLOBAL)
set_target_properties(tegn::context PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TEGN_BOOST_CONTEXT_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${TEGN_BOOST_CONTEXT}")
