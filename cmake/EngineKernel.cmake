# The engine without the framework: the transient engine and its vector
# exponential and logarithm, the same kernels for every platform, compiled
# once per instruction set and picked at run time by what the processor
# supports (Source/engine/VectorMath.cpp). The effect, its tests and its
# benchmarks all link this one library.
set(_quillfern_engine "${PROJECT_SOURCE_DIR}/Source/engine")
add_library(quillfern_engine_kernel STATIC
  "${_quillfern_engine}/TransientEngine.cpp"
  "${_quillfern_engine}/VectorMath.cpp"
  "${_quillfern_engine}/VectorMathSse2.cpp"
  "${_quillfern_engine}/VectorMathAvx2.cpp"
  "${_quillfern_engine}/VectorMathAvx512.cpp")
target_include_directories(quillfern_engine_kernel PUBLIC "${PROJECT_SOURCE_DIR}/Source")
set_target_properties(quillfern_engine_kernel PROPERTIES POSITION_INDEPENDENT_CODE ON)
quillfern_warnings_on_target(quillfern_engine_kernel)

# The same bits on every processor and from every compiler: no multiply is
# ever fused into an add here, whatever the instruction set allows and
# whatever the compiler's default (GCC fuses in its GNU dialects, clang
# within expressions).
target_compile_options(quillfern_engine_kernel PRIVATE -ffp-contract=off)

set(_quillfern_avx_options "")
if(MINGW)
  # 64-bit Windows only promises 16-byte stack alignment, and GCC cannot
  # realign its frames there: 32- and 64-byte spills must not assume more.
  set(_quillfern_avx_options "-Wa,-muse-unaligned-vector-move")
endif()
set_property(SOURCE "${_quillfern_engine}/VectorMathAvx2.cpp" APPEND PROPERTY COMPILE_OPTIONS
  -mavx2 -mfma ${_quillfern_avx_options})
set_property(SOURCE "${_quillfern_engine}/VectorMathAvx512.cpp" APPEND PROPERTY COMPILE_OPTIONS
  -mavx512f -mavx2 -mfma ${_quillfern_avx_options})
