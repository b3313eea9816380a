//===- MatlabPagesTest.cpp - The MATLAB pages through their controls ------===//
#include <gtest/gtest.h>

#include "PageFixture.h"
#include "pages/KMatlabNodePage.h"
#include "pages/KPropPage_MATLAB_Cmd.h"
#include "pages/MatlabCommandEdit.h"
#include "pages/PageCompanions.h"

namespace zol::pages::test {
namespace {

using Cmd = KPropPage_MATLAB_Cmd;
using Node = KMatlabNodePage;
using platform::Dialog;

// Changes a copy and returns it, so nested calls build up a parameter set. A name that the list
// lacks is passed over silently.
Params With(Params p, const std::string& name, const std::string& text) {
  for (auto& [n, t] : p)
    if (n == name) t = text;
  return p;
}

std::string Shown(const Dialog& d, int id) {
  return platform::ToUtf8(d.GetText(id));
}

std::vector<std::string> Titles(const PageFrame& f) {
  std::vector<std::string> out;
  for (size_t i = 0; i < f.sheet.PageCount(); ++i)
    out.push_back(platform::ToUtf8(f.sheet.Info(i).title));
  return out;
}

// A source has no inputs and so no Inputs page. Its command page is therefore page 1, while the
// other blocks have it as page 2; the tests below rely on these positions.
TEST(MatlabPages, EachBlockGetsItsPagesInOrder) {
  PageFrame m(MatlabCompanion(), MatlabParams(false, false));
  EXPECT_EQ(Titles(m),
            (std::vector<std::string>{"Outputs", "Inputs", "MATLAB Commands"}));
  PageFrame src(MatlabSourceCompanion(), MatlabParams(true, false));
  EXPECT_EQ(Titles(src),
            (std::vector<std::string>{"Outputs", "MATLAB Commands"}));
  EXPECT_EQ(src.sheet.Info(1).width, 350);
  EXPECT_EQ(src.sheet.Info(0).height, 176);
  EXPECT_TRUE(m.errors.empty());
}

TEST(MatlabPages, SourceOutputPageShowsRatesWithItsOwnTexts) {
  PageFrame f(MatlabSourceCompanion(), MatlabParams(true, false));
  Dialog& d = f.Page(0);
  EXPECT_EQ(Shown(d, Node::kRowLabel), "Output node 1:");
  EXPECT_EQ(Shown(d, Node::kHeadingA), "Sampling frequencies:");
  EXPECT_EQ(Shown(d, Node::kHeadingB), "Samples per symbols:");
  EXPECT_EQ(Shown(d, Node::kExplanation).substr(0, 20), "Use the following to");
  EXPECT_EQ(Shown(d, Node::kColumnA), "0");        // SMPFRQ empty
  EXPECT_EQ(Shown(d, Node::kColumnB), "_SMPSYM");  // its default
  // The page has controls for several nodes; with one output, all rows after the first are hidden.
  for (int k = 1; k < Node::kNodeControls; ++k)
    EXPECT_FALSE(d.Find(Node::kColumnA + k)->visible);

  PageFrame four(
      MatlabSource4Companion(),
      With(With(MatlabParams(true, true), "SMPSYM", "{4,8}"), "SMPFRQ", "1e6"));
  Dialog& d4 = four.Page(0);
  EXPECT_EQ(Shown(d4, Node::kRowLabel + 3), "Output node 4:");
  EXPECT_EQ(Shown(d4, Node::kColumnA), "1e6");
  EXPECT_EQ(Shown(d4, Node::kColumnA + 1), "0");
  EXPECT_EQ(Shown(d4, Node::kColumnB + 1), "8");
  // The two columns fill gaps differently. With SMPSYM {4,8}, row 2 has no entry and repeats the
  // first, 4, whereas a missing SMPFRQ entry shows 0.
  EXPECT_EQ(Shown(d4, Node::kColumnB + 2), "4");  // the first entry
}

// Outputs are numbered on from the inputs: with four inputs, output row k is node 5 + k, so the
// rows read 5 to 8.
TEST(MatlabPages, FourInputBlockNumbersItsOutputsAfterTheInputs) {
  PageFrame f(Matlab4Companion(), MatlabParams(false, true));
  Dialog& out = f.Page(0);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(Shown(out, Node::kRowLabel + k),
              "Output node " + std::to_string(5 + k) + ":");
  EXPECT_EQ(Shown(out, Node::kHeadingA), "Sampling frequency scaling:");
  Dialog& in = f.Page(1);
  EXPECT_EQ(Shown(in, Node::kRowLabel + 2), "Input Node 3:");
  EXPECT_EQ(Shown(in, Node::kColumnB + 3), "_BLKSZ");
  EXPECT_FALSE(in.Find(Node::kFillColumnsFirst)->visible);
}

// These pages keep edits in their controls until Apply, unlike the file capture page, which writes
// as the user types. Apply then gathers the rows of a column into one vector.
TEST(MatlabPages, NodePagesWriteVectorsAtApply) {
  PageFrame f(Matlab4Companion(), MatlabParams(false, true));
  Dialog& in = f.Page(1);
  ASSERT_TRUE(in.UserEdit(Node::kColumnA + 1, L"2", 1, 1));
  EXPECT_EQ(f.Text("INROWS"), "{1,1,1,1}");  // only at Apply
  EXPECT_TRUE(f.sheet.Dirty(1));
  ASSERT_EQ(f.sheet.Apply(), S_OK);
  EXPECT_EQ(f.Text("INROWS"), "{1,2,1,1}");
  EXPECT_EQ(f.Text("INCOLS"), "{_BLKSZ,_BLKSZ,_BLKSZ,_BLKSZ}");
  EXPECT_FALSE(f.sheet.Dirty(1));

  PageFrame one(MatlabCompanion(), MatlabParams(false, false));
  ASSERT_TRUE(one.Page(1).UserEdit(Node::kColumnB, L" 250 ", 0, 0));
  ASSERT_EQ(one.sheet.Apply(), S_OK);
  // One node gives a plain value without braces, and the blanks typed around it are trimmed.
  EXPECT_EQ(one.Text("INCOLS"), "250");
  EXPECT_EQ(one.Text("INROWS"), "1");
}

// The stored commands are quoted and the fields show them without quotes. LOADCMD has blanks
// outside its quotes here, so these must be trimmed before the quotes can be removed.
TEST(MatlabPages, CommandPageShowsTextsUnquotedAndWritesEditedOnes) {
  PageFrame f(MatlabCompanion(),
              With(With(MatlabParams(false, false), "LOADCMD", " \"k=2;\" "),
                   "RUNCMD", "\"out=in*k\""));
  Dialog& d = f.Page(2);
  EXPECT_EQ(Shown(d, Cmd::kLoadCommand), "k=2;");
  EXPECT_EQ(Shown(d, Cmd::kRunCommand), "out=in*k");
  // Filling the fields on opening must not count as an edit.
  EXPECT_FALSE(f.sheet.Dirty(2));
  ASSERT_TRUE(d.UserEdit(Cmd::kLoadCommand, L"", 0, 0));
  ASSERT_TRUE(d.UserEdit(Cmd::kEndCommand, L" disp(1) ", 0, 0));
  EXPECT_TRUE(f.sheet.Dirty(2));
  ASSERT_EQ(f.sheet.Apply(), S_OK);
  // A cleared command is stored as a pair of quotes, not as an empty parameter.
  EXPECT_EQ(f.Text("LOADCMD"), "\"\"");
  EXPECT_EQ(f.Text("ENDCMD"), "\"disp(1)\"");
  EXPECT_EQ(f.Text("RUNCMD"), "\"out=in*k\"");  // not modified: as it was
  EXPECT_FALSE(f.sheet.Dirty(2));
  // The site hears when the page becomes changed and unchanged, not of
  // every edit.
  EXPECT_EQ(f.sheet.StatusCalls(2),
            (std::vector<uint32_t>{PROPPAGESTATUS_CLEAN, PROPPAGESTATUS_DIRTY,
                                   PROPPAGESTATUS_CLEAN}));
}

TEST(MatlabPages, AddButtonsInsertAtTheCaret) {
  struct Case {
    const char* name;
    IUnknown* (*companion)();
    int button;
    const wchar_t* before;
    // Positions count from zero; equal values mean a caret without a selection.
    int selStart, selEnd;
    // The position of the menu item to pick, or -1 to dismiss the menu.
    int menuChoice;  // -2: no menu expected
    const wchar_t* after;
  };
  // A name is set apart by a comma only where it would touch another name: in "f(a)" at 3 it
  // follows a and becomes ",in2", but in "y=*2" it stands between operators. Choice 1 gives out6
  // because the outputs of the four-input block start at 5.
  const Case cases[] = {
      {"one input: in without a menu", MatlabCompanion, Cmd::kAddInputNode,
       L"y=*2", 2, 2, -2, L"y=in*2"},
      {"input after a name gets a comma", Matlab4Companion, Cmd::kAddInputNode,
       L"f(a)", 3, 3, 1, L"f(a,in2)"},
      {"parameter P2 replaces the selection", MatlabCompanion,
       Cmd::kAddRunParameter, L"x=k*2", 2, 3, 1, L"x=%P2%*2"},
      {"parameter before a name", MatlabCompanion, Cmd::kAddRunParameter,
       L"f(a)", 2, 2, 0, L"f(%P1%,a)"},
      {"output: caret after the left-hand side", Matlab4Companion,
       Cmd::kAddOutputNode, L"y=in*2", 1, 1, 1, L"[y,out6]=in*2"},
      {"output: caret at the end", Matlab4Companion, Cmd::kAddOutputNode,
       L"y=in*2", 6, 6, 1, L"y=in*2;out6="},
      {"output of a one-output block", MatlabCompanion, Cmd::kAddOutputNode,
       L"in*2", 2, 2, -2, L"out=in*2"},
      {"dismissed menu inserts nothing", Matlab4Companion, Cmd::kAddInputNode,
       L"y=", 2, 2, -1, L"y="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFrame f(c.companion(),
                MatlabParams(false, c.companion == Matlab4Companion));
    Dialog& d = f.Page(2);
    ASSERT_TRUE(d.UserEdit(Cmd::kRunCommand, c.before, c.selStart, c.selEnd));
    // Clears the change mark left by the typing, so the Dirty check below reflects the button
    // alone.
    f.sheet.Apply();
    f.menuChoice = c.menuChoice;
    ASSERT_TRUE(d.UserClick(c.button));
    EXPECT_EQ(d.GetText(Cmd::kRunCommand), c.after);
    // A block with a single candidate inserts it directly; a menu must appear in exactly the other
    // cases.
    EXPECT_EQ(f.menus.empty(), c.menuChoice == -2);
    EXPECT_EQ(f.sheet.Dirty(2), c.menuChoice != -1);
    // After an insertion the focus goes back to the command, so the user can type on.
    if (c.menuChoice != -1) {
      EXPECT_EQ(d.Focus(), Cmd::kRunCommand);
    }
  }
}

TEST(MatlabPages, MenusListTheCandidates) {
  PageFrame f(Matlab4Companion(), MatlabParams(false, true));
  Dialog& d = f.Page(2);
  ASSERT_TRUE(d.UserClick(Cmd::kAddLoadParameter));
  ASSERT_TRUE(d.UserClick(Cmd::kAddOutputNode));
  ASSERT_TRUE(d.UserClick(Cmd::kAddInputNode));
  // The menus are recorded in the order of the clicks above.
  ASSERT_EQ(f.menus.size(), 3u);
  EXPECT_EQ(f.menus[0],
            (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
  EXPECT_EQ(f.menus[1],
            (std::vector<std::string>{"Output Node 5", "Output Node 6",
                                      "Output Node 7", "Output Node 8"}));
  EXPECT_EQ(f.menus[2].front(), "Input Node 1");

  PageFrame src(MatlabSourceCompanion(), MatlabParams(true, false));
  // With no inputs to offer, the button is disabled and refuses the click.
  EXPECT_FALSE(src.Page(1).Find(Cmd::kAddInputNode)->enabled);
  EXPECT_TRUE(src.Page(1).Find(Cmd::kAddOutputNode)->enabled);
  EXPECT_FALSE(src.Page(1).UserClick(Cmd::kAddInputNode));
}

// Each command has its own parameter button, so the text must land in the end command and leave
// the run command empty. Choice 4 is the fifth item, P5.
TEST(MatlabPages, ParameterGoesIntoTheButtonsOwnCommand) {
  PageFrame f(MatlabCompanion(), MatlabParams(false, false));
  Dialog& d = f.Page(2);
  f.menuChoice = 4;
  ASSERT_TRUE(d.UserEdit(Cmd::kEndCommand, L"disp()", 5, 5));
  ASSERT_TRUE(d.UserClick(Cmd::kAddEndParameter));
  EXPECT_EQ(d.GetText(Cmd::kEndCommand), L"disp(%P5%)");
  EXPECT_EQ(d.GetText(Cmd::kRunCommand), L"");
  ASSERT_TRUE(d.UserUndo(Cmd::kEndCommand));  // one undoable edit
  EXPECT_EQ(d.GetText(Cmd::kEndCommand), L"disp()");
}

TEST(MatlabPages, BindingFailureNamesTheParameter) {
  PageFrame f(MatlabCompanion(), MatlabParams(false, false));
  f.buffers.Withhold(10);  // INCOLS
  f.Reopen();
  ASSERT_FALSE(f.errors.empty());
  // Checks the first message, since further ones may follow it.
  EXPECT_EQ(f.errors.front(),
            "Could not obtain INCOLS parameter buffer from "
            "IKElementParamBuffers object!");
}

// Tests the placement rule directly on strings, without a page. The name joins the left-hand side
// of the statement that holds the caret, and brackets are added once there is more than one
// output.
TEST(OutputNameInsertion, PlacesTheNameOnTheLeftHandSide) {
  struct Case {
    const char* before;
    size_t selStart, selEnd;
    const char* after;
  };
  // In "x=1; y=g(a,b)" the caret at 10 lies in the second statement, so only y is extended. In
  // "[a,b]=f(x)" the caret at 2 stands right behind a, so the name goes between a and b.
  const Case cases[] = {
      {"y=in*2", 1, 1, "[y,out6]=in*2"},
      {"y=in*2", 0, 0, "[out6,y]=in*2"},
      {"y=in*2", 0, 1, "out6=in*2"},      // the selection is the lhs
      {"y=in*2", 4, 4, "[y,out6]=in*2"},  // caret on the right
      {"y=in*2", 6, 6, "y=in*2;out6="},
      {"y=in*2;", 7, 7, "y=in*2;out6="},     // after the separator
      {"a=1; b=2", 3, 3, "a=1;out6=; b=2"},  // before a separator
      {"", 0, 0, "out6="},
      {"disp(x)", 2, 2, "out6=disp(x)"},        // no assignment
      {"[a,b]=f(x)", 2, 2, "[a,out6,b]=f(x)"},  // nearest element
      {"[a,b]=f(x)", 8, 8, "[a,b,out6]=f(x)"},
      {"[a,b]=f(x)", 1, 1, "[out6,a,b]=f(x)"},
      {"x=1; y=g(a,b)", 10, 10, "x=1; [y,out6]=g(a,b)"},
      {"s='a;b'", 1, 1, "[s,out6]='a;b'"},  // ";" inside a text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + std::string(" @") + std::to_string(c.selStart));
    std::string s = c.before;
    // The function leaves the string alone and returns one range with its replacement. Even a
    // change that adds brackets on both sides of y fits into a single replacement.
    TextEdit e = InsertOutputName(s, c.selStart, c.selEnd, "out6");
    s.replace(e.start, e.end - e.start, e.text);
    EXPECT_EQ(s, c.after);
  }
}

}  // namespace
}  // namespace zol::pages::test
