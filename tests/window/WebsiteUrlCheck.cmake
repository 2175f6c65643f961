# Runs the configure-time check of VELMO_WEBSITE_URL (CHECK_SCRIPT) over addresses it must take
# and addresses it must refuse. cmake -DCHECK_SCRIPT=<cmake/VelmoWebsite.cmake> -P <this file>
set(_good "https://morvask.example/velmo24" "https://morvask.example/a?b=c&d=e#f")
set(_bad "http://morvask.example" "morvask.example" "" "https://a b" "https://a\tb" "https://a\nb"
         "https://a\"b" "https://a'b" "https://a\\b" "https://a$b" "https://a`b" "https://a<b" "https://a>b")

set(_failures 0)
foreach(_expect IN ITEMS good bad)
  foreach(_url IN LISTS _${_expect})
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DVELMO_WEBSITE_URL=${_url}" -P "${CHECK_SCRIPT}"
                    RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
    if((_expect STREQUAL "good") AND NOT (_result EQUAL 0))
      message(SEND_ERROR "refused a good address: '${_url}'")
      math(EXPR _failures "${_failures} + 1")
    elseif((_expect STREQUAL "bad") AND (_result EQUAL 0))
      message(SEND_ERROR "took a bad address: '${_url}'")
      math(EXPR _failures "${_failures} + 1")
    endif()
  endforeach()
endforeach()

if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} address checks went wrong")
endif()
