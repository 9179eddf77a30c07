# Every stage must be a puzzle: its hint clears it, a tiny stroke does not, and (for the
# redesigned stages) no naive stroke does and the hint uses the stage's mechanics. The
# stages are shared among a few processes so that the run stays short.
add_test(NAME verify_stages COMMAND $<TARGET_FILE:sweetink> --headless --verify-stages --jobs 4)
set_tests_properties(verify_stages PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;SWEETINK_CACHE_DIR=${SWEETINK_TEST_CACHE}"
  FIXTURES_REQUIRED test_cache
  TIMEOUT 900)

# Every stage's hint attempt, as the verifier recorded it, must play back exactly: a change
# that alters how a stage plays fails here. When it is meant to, `make replays` refreshes
# them (docs/replay-format.md).
file(GLOB stage_replays CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/*.json)
foreach(replay ${stage_replays})
  get_filename_component(name ${replay} NAME_WE)
  add_test(NAME replay_${name} COMMAND $<TARGET_FILE:sweetink> --headless --replay ${replay})
  set_tests_properties(replay_${name} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null"
    TIMEOUT 300)
endforeach()
