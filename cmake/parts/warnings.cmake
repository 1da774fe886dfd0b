# Warnings that are known to be false in a compiler we use, switched off
# where they misfire. Applied to every target built here (parts are read
# after the targets exist, so directory-wide options would come too late).
#
# GCC 12 reports -Wrestrict inside std::string when it optimises (a literal
# plus a string, a literal assigned to a string: GCC bugs 105329 and 105651),
# so a Release build with warnings as errors fails on correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  get_property(_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      target_compile_options(${_target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
    endif()
  endforeach()
endif()
