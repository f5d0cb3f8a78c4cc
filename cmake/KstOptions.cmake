# Compiler settings applied to every target of our own code.
add_library(kst_options INTERFACE)
target_compile_options(kst_options INTERFACE -Wall -Wextra -Wpedantic)
if(KST_WERROR)
  target_compile_options(kst_options INTERFACE -Werror)
endif()

if(KST_SANITIZE)
  set(KST_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(kst_options INTERFACE ${KST_SANITIZER_FLAGS})
  target_link_options(kst_options INTERFACE ${KST_SANITIZER_FLAGS})
endif()

if(KST_FUZZ)
  target_compile_options(kst_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(kst_options INTERFACE -fsanitize=address,undefined)
endif()
