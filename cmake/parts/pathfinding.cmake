# Command-line checks of `tarnhold-tool path` over the grid fixtures in
# tests/pirates/data. Output is matched by regular expression (ctest then
# ignores the exit code, which is why the answers themselves are matched).

set(_path_data "${CMAKE_SOURCE_DIR}/tests/pirates/data")

function(tarnhold_path_tool_test name regex)
  add_test(NAME ${name} COMMAND tarnhold-tool path ${ARGN})
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}")
endfunction()

tarnhold_path_tool_test(path_tool.found_detour
  "^found\npath \\(0,1\\) \\(0,2\\) \\(0,3\\) \\(1,3\\) \\(2,3\\) \\(2,2\\) \\(2,1\\) \\(2,0\\) \\(3,0\\) \\(4,0\\)\nlength 10\n$"
  "${_path_data}/detour.txt" 0 0 4 0)
tarnhold_path_tool_test(path_tool.blocked_target
  "^nonexistent\nreason: target cell is blocked\n$"
  "${_path_data}/detour.txt" 0 0 1 0)
tarnhold_path_tool_test(path_tool.same_cell
  "^nonexistent\nreason: start and target are the same cell\n$"
  "${_path_data}/detour.txt" 2 2 2 2)
tarnhold_path_tool_test(path_tool.off_grid
  "cells must lie on the 5 x 4 grid"
  "${_path_data}/detour.txt" 0 0 5 0)
tarnhold_path_tool_test(path_tool.short_row
  "short_row.txt:4: row y = 2 has 2 characters, expected 3"
  "${_path_data}/short_row.txt" 0 0 2 2)
tarnhold_path_tool_test(path_tool.missing_file
  "cannot open grid file"
  "${_path_data}/no_such_grid.txt" 0 0 1 1)
tarnhold_path_tool_test(path_tool.queries
  "^10 queries, 6 found, total length 62, [0-9.]+ us per search\n$"
  "${_path_data}/detour.txt" --queries "${_path_data}/detour_queries.txt" --repeat 2)
tarnhold_path_tool_test(path_tool.queries_off_grid
  "offgrid_queries.txt:2: cells must lie on the 5 x 4 grid"
  "${_path_data}/detour.txt" --queries "${_path_data}/offgrid_queries.txt")
