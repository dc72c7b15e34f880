# Identification, run/program mode and the packet-mode transfers.
target_sources(kv_link PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TransferHost.h
  ${CMAKE_CURRENT_LIST_DIR}/Identification.h ${CMAKE_CURRENT_LIST_DIR}/Identification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunCalMode.h ${CMAKE_CURRENT_LIST_DIR}/RunCalMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketTransfers.h ${CMAKE_CURRENT_LIST_DIR}/PacketTransfers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlashFile.h ${CMAKE_CURRENT_LIST_DIR}/FlashFile.cpp)

# Tests (the simulator is configured after tool/; its target resolves at generation).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../../sim/CMakeLists.txt)
  kv_add_gtest(link_identification_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/identification_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/TransferFixture.h
    LIBS kv_link kv_sim_core)
  target_include_directories(link_identification_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
  foreach(t transfers_upload transfers_download transfers_flash)
    kv_add_gtest(link_${t}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${t}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/TransferFixture.h
      LIBS kv_link kv_sim_core)
  endforeach()
  # The download compares values from every source against the factory set.
  target_include_directories(link_transfers_download_test PRIVATE ${PROJECT_SOURCE_DIR}/tool/definitions/tests)
  kv_add_gtest(link_transfers_pty_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/transfers_pty_test.cpp
    LIBS kv_link)
  target_include_directories(link_transfers_pty_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
  add_dependencies(link_transfers_pty_test kv_sim)
  kv_add_gtest(link_wire_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/link_wire_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/TransferFixture.h
    LIBS kv_link kv_sim_core)
  kv_add_gtest(link_faults_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/link_faults_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/TransferFixture.h
    LIBS kv_link kv_sim_core)
endif()
