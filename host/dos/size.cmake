# Prints the size of the DOS program FILE after the build.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message("${name}: ${size} bytes")
