# Prints the size of the DOS program FILE after the build, and fails when it passes LIMIT bytes
# (no limit when LIMIT is empty).
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message("${name}: ${size} bytes")
if(LIMIT AND size GREATER LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes, over its limit of ${LIMIT}")
endif()
