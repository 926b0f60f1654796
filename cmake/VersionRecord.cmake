# Stamps an executable with the fixed version record (four 16-bit words:
# major, minor, build, revision) in an ELF section of its own, read back by
# GetFileVersion(). VERSION gives the four words; without it the project
# version major.minor.patch is stamped as major.minor.0.patch: the logger and
# the version update show a program's version as major.minor.revision, so the
# operator reads the project version wherever it is shown.
set(VARNEL_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_record.cpp.in)

function(varnel_version_record target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(ARG_VERSION)
    string(REPLACE "." ";" words "${ARG_VERSION}")
  else()
    set(words ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 ${PROJECT_VERSION_PATCH})
  endif()
  list(LENGTH words count)
  while(count LESS 4)
    list(APPEND words 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(GET words 0 VERSION_MAJOR)
  list(GET words 1 VERSION_MINOR)
  list(GET words 2 VERSION_BUILD)
  list(GET words 3 VERSION_REVISION)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
  configure_file(${VARNEL_VERSION_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
