# The table of built-in resources (the layout is described in res/README.md), written alike for the
# folders the configure step sees (skineditor_resources) and for those a generator fills while the
# program builds (EmbedFolder.cmake). Usable from a project and from a script.

# skineditor_resource_list(<folder>)
# The resources of <folder> in name order: sets RESOURCE_FILES, RESOURCE_TYPES, RESOURCE_NAMES and
# RESOURCE_KEYS (a short digest of the file's place, unique within the folder) in the caller. Stops
# with an error for a badly named file and for two files of one name.
function(skineditor_resource_list folder)
  file(GLOB files LIST_DIRECTORIES false "${folder}/*/*")
  list(SORT files)
  set(result_files "")
  set(result_types "")
  set(result_names "")
  set(result_keys "")
  set(seen "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${folder}" "${file}")
    get_filename_component(type "${relative}" DIRECTORY)
    get_filename_component(file_name "${relative}" NAME)
    get_filename_component(name "${relative}" NAME_WLE)
    # Only upper-case folders hold resources; anything else (notes, generators) stays out.
    if(NOT type MATCHES "^[A-Z0-9_]+$" OR file_name MATCHES "^\\.")
      continue()
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
      message(FATAL_ERROR "Resource ${relative}: names may hold only letters, digits, '_', '.' and '-'")
    endif()
    string(TOUPPER "${type}/${name}" key)
    if(key IN_LIST seen)
      message(FATAL_ERROR "Resource ${relative}: another file already has the name ${type}/${name}")
    endif()
    list(APPEND seen "${key}")
    string(MD5 digest "${relative}")
    string(SUBSTRING "${digest}" 0 16 digest)
    list(APPEND result_files "${file}")
    list(APPEND result_types "${type}")
    list(APPEND result_names "${name}")
    list(APPEND result_keys "${digest}")
  endforeach()
  set(RESOURCE_FILES "${result_files}" PARENT_SCOPE)
  set(RESOURCE_TYPES "${result_types}" PARENT_SCOPE)
  set(RESOURCE_NAMES "${result_names}" PARENT_SCOPE)
  set(RESOURCE_KEYS "${result_keys}" PARENT_SCOPE)
endfunction()

# skineditor_resource_entry(<file> <symbol> <type> <name> <out-var>)
# C++ defining the TResourceEntry <symbol> that holds the bytes of <file>.
function(skineditor_resource_entry input symbol type name out_var)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    set(bytes "0")  # an array cannot be empty; the entry's size stays 0
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Sixteen bytes a line (CMake's expressions have no counted repeats).
    string(REPEAT "0x..," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  endif()
  set(${out_var} "namespace {
alignas(16) const uint8_t ${symbol}_data[] = {
${bytes}
};
}  // namespace

extern const TResourceEntry ${symbol};
const TResourceEntry ${symbol} = {u\"${type}\", u\"${name}\", ${symbol}_data, ${size}};
" PARENT_SCOPE)
endfunction()

# skineditor_resource_table(<function> <symbols> <out-var>)
# C++ defining `HINST <function>() noexcept`, answering the table of the entries <symbols>.
function(skineditor_resource_table function symbols out_var)
  set(declarations "")
  set(pointers "")
  foreach(symbol IN LISTS symbols)
    string(APPEND declarations "extern const TResourceEntry ${symbol};\n")
    string(APPEND pointers "    &${symbol},\n")
  endforeach()
  if(pointers)
    set(module "constexpr const TResourceEntry* kEntries[] = {\n${pointers}};\nconstexpr TResourceModule kModule{kEntries};")
  else()
    set(module "constexpr TResourceModule kModule{};")
  endif()
  set(${out_var} "${declarations}
namespace {
${module}
}  // namespace

HINST ${function}() noexcept { return &kModule; }
" PARENT_SCOPE)
endfunction()
