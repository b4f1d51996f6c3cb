# Read by cpack before it builds the package: refuse one that would lack
# its manual pages or its window program.
if(NOT CPACK_SONIVEX_MAN_TOOL)
  message(FATAL_ERROR "The package needs the manual pages, which need scdoc: "
                      "apt-get install scdoc, then run cmake on the build directory again.")
endif()
if(NOT CPACK_SONIVEX_GUI)
  message(FATAL_ERROR "The package needs the window program: configure with -DSONIVEX_BUILD_GUI=ON.")
endif()
