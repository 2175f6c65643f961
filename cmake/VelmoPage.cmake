# The editor page. src/ui's build script (Node, with esbuild and the two font packages that
# scripts/setup.sh installs there with `npm ci`) writes the one document, index.html, and the
# fonts' licence texts into <build>/page whenever a page source changes; JUCE's binary-data step
# then embeds the document as QuvWebUi ("index_html"), with lookups of our own over its data.
# The licence texts are installed with the VST3 and LV2 bundles and beside the Standalone.

set(VELMO_UI_DIR "${CMAKE_SOURCE_DIR}/src/ui")
set(VELMO_PAGE_DIR "${CMAKE_BINARY_DIR}/page")
set(VELMO_PAGE_FILE "${VELMO_PAGE_DIR}/index.html")
set(VELMO_MARK_SHEET "${VELMO_PAGE_DIR}/mark-sheet.png")
set(VELMO_PAGE_LICENCES "${VELMO_PAGE_DIR}/OFL-Tiny5.txt" "${VELMO_PAGE_DIR}/OFL-Share-Tech-Mono.txt")
set(VELMO_JUCE_FRONTEND_DIR "${JUCE_MODULES_DIR}/juce_gui_extra/native/javascript")

find_program(VELMO_NODE node REQUIRED)
if(NOT EXISTS "${VELMO_UI_DIR}/node_modules/esbuild/package.json")
  message(FATAL_ERROR "The page's build tools are not installed in ${VELMO_UI_DIR}: run scripts/setup.sh first")
endif()

# Only the page's own folders: a recursive glob of src/ui would walk node_modules.
file(GLOB_RECURSE VELMO_PAGE_SOURCES CONFIGURE_DEPENDS
  "${VELMO_UI_DIR}/kit/*" "${VELMO_UI_DIR}/look/*" "${VELMO_UI_DIR}/plugin/*" "${VELMO_UI_DIR}/tools/*")
file(GLOB VELMO_PAGE_TOP_SOURCES CONFIGURE_DEPENDS "${VELMO_UI_DIR}/*.mjs" "${VELMO_UI_DIR}/*.css"
  "${VELMO_UI_DIR}/*.html")
file(GLOB VELMO_JUCE_FRONTEND_SOURCES CONFIGURE_DEPENDS "${VELMO_JUCE_FRONTEND_DIR}/*.js")

# The maker's mark for the about panel is drawn in code, in the theme's colours, into a PNG whose
# bytes depend only on the sources.
add_custom_command(
  OUTPUT "${VELMO_MARK_SHEET}"
  COMMAND "${VELMO_NODE}" "${VELMO_UI_DIR}/make-mark-sheet.mjs" "${VELMO_MARK_SHEET}"
  DEPENDS "${VELMO_UI_DIR}/make-mark-sheet.mjs" "${VELMO_UI_DIR}/tools/markSheet.mjs" "${VELMO_UI_DIR}/tools/png.mjs"
          "${VELMO_UI_DIR}/plugin/patches/aboutMark.mjs"
          "${VELMO_UI_DIR}/theme.css"
  COMMENT "Drawing the maker's mark"
  VERBATIM)

# The web address is the one build setting behind both the about panel's link text and the
# address the plug-in opens (velmo::window::websiteUrl).
add_custom_command(
  OUTPUT "${VELMO_PAGE_FILE}" ${VELMO_PAGE_LICENCES}
  COMMAND "${VELMO_NODE}" "${VELMO_UI_DIR}/make-page.mjs" "${VELMO_JUCE_FRONTEND_DIR}" "${VELMO_PAGE_DIR}"
          "${VELMO_MARK_SHEET}" "${VELMO_WEBSITE_URL}"
  DEPENDS ${VELMO_PAGE_SOURCES} ${VELMO_PAGE_TOP_SOURCES} "${VELMO_UI_DIR}/package-lock.json"
          ${VELMO_JUCE_FRONTEND_SOURCES} "${VELMO_MARK_SHEET}"
  COMMENT "Building the editor page"
  VERBATIM)

juce_add_binary_data(velmo24_page
  HEADER_NAME QuvWebUi.h
  NAMESPACE QuvWebUi
  SOURCES "${VELMO_PAGE_FILE}")

# JUCE's generated lookups give way to ours (src/ui/QuvWebUi.cpp): the generated file, which
# includes no header of its own, defines them under other names.
get_target_property(_page_data_dir velmo24_page INTERFACE_INCLUDE_DIRECTORIES)
set_source_files_properties("${_page_data_dir}/BinaryData1.cpp"
  PROPERTIES COMPILE_DEFINITIONS
    "getNamedResource=juceGeneratedGetNamedResource;getNamedResourceOriginalFilename=juceGeneratedGetNamedResourceOriginalFilename")
target_sources(velmo24_page PRIVATE "${VELMO_UI_DIR}/QuvWebUi.cpp")
target_include_directories(velmo24_page PRIVATE "${_page_data_dir}")
target_link_libraries(velmo24 PUBLIC velmo24_page)

# The page's text face, the very file the page embeds, for what the editor draws itself in the
# page's place once its web view has ended (src/editor/StoppedPage.cpp).
juce_add_binary_data(velmo24_text_face
  HEADER_NAME VelmoTextFace.h
  NAMESPACE VelmoTextFace
  SOURCES "${VELMO_UI_DIR}/node_modules/@fontsource/share-tech-mono/files/share-tech-mono-latin-400-normal.woff2")
target_link_libraries(velmo24 PUBLIC velmo24_text_face)

# The fonts' licences travel with every built form of the instrument: in the VST3 bundle's
# resources, in the LV2 bundle and beside the Standalone program.
set(VELMO_PAGE_LICENCE_DESTINATIONS
  "$<TARGET_FILE_DIR:velmo24_VST3>/../Resources"
  "$<TARGET_FILE_DIR:velmo24_LV2>"
  "$<TARGET_FILE_DIR:velmo24_Standalone>")
add_custom_target(velmo24_page_licences DEPENDS ${VELMO_PAGE_LICENCES})
set(_formats VST3 LV2 Standalone)
foreach(_pair IN ZIP_LISTS _formats VELMO_PAGE_LICENCE_DESTINATIONS)
  add_dependencies(velmo24_${_pair_0} velmo24_page_licences)
  add_custom_command(TARGET velmo24_${_pair_0} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_pair_1}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${VELMO_PAGE_LICENCES} "${_pair_1}"
    VERBATIM)
endforeach()
