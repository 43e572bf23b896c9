# The engine's vector exponential and logarithm: glibc's libmvec where the C
# library has it; elsewhere (mingw-w64 for Windows), or when asked, the
# portable path through the C library's scalar functions.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  option(QUILLFERN_PORTABLE_VECTOR_MATH "Use the portable vector maths instead of glibc's libmvec" OFF)
else()
  set(QUILLFERN_PORTABLE_VECTOR_MATH ON)
endif()

if(QUILLFERN_PORTABLE_VECTOR_MATH)
  set(QUILLFERN_VECTOR_MATH_SOURCE "${PROJECT_SOURCE_DIR}/Source/engine/VectorMathPortable.cpp")
  set(QUILLFERN_VECTOR_MATH_LIBRARIES "")
  set(QUILLFERN_VECTOR_MATH_DEFINITIONS QUILLFERN_LIBMVEC=0)
else()
  set(QUILLFERN_VECTOR_MATH_SOURCE "${PROJECT_SOURCE_DIR}/Source/engine/VectorMath.cpp")
  set(QUILLFERN_VECTOR_MATH_LIBRARIES mvec)
  set(QUILLFERN_VECTOR_MATH_DEFINITIONS QUILLFERN_LIBMVEC=1)
endif()
