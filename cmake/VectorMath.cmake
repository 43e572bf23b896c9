# The engine's vector exponential and logarithm: one library with the same
# kernels for every platform, compiled once per instruction set and picked
# at run time by what the processor supports (Source/engine/VectorMath.cpp).
set(_quillfern_vector_math "${PROJECT_SOURCE_DIR}/Source/engine")
add_library(quillfern_vector_math STATIC
  "${_quillfern_vector_math}/VectorMath.cpp"
  "${_quillfern_vector_math}/VectorMathSse2.cpp"
  "${_quillfern_vector_math}/VectorMathAvx2.cpp"
  "${_quillfern_vector_math}/VectorMathAvx512.cpp")
target_include_directories(quillfern_vector_math PUBLIC "${PROJECT_SOURCE_DIR}/Source")
set_target_properties(quillfern_vector_math PROPERTIES POSITION_INDEPENDENT_CODE ON)
quillfern_warnings_on_target(quillfern_vector_math)

set(_quillfern_avx_options "")
if(MINGW)
  # 64-bit Windows only promises 16-byte stack alignment, and GCC cannot
  # realign its frames there: 32- and 64-byte spills must not assume more.
  set(_quillfern_avx_options "-Wa,-muse-unaligned-vector-move")
endif()
set_property(SOURCE "${_quillfern_vector_math}/VectorMathAvx2.cpp" APPEND PROPERTY COMPILE_OPTIONS
  -mavx2 -mfma ${_quillfern_avx_options})
set_property(SOURCE "${_quillfern_vector_math}/VectorMathAvx512.cpp" APPEND PROPERTY COMPILE_OPTIONS
  -mavx512f ${_quillfern_avx_options})
