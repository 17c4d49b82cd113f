# Writes a C++ file that holds every file below ROOT as bytes and registers
# them as the resource bundle "<MODULE>_<MODULE>".
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT files)
set(body "")
set(table "")
set(index 0)
foreach(rel IN LISTS files)
  file(READ "${ROOT}/${rel}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "static const unsigned char r${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${rel}\", std::string_view(reinterpret_cast<const char*>(r${index}), ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the files below ${ROOT}; do not edit.
#include \"platform/core/Resources.h\"
namespace {
${body}}
const platform::ResourceBundle& ostravo_resources_${MODULE}() {
  static const platform::ResourceBundle bundle(\"${MODULE}_${MODULE}\", {
${table}  });
  return bundle;
}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
