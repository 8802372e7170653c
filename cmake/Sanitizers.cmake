# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build
# (scripts/test --sanitize builds into its own folder with this on). Any
# finding stops the process, so a test with one fails.
option(VANTORA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# ThreadSanitizer (scripts/test --tsan, in a folder of its own): it cannot be
# combined with AddressSanitizer.
option(VANTORA_TSAN "Build everything with ThreadSanitizer" OFF)
if(VANTORA_SANITIZE AND VANTORA_TSAN)
  message(FATAL_ERROR "VANTORA_SANITIZE and VANTORA_TSAN exclude each other: use two build folders")
endif()
if(VANTORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VANTORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
