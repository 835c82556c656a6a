# The DOS program, in every build whose compiler can make it: the core compiled as 16-bit
# freestanding code each time, so nothing hosted can creep into it unnoticed. A sanitizer build
# turns it off: 16-bit code without a library has no sanitizer runtime to report to.
option(VORN_DOS "Build the DOS program where the compiler can make it" ON)

# vorn_dos_lack(OUT): empty when this machine can make the DOS program, else why it cannot.
function(vorn_dos_lack out)
  set(${out} "" PARENT_SCOPE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Its compile and link flags are g++'s own.
    set(${out} "it needs g++, and the compiler is ${CMAKE_CXX_COMPILER_ID}" PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    set(${out} "it needs objcopy" PARENT_SCOPE)
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-m16 -ffreestanding")
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  check_cxx_source_compiles("int f() { return 0; }" VORN_DOS_CODE16)
  if(NOT VORN_DOS_CODE16)
    set(${out} "${CMAKE_CXX_COMPILER} cannot make 16-bit x86 code (-m16)" PARENT_SCOPE)
  endif()
endfunction()

if(VORN_DOS)
  vorn_dos_lack(lack)
  if(lack)
    message(STATUS "The DOS program is left out: ${lack}")
  else()
    add_subdirectory(host/dos)
  endif()
endif()
