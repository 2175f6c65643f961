# Brings in JUCE 8.0.6 from the tree that scripts/setup.sh unpacks (Debian 13's module
# sources) without its JUCEConfig.cmake or prebuilt tools, which need a newer C library than
# this system has. Debian 12's juceaide serves the two commands that Linux builds use.
set(VELMO_JUCE_ROOT "/var/cache/velmo24/juce-8.0.6" CACHE PATH "Unpacked JUCE 8.0.6 packages")
set(VELMO_JUCEAIDE "/usr/lib/x86_64-linux-gnu/juce/juceaide" CACHE FILEPATH "juceaide tool")

set(_juce_cmake_dir "${VELMO_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6")
if(NOT EXISTS "${_juce_cmake_dir}/JUCEUtils.cmake")
  message(FATAL_ERROR "JUCE 8.0.6 not found in ${VELMO_JUCE_ROOT}: run scripts/setup.sh first")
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
