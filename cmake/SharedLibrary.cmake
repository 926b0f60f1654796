# The common module and the layers below it (platform, text, ftp, config,
# access, common) as one shared library for the family's programs:
#   libvarnel.so.<major>           the library (component "library"), with the
#                                  SQLite extension module in <libdir>/varnel/
#   <includedir>/varnel/<layer>/   its headers, which include each other as
#                                  "platform/...", "common/..."
#   varnel.pc, cmake/Varnel/       pkg-config and find_package(Varnel), whose
#                                  imported target is Varnel::varnel
# The last three form the component "development". Included from
# src/CMakeLists.txt once the layers exist.
include(CMakePackageConfigHelpers)

set(VARNEL_LIBRARY_LAYERS platform text ftp config access common)

# Every object of the layers' archives (the platform's one per folder), and
# what the layers link (the archives themselves then add nothing).
list(TRANSFORM VARNEL_LIBRARY_LAYERS PREPEND varnel_ OUTPUT_VARIABLE layer_targets)
list(TRANSFORM layer_targets REPLACE "^varnel_platform$" "${VARNEL_PLATFORM_LIBRARIES}")
add_library(varnel_shared SHARED)
add_library(Varnel::varnel ALIAS varnel_shared)
foreach(layer ${layer_targets})
  target_sources(varnel_shared PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_link_libraries(varnel_shared PRIVATE ${layer_targets})
target_include_directories(varnel_shared PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/varnel>)
target_compile_features(varnel_shared PUBLIC cxx_std_20)
set_target_properties(varnel_shared PROPERTIES
  OUTPUT_NAME varnel
  EXPORT_NAME varnel
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# The data layer loads the extension module at run time.
add_dependencies(varnel_shared varnel_sqlext)

install(TARGETS varnel_shared EXPORT VarnelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
          NAMELINK_COMPONENT development)
install(TARGETS varnel_sqlext
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/varnel COMPONENT library)

# Headers that include a library's own headers (ODBC, X) serve our sources
# only; the rest are the library's interface.
foreach(layer ${VARNEL_LIBRARY_LAYERS})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${layer}/*.h)
  foreach(header ${headers})
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${header} foreign
         REGEX "^#include <(sql|odbc|curl/|openssl/|xcb/|X11/)")
    if(foreign)
      continue()
    endif()
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/varnel/${folder}
            COMPONENT development)
  endforeach()
endforeach()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Varnel)
install(EXPORT VarnelTargets NAMESPACE Varnel:: DESTINATION ${config_dir}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/VarnelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/VarnelConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/VarnelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/VarnelConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/VarnelConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT development)

configure_file(${PROJECT_SOURCE_DIR}/packaging/varnel.pc.in
               ${CMAKE_BINARY_DIR}/packaging/varnel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/varnel.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The package build links the programs (and the layers above the common
# module) to the shared library in place of the layers' archives, so that the
# installed programs and the family's programs share one copy of the state.
function(varnel_link_shared)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${target} ${property})
      if(NOT libraries)
        continue()
      endif()
      set(layers "varnel_(platform|platform_[a-z]+|text|ftp|config|access|common)")
      list(TRANSFORM libraries REPLACE "^${layers}$" "varnel_shared")
      list(TRANSFORM libraries REPLACE "^\\$<LINK_ONLY:${layers}>$" "$<LINK_ONLY:varnel_shared>")
      list(REMOVE_DUPLICATES libraries)
      set_property(TARGET ${target} PROPERTY ${property} ${libraries})
    endforeach()
  endforeach()
endfunction()
