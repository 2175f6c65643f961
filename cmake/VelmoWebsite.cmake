# The maker's web address: "velmo_open_website" opens it and the page's about panel shows it, so
# it ends up inside C++ and page text. Configuring stops unless it is an "https://" address
# holding no blank, quote, backslash, dollar, backtick or angle bracket.
#
# Run alone as a check: cmake -DVELMO_WEBSITE_URL=<address> -P cmake/VelmoWebsite.cmake
function(velmo_check_website_url)
  set(_url "${VELMO_WEBSITE_URL}")
  if(NOT _url MATCHES "^https://")
    message(FATAL_ERROR "VELMO_WEBSITE_URL must begin with https:// (it is '${_url}')")
  endif()
  string(FIND "${_url}" "\\" _backslash)
  if(_url MATCHES "[ \t\r\n\"'$`<>]" OR NOT _backslash EQUAL -1)
    message(FATAL_ERROR "VELMO_WEBSITE_URL must hold no blank, quote, backslash, dollar, backtick "
                        "or angle bracket (it is '${_url}')")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmo_check_website_url()
endif()
