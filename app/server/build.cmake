# The web-service client's transport: WinHTTP on Windows, libcurl in the host build.
if(OMBREL_TARGET STREQUAL "win")
  target_link_libraries(ombrel_app PUBLIC winhttp)
else()
  find_package(CURL REQUIRED)
  target_link_libraries(ombrel_app PUBLIC CURL::libcurl)
endif()
