# ULMAR_SANITIZE: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and makes
# every undefined-behaviour finding fatal so a test that meets one fails (scripts/test-sanitized.sh);
# included before any target is made.
include_guard(GLOBAL)

option(ULMAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ULMAR_SANITIZE)
  set(_ulmar_sanitize_flags
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_ulmar_sanitize_flags})
  add_link_options(${_ulmar_sanitize_flags})
endif()
