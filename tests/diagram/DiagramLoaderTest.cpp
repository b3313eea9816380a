//===- DiagramLoaderTest.cpp - Reading and refusing diagram files ---------===//
#include <gtest/gtest.h>

#include <string>

#include "diagram/Diagram.h"

namespace zol::diagram {
namespace {

// Feeds YAML texts to ParseDiagram and compares the Diagram it returns, or the full text of the
// DiagramError it throws, with what is expected. Accepted diagrams are checked field by field,
// including source lines; refused ones run as a table through one parameterized test. The block
// types and the order of their parameters and nodes come from the tables in
// DiagramTestRecords.cpp, so a change there shifts the indices and messages expected here.
// LoadDiagram is exercised only for a file that cannot be opened.
TEST(DiagramLoader, ReadsACompleteDiagram) {
  const char* text = R"(# two sources into a filter and a sink
metadata: {format: 1, description: "a test"}
options:
  _BLKSZ: 10
  STOP_TIME: 1e-3
variables:
  a: 2 * 3
sweeps:
  - {variable: a, values: [1, 2, 3]}
blocks:
  - {id: S1, type: DSRC, params: {AMPL: a}}
  - id: F
    type: DFLT
    params: {MODE: Slow, FILE: {file: data.txt}}
  - {id: K, type: DSNK, params: {NAME: '"y"'}}
connections:
  - [S1, Output, F, Input]
  - {from: F, output: 1, to: K, input: 0, type: real}
)";
  Diagram d = ParseDiagram(text, "d.yaml");
  EXPECT_EQ(d.description, "a test");
  ASSERT_EQ(d.options.size(), 2u);
  EXPECT_EQ(d.options[1].name, "STOP_TIME");
  // Option texts stay as written; converting 1e-3 to a number and back could give 0.001 here.
  EXPECT_EQ(d.options[1].text, "1e-3");
  EXPECT_EQ(d.options[1].pos.line, 5);
  ASSERT_EQ(d.variables.size(), 1u);
  EXPECT_EQ(d.variables[0].text, "2 * 3");
  ASSERT_EQ(d.sweeps.size(), 1u);
  EXPECT_EQ(d.sweeps[0].values, "{1, 2, 3}");
  ASSERT_EQ(d.blocks.size(), 3u);

  // Parameters in the record's order, defaults filled, ID from `id`.
  const Block& s = d.blocks[0];
  ASSERT_EQ(s.params.size(), 3u);
  EXPECT_EQ(s.params[0].text, "S1");
  // The variable's name is kept; its value, 2 * 3 = 6, is not put in its place.
  EXPECT_EQ(s.params[1].text, "a");
  EXPECT_TRUE(s.params[1].given);
  EXPECT_EQ(s.params[1].pos.line, 11);
  EXPECT_EQ(s.params[2].text, "_BLKSZ*_SMPSYM");
  EXPECT_FALSE(s.params[2].given);

  const Block& f = d.blocks[1];
  EXPECT_EQ(f.params[1].text, "1");  // the choice "Slow" as its index
  // The {file: ...} mapping sets this flag, and the parameter's text then holds the bare path in
  // place of an expression.
  EXPECT_TRUE(f.params[2].dataFile);
  EXPECT_EQ(f.params[2].text, "data.txt");
  // YAML takes off the single quotes; the double quotes inside them stay, and they are what makes
  // the value a text in an expression.
  EXPECT_EQ(d.blocks[2].params[1].text, "\"y\"");
  // A text default that reads as no expression is taken as it stands.
  EXPECT_EQ(d.blocks[2].params[2].text, "-");
  EXPECT_TRUE(d.blocks[2].params[2].literal);
  EXPECT_FALSE(d.blocks[2].params[1].literal);

  ASSERT_EQ(d.connections.size(), 2u);
  EXPECT_EQ(d.connections[0].fromBlock, 0u);
  EXPECT_EQ(d.connections[0].fromIndex, 0);
  EXPECT_EQ(d.connections[0].toIndex, 0);
  // Node numbers run over inputs and outputs together: DFLT lists Input as 0 and Output as 1, so
  // `output: 1` names its only output.
  EXPECT_EQ(d.connections[1].fromIndex, 1);
  EXPECT_EQ(d.connections[1].dataType, 1);
  EXPECT_EQ(d.connections[1].pos.line, 18);
}

TEST(DiagramLoader, ChoicesTakeTextsInAnyCaseNumbersAndExpressions) {
  // A text is matched without regard to case or outer blanks and becomes its index, so ' FAST '
  // reads as 0; the single quotes are YAML's and keep those blanks alive. A number in range stays
  // as it is, and m - 1 stays unevaluated, though m = 1 would make it 0.
  const std::pair<const char*, const char*> cases[] = {
      {"slow", "1"}, {"' FAST '", "0"}, {"1", "1"}, {"m - 1", "m - 1"}};
  for (const auto& [given, read] : cases) {
    Diagram d =
        ParseDiagram(std::string("variables: {m: 1}\nblocks:\n  - "
                                 "{id: F, type: DFLT, params: {MODE: ") +
                         given + "}}\n",
                     "d.yaml");
    EXPECT_EQ(d.blocks[0].params[1].text, read) << given;
  }
}

TEST(DiagramLoader, NodeNamesForgiveLetterCase) {
  Diagram d = ParseDiagram(
      "blocks:\n  - {id: S, type: DSRC}\n  - {id: K, type: DSNK}\n"
      "connections:\n  - [S, output, K, aux]\n",
      "d.yaml");
  // Aux is the second node of DSNK, after Input, so a lookup that fell back on the first input
  // would give 0 and fail.
  EXPECT_EQ(d.connections[0].toIndex, 1);
}

// One refused diagram. The name becomes part of the googletest test name, so it must be unique and
// made of letters, digits and underscores only. yaml is a std::string because several cases are
// put together from pieces at run time.
struct BadCase {
  const char* name;
  std::string yaml;
  const char* message;  // the whole error text
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadDiagrams : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDiagrams, AreRefusedWithFileLineAndBlock) {
  try {
    ParseDiagram(GetParam().yaml, "d.yaml");
    // Reached only when ParseDiagram returns. An exception of another type leaves the try block
    // and fails the test as well.
    FAIL() << "accepted";
  } catch (const DiagramError& e) {
    // The std::string is needed because comparing two char pointers would compare addresses, not
    // texts.
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

const std::string kTwoBlocks =
    "blocks:\n  - {id: S, type: DSRC}\n  - {id: K, type: DSNK}\n";

// Lines and columns count from 1. In MalformedExpression the text after the opening quote starts
// at column 41, and '2 *' ends after three characters, which gives 44. TooDeep opens its brackets
// at column 9; the root mapping is level 1, so the 32nd bracket, at 8 + 32 = 40, opens level 33
// and is refused. TooLarge puts 5 MiB into a YAML comment, so size alone decides, and its message
// has no line. The lambda at the end turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Diagram, BadDiagrams,
    ::testing::Values(
        BadCase{"RootNotMapping", "- a\n",
                "d.yaml:1:1: the diagram must be a mapping (metadata, options, "
                "variables, sweeps, blocks, connections)"},
        BadCase{"NoBlocks", "options: {_BLKSZ: 1}\n",
                "d.yaml:1:1: the diagram has no blocks"},
        BadCase{
            "UnknownSection", "blocks: []\nfoo: 1\n",
            "d.yaml:2:1: unknown section 'foo' (expected metadata, options, "
            "variables, sweeps, blocks or connections)"},
        BadCase{"DuplicateKey", "blocks: []\nblocks: []\n",
                "d.yaml:2:1: duplicate key 'blocks'"},
        BadCase{"Anchor", "variables: {a: &x 1}\nblocks: []\n",
                "d.yaml:1:16: anchors are not allowed in a diagram"},
        // yaml-cpp refuses an alias without an anchor; with one, the anchor
        // is refused first.
        BadCase{"Alias", "variables: {b: *x}\nblocks: []\n",
                "d.yaml:1:16: the referenced anchor is not defined"},
        BadCase{"SecondDocument", "blocks: []\n---\nblocks: []\n",
                "d.yaml:3:1: a diagram file holds one document only"},
        BadCase{"YamlSyntax", "blocks: [\n",
                "d.yaml:2:1: end of sequence flow not found"},
        BadCase{"Format", "metadata: {format: 2}\nblocks: []\n",
                "d.yaml:1:20: unsupported diagram format (this program reads "
                "format 1)"},
        BadCase{"UnknownOption", "options: {_FOO: 1}\nblocks: []\n",
                "d.yaml:1:11: unknown system option '_FOO' (known: _DRATE, "
                "_SMPFRQ, _BLKSZ, _SMPSYM, _Z0, _TAMB, STOP_TIME, ZERO_TOL, "
                "_CTRFRQ)"},
        BadCase{"VariableNamedAsOption",
                "variables: {STOP_TIME: 1}\nblocks: []\n",
                "d.yaml:1:13: 'STOP_TIME' is a system option; set it under "
                "options"},
        BadCase{"UnknownType", "blocks:\n  - {id: A, type: NOPE}\n",
                "d.yaml:2:5: block A: unknown block type 'NOPE'"},
        BadCase{"MissingId", "blocks:\n  - {type: DSRC}\n",
                "d.yaml:2:5: a block needs an id"},
        BadCase{"DuplicateId",
                "blocks:\n  - {id: A, type: DSRC}\n  - {id: A, type: DSNK}\n",
                "d.yaml:3:5: block A: a second block with id 'A'"},
        BadCase{"UnknownParameter",
                "blocks:\n  - {id: A, type: DSRC, params: {AMP: 2}}\n",
                "d.yaml:2:34: block A: unknown parameter 'AMP' of DSRC "
                "(parameters: ID, AMPL, N)"},
        BadCase{"IdParameter",
                "blocks:\n  - {id: A, type: DSRC, params: {ID: B}}\n",
                "d.yaml:2:34: block A: parameter ID is the block's id; set it "
                "with 'id'"},
        BadCase{"MalformedExpression",
                "blocks:\n  - {id: A, type: DSRC, params: {AMPL: '2 *'}}\n",
                "d.yaml:2:44: block A: parameter AMPL: expression ends too "
                "early"},
        // Given in the diagram, the same text is a mistake to report.
        BadCase{"TextParameterThatIsNoExpression",
                "blocks:\n  - {id: K, type: DSNK, params: {LABEL: '-'}}\n",
                "d.yaml:2:43: block K: parameter LABEL: expression ends too "
                "early (a text is written in double quotes)"},
        BadCase{"VariableNamedAsTheImaginaryUnit",
                "variables: {j: 2}\nblocks: []\n",
                "d.yaml:1:16: 'j' cannot name a variable"},
        BadCase{"ChoiceTextNamesNone",
                "blocks:\n  - {id: F, type: DFLT, params: {MODE: Medium}}\n",
                "d.yaml:2:40: block F: parameter MODE must be one of 0 "
                "\"Fast\", 1 \"Slow\" (the number or the text; got Medium)"},
        BadCase{"ChoiceTextOfSeveralWordsNamesNone",
                "blocks:\n  - {id: F, type: DFLT, params: {MODE: Very "
                "slow}}\n",
                "d.yaml:2:40: block F: parameter MODE must be one of 0 "
                "\"Fast\", 1 \"Slow\" (the number or the text; got Very "
                "slow)"},
        BadCase{"ChoiceNumberNamesNone",
                "blocks:\n  - {id: F, type: DFLT, params: {MODE: 2}}\n",
                "d.yaml:2:40: block F: parameter MODE must be one of 0 "
                "\"Fast\", 1 \"Slow\" (the number or the text; got 2)"},
        BadCase{"DataFileNotTaken",
                "blocks:\n  - {id: A, type: DSRC, params: {AMPL: {file: x}}}\n",
                "d.yaml:2:40: block A: parameter AMPL does not take a data "
                "file"},
        BadCase{"ConnectionShape",
                kTwoBlocks + "connections:\n  - [S, Output, K]\n",
                "d.yaml:5:5: a connection is [from block, output, to block, "
                "input] or the same with a data type last"},
        BadCase{"UnknownBlockInConnection",
                kTwoBlocks + "connections:\n  - [X, Output, K, Input]\n",
                "d.yaml:5:5: block X: no block with id 'X'"},
        BadCase{"NotAnOutput",
                kTwoBlocks + "connections:\n  - [K, Input, S, Output]\n",
                "d.yaml:5:5: block K: 'Input' is not an output of K (DSNK; "
                "outputs: none)"},
        BadCase{"UnknownInput",
                kTwoBlocks + "connections:\n  - [S, Output, K, In]\n",
                "d.yaml:5:5: block K: 'In' is not an input of K (DSNK; inputs: "
                "0 \"Input\", 1 \"Aux\")"},
        BadCase{"NodeNumberOutOfRange",
                kTwoBlocks + "connections:\n  - [S, 1, K, Input]\n",
                "d.yaml:5:5: block S: '1' is not an output of S (DSRC; "
                "outputs: 0 \"Output\")"},
        BadCase{"InputConnectedTwice",
                kTwoBlocks + "  - {id: T, type: DSRC}\n"
                             "connections:\n  - [S, Output, K, Input]\n"
                             "  - [T, Output, K, Input]\n",
                "d.yaml:7:5: block K: input 'Input' is connected twice"},
        BadCase{"IncompatibleTypes",
                "blocks:\n  - {id: C, type: DCPX}\n  - {id: K, type: DSNK}\n"
                "connections:\n  - [C, Output, K, Input]\n",
                "d.yaml:5:5: block K: incompatible data types: C 'Output' "
                "outputs complex, K 'Input' takes real"},
        BadCase{"StatedTypeConflicts",
                "blocks:\n  - {id: S, type: DSRC}\n  - {id: F, type: DFLT}\n"
                "connections:\n  - [S, Output, F, Input, complex]\n",
                "d.yaml:5:5: block F: the connection is stated complex but its "
                "nodes carry real"},
        BadCase{"UnknownDataType",
                kTwoBlocks + "connections:\n  - [S, Output, K, Aux, double]\n",
                "d.yaml:5:25: unknown data type 'double' (expected real, "
                "complex or digital)"},
        BadCase{"TooDeep",
                "blocks: " + std::string(40, '[') + std::string(40, ']') + "\n",
                "d.yaml:1:40: the diagram nests deeper than 32 levels"},
        BadCase{"TooLarge", "blocks: []\n#" + std::string(5 << 20, 'x') + "\n",
                "d.yaml: the diagram file is larger than 4 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagramLoader, MissingFileIsAnErrorNamingIt) {
  try {
    LoadDiagram("no/such/diagram.yaml");
    FAIL();
  } catch (const DiagramError& e) {
    // No line or column follows the path, since nothing was read. The second half is the system's
    // own text for a missing file, so the expectation holds on platforms that word it this way.
    EXPECT_EQ(std::string(e.what()),
              "no/such/diagram.yaml: cannot open the file: No such file or "
              "directory");
  }
}

}  // namespace
}  // namespace zol::diagram
