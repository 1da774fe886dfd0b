# Worker threads of the engine: pictures and sounds read ahead, screen
# captures encoded off the frame. OFF (and always on the web build) does all
# of that work on the main thread, with the same results.
option(TARNHOLD_THREADS "Use worker threads for asset reading and screen captures" ON)
if(NOT TARNHOLD_THREADS)
  target_compile_definitions(tarnhold_platform PUBLIC TARNHOLD_NO_THREADS)
endif()
