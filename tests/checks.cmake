# Every stage must be solvable by its own hint and not by a stroke that touches nothing.
add_test(NAME verify_stages COMMAND $<TARGET_FILE:sweetink> --headless --verify-stages)
set_tests_properties(verify_stages PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null"
  TIMEOUT 900)
