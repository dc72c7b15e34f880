# The port settings dialog "CommPort Properties" and the rules behind it.
# Included from this folder's CMakeLists.txt; paths are relative to this file.

add_library(kv_portsettings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PortSettings.h ${CMAKE_CURRENT_LIST_DIR}/PortSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PortSettingsDialog.h ${CMAKE_CURRENT_LIST_DIR}/views/PortSettingsDialog.cpp)
target_include_directories(kv_portsettings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_portsettings PUBLIC kv_platform Qt6::Widgets)

kv_add_gtest(link_portsettings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/link_portsettings_test.cpp
  LIBS kv_portsettings kv_definitions)
kv_add_qttest(link_portsettings_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/link_portsettings_dialog_test.cpp
  LIBS kv_portsettings)
