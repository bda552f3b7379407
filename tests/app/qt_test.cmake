# wendrel_add_qt_test(name SOURCES ... LIBS ...): a GoogleTest executable that runs inside a
# QApplication on Qt's offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(wendrel_add_qt_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qt_test_main.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    WENDREL_TESTDATA="${WENDREL_TESTDATA}"
    WENDREL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "QTWEBENGINE_DISABLE_SANDBOX=set:1")
endfunction()
