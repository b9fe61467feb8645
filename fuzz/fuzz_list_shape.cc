// CheckListShape against toml++: whenever the check lets a document through
// and the parser accepts it, no array or table of the result is nested
// deeper than the check's limits allow. Those allow, from the root: a
// header of kMaxKeyParts parts, each of them an array of tables (two levels
// a part); a dotted key of kMaxKeyParts parts (one level for each part but
// its last); and its value, kMaxNesting arrays and inline tables, each of
// the inline tables with keys of kMaxKeyParts parts again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "list_shape.h"
#include "toml_library.h"

namespace {

constexpr int kDeepest =
    2 * vt::kMaxKeyParts + (vt::kMaxKeyParts - 1) + vt::kMaxNesting * vt::kMaxKeyParts;

// The depth of the deepest array or table under node (node itself at depth).
int Deepest(const toml::node& node, int depth) {
  int deepest = depth;
  if (const toml::table* table = node.as_table(); table != nullptr) {
    for (auto&& [key, child] : *table) {
      if (child.is_table() || child.is_array()) {
        const int d = Deepest(child, depth + 1);
        if (d > deepest) deepest = d;
      }
    }
  } else if (const toml::array* array = node.as_array(); array != nullptr) {
    for (const toml::node& child : *array) {
      if (child.is_table() || child.is_array()) {
        const int d = Deepest(child, depth + 1);
        if (d > deepest) deepest = d;
      }
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vt::TextProblem problem;
  if (!vt::CheckListShape(text, problem)) return 0;
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return 0;
  const int deepest = Deepest(parsed.table(), 0);
  if (deepest > kDeepest) {
    std::fprintf(stderr, "fuzz_list_shape: accepted a document nested %d deep (at most %d)\n",
                 deepest, kDeepest);
    std::abort();
  }
  return 0;
}
