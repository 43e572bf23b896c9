# The engine alone, with the literal reference it is measured against, and its
# vector maths, and the floating-point guard: no framework. The test build, the fuzzing build (clang) and the
# Windows build each run it.
set(QUILLFERN_ENGINE_TEST_SOURCES
  "${CMAKE_CURRENT_LIST_DIR}/TransientEngineTest.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/EngineEquivalenceTest.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/EngineGoldenTest.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/VectorMathTest.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/FloatingPointGuardTest.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/support/UnmaskedTraps.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/reference/LiteralEngine.cpp")

# TransientEngineTest, with GoogleTest's own main.
function(quillfern_add_engine_test)
  find_package(GTest REQUIRED)
  add_executable(TransientEngineTest ${QUILLFERN_ENGINE_TEST_SOURCES})
  target_include_directories(TransientEngineTest PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(TransientEngineTest PRIVATE GTest::gtest_main quillfern_engine_kernel)
  quillfern_warnings_on_target(TransientEngineTest)
endfunction()
