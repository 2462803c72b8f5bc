# Read by cpack before it builds each package (CPACK_PROJECT_CONFIG_FILE).
# The Debian generator stamps every file with SOURCE_DATE_EPOCH when it is
# set: the release's date unless the caller chose one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_BONDSCOPE_RELEASE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_BONDSCOPE_RELEASE_EPOCH})
endif()
