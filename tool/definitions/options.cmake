# Product options of the VQK 500 Phase II and Quinmark models and their
# dialogs. Included from this folder's CMakeLists.txt after kv_definitions.
target_sources(kv_definitions PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProductOptions.h ${CMAKE_CURRENT_LIST_DIR}/ProductOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/FeaturesDialog.h ${CMAKE_CURRENT_LIST_DIR}/views/FeaturesDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/QuinmarkOptionsDialog.h ${CMAKE_CURRENT_LIST_DIR}/views/QuinmarkOptionsDialog.cpp)
target_link_libraries(kv_definitions PUBLIC Qt6::Widgets)

kv_add_gtest(definitions_options_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/options_tables_test.cpp
  LIBS kv_definitions)
kv_add_qttest(definitions_options_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/options_dialogs_test.cpp
  LIBS kv_definitions)
