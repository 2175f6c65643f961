# Brings in JUCE 8.0.x from the tree that scripts/setup.sh unpacks (Debian 13's module sources)
# without its JUCEConfig.cmake or prebuilt tools, which need a newer C library than this system
# has. Debian 12's juceaide serves the two commands that Linux builds use.
#
# setup.sh unpacks into <cache>/juce-<version>, the cache being ~/.cache/velmo24 (or
# $XDG_CACHE_HOME/velmo24) for a user and /var/cache/velmo24 for root; the user's own cache comes
# first, and in it the newest complete tree.
if(NOT EXISTS "${VELMO_JUCE_ROOT}/.complete")
  set(_user_cache "$ENV{XDG_CACHE_HOME}")
  if(NOT _user_cache)
    set(_user_cache "$ENV{HOME}/.cache")
  endif()
  set(_found "")
  foreach(_cache IN ITEMS "${_user_cache}/velmo24" "/var/cache/velmo24")
    file(GLOB _complete "${_cache}/juce-*/.complete")
    if(_complete)
      list(SORT _complete COMPARE NATURAL ORDER DESCENDING)
      list(GET _complete 0 _found)
      get_filename_component(_found "${_found}" DIRECTORY)
      break()
    endif()
  endforeach()
  set(VELMO_JUCE_ROOT "${_found}" CACHE PATH "Unpacked JUCE 8.0.x packages" FORCE)
endif()
set(VELMO_JUCEAIDE "/usr/lib/x86_64-linux-gnu/juce/juceaide" CACHE FILEPATH "juceaide tool")

file(GLOB _juce_cmake_dir "${VELMO_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/cmake/JUCE-*")
if(NOT VELMO_JUCE_ROOT OR NOT EXISTS "${_juce_cmake_dir}/JUCEUtils.cmake")
  message(FATAL_ERROR "JUCE not found in '${VELMO_JUCE_ROOT}': run scripts/setup.sh first")
endif()
string(REGEX REPLACE ".*/JUCE-" "" VELMO_JUCE_VERSION "${_juce_cmake_dir}")
if(NOT VELMO_JUCE_VERSION MATCHES "^8\\.0\\.[0-9]+$")
  message(FATAL_ERROR "velmo24 builds with JUCE 8.0.x, but ${VELMO_JUCE_ROOT} holds JUCE ${VELMO_JUCE_VERSION}")
endif()

# scripts/patch-juce.sh records the project's JUCE patches (patches/) in the tree it applies them to.
if(NOT EXISTS "${VELMO_JUCE_ROOT}/.velmo-patches")
  message(WARNING "${VELMO_JUCE_ROOT} lacks the project's JUCE patches: run scripts/setup.sh")
endif()

set(JUCE_MODULES_DIR "${VELMO_JUCE_ROOT}/usr/share/juce/modules" CACHE INTERNAL "JUCE modules")

if(NOT TARGET juce::juceaide)
  add_executable(juce::juceaide IMPORTED)
  set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${VELMO_JUCEAIDE}")
endif()

include("${_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_juce_cmake_dir}/JUCEUtils.cmake")

foreach(_module IN ITEMS juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
                         juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_processors
                         juce_audio_devices juce_audio_utils juce_audio_plugin_client)
  juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()
