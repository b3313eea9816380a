//===- YamlParamPatcherTest.cpp - Parameter texts written into YAML in place
//===//
#include <gtest/gtest.h>

#include "diagram/YamlTree.h"
#include "edit/YamlParamPatcher.h"

namespace zol::edit {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

// Covers the places a parameter can go: a params map in flow style (A), one in block style (B),
// and no params at all in a block-style (C) or flow-style (D) block. The comments are there to be
// preserved.
const char* const kDiagram = R"(# head comment
blocks:
  - {id: A, type: T, params: {X: 1, Y: '"a"'}}   # flow block
  - id: B
    type: T
    params:
      X: 2          # block map
      Z: [1, 2]     # a list
  - id: C
    type: T        # no params
  - {id: D, type: T}
)";

TEST(YamlParamPatcher, ReplacesValuesAndAddsMissingOnesInTheMapsStyle) {
  struct Case {
    const char* block;
    Texts texts;
    const char* expectLine;  // a line of the result
  };
  // Only the value itself is replaced: in B, X keeps the ten blanks after it, so its comment moves
  // right by three when 2 becomes 2e-9. In A the new key W goes last in the map. A block without
  // params gets a new flow map, as C and D show.
  const Case cases[] = {
      {"A",
       {{"X", "{8,7,0,0,0}"}},
       "  - {id: A, type: T, params: {X: '{8,7,0,0,0}', Y: '\"a\"'}}   # flow "
       "block"},
      {"A",
       {{"Y", "\"it's\""}},
       "  - {id: A, type: T, params: {X: 1, Y: '\"it''s\"'}}   # flow block"},
      {"A",
       {{"W", "3"}},
       "  - {id: A, type: T, params: {X: 1, Y: '\"a\"', W: 3}}   # flow block"},
      {"B", {{"X", "2e-9"}}, "      X: 2e-9          # block map"},
      {"B", {{"Z", "{1,2,3}"}}, "      Z: '{1,2,3}'     # a list"},
      {"B", {{"W", ""}}, "      W: ''"},
      {"C", {{"X", "5"}}, "    params: {X: 5}"},
      {"D",
       {{"X", "5"}, {"V", "true"}},
       "  - {id: D, type: T, params: {X: 5, V: 'true'}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectLine);
    std::string out = PatchBlockParams(kDiagram, c.block, c.texts);
    // The added newline makes the match reach the end of the line, so leftovers of an old value
    // fail.
    EXPECT_NE(out.find(std::string(c.expectLine) + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.rfind("# head comment", 0), 0u);
    // The result reads back with the new texts.
    diagram::YamlNode root = diagram::ReadYaml(out);
    const diagram::YamlNode* block = nullptr;
    for (const auto& b : root.Find("blocks")->items)
      if (b.Find("id")->value == c.block) block = &b;
    ASSERT_NE(block, nullptr);
    for (const auto& [name, text] : c.texts)
      EXPECT_EQ(block->Find("params")->Find(name)->value, text);
  }
}

TEST(YamlParamPatcher, RefusesWhatItCannotEditInPlace) {
  EXPECT_THROW(PatchBlockParams(kDiagram, "Q", {{"X", "1"}}),
               std::runtime_error);
  // A literal block value (|) spans lines of its own and is refused rather than rewritten.
  const char* block =
      "blocks:\n  - id: A\n    type: T\n    params:\n"
      "      X: |\n        1\n";
  EXPECT_THROW(PatchBlockParams(block, "A", {{"X", "2"}}), std::runtime_error);
}

TEST(YamlParamPatcher, ScalarsArePlainOnlyWhereTheyReadBackTheSame) {
  struct Case {
    const char *text, *scalar;
  };
  // Quotes go where YAML would read something else: {1,2} as a map, #x as a comment, an empty text
  // as null.
  for (const Case& c :
       {Case{"1e-3", "1e-3"}, Case{"_BLKSZ*2", "_BLKSZ*2"}, Case{"", "''"},
        Case{"-1", "'-1'"}, Case{"yes", "'yes'"}, Case{"a: b", "'a: b'"},
        Case{"{1,2}", "'{1,2}'"}, Case{"#x", "'#x'"}})
    EXPECT_EQ(YamlScalar(c.text), c.scalar) << c.text;
}

}  // namespace
}  // namespace zol::edit
