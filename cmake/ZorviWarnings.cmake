# Flags every Zorvi target gets through zorvi_target_defaults().
set(ZORVI_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(ZORVI_WERROR)
  list(APPEND ZORVI_WARNINGS -Werror)
endif()

if(ZORVI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a build with AddressSanitizer. -O1 keeps the threaded tests
# quick enough while the reports still point at the right lines.
if(ZORVI_TSAN)
  if(ZORVI_SANITIZE OR ZORVI_LIBFUZZER)
    message(FATAL_ERROR "ZORVI_TSAN excludes ZORVI_SANITIZE and ZORVI_LIBFUZZER")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
endif()

# Coverage feedback for the fuzz targets reaches into every library they drive.
if(ZORVI_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# GCC 12's flow-based warnings misfire inside libstdc++ once optimised; they stay warnings
# there rather than stopping the release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ZORVI_WERROR)
  list(APPEND ZORVI_WARNINGS -Wno-error=array-bounds -Wno-error=restrict
       -Wno-error=stringop-overflow -Wno-error=stringop-overread)
endif()
