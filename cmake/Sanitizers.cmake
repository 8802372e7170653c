# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build
# (scripts/test --sanitize builds into its own folder with this on). Any
# finding stops the process, so a test with one fails.
option(VANTORA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VANTORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
