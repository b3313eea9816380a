//===- SvgPlotTest.cpp ----------------------------------------------------===//
#include "report/SvgPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zol::report {
namespace {

/// An element of a parsed document; text holds the decoded character data
/// of the element and its descendants.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  // The tree owns its nodes, so the plain pointers handed out by All are valid only while the root
  // is alive.
  std::vector<std::unique_ptr<Element>> children;

  // Adds the element before its descendants, so results come in document order. Tests rely on
  // that, for example to tell the legend's circle, the last one, from the data points.
  void Collect(const std::string& tag, std::vector<const Element*>& out) const {
    if (name == tag) out.push_back(this);
    for (const auto& child : children) child->Collect(tag, out);
  }
  std::vector<const Element*> All(const std::string& tag) const {
    std::vector<const Element*> out;
    Collect(tag, out);
    return out;
  }
  double Number(const std::string& attribute) const {
    const auto found = attributes.find(attribute);
    EXPECT_NE(found, attributes.end()) << name << " lacks " << attribute;
    // The failure is already recorded; returning 0 lets the test go on to report further problems.
    if (found == attributes.end()) return 0.0;
    return std::strtod(found->second.c_str(), nullptr);
  }
};

/// A strict reader of the XML subset an SVG file uses: a declaration,
/// nested elements, quoted attributes, character data and the five
/// predefined entities. Anything else is a well-formedness error.
class XmlReader {
 public:
  explicit XmlReader(const std::string& text) : m_text(text) {}

  std::unique_ptr<Element> Document() {
    if (m_text.compare(0, 5, "<?xml") == 0) {
      const size_t end = m_text.find("?>");
      if (end == std::string::npos) return Fail("open declaration");
      m_at = end + 2;
    }
    SkipSpace();
    auto root = ReadElement();
    SkipSpace();
    // A null root has set its error already and is passed on as it is. A valid root must be the
    // end of the text apart from white space.
    if (root && m_at != m_text.size()) return Fail("text after the root");
    return root;
  }
  const std::string& Error() const { return m_error; }

 private:
  std::unique_ptr<Element> Fail(const std::string& what) {
    // Keeps the first error, which names the position where reading went wrong, even if an outer
    // caller fails afterwards.
    if (m_error.empty()) m_error = what + " at byte " + std::to_string(m_at);
    return nullptr;
  }
  void SkipSpace() {
    while (m_at < m_text.size() && std::isspace(uint8_t(m_text[m_at]))) ++m_at;
  }
  static bool NameChar(char c) {
    // The cast keeps the argument in range: isalnum is undefined for negative values, which bytes
    // above 0x7F have where char is signed.
    return std::isalnum(uint8_t(c)) || c == '-' || c == ':' || c == '_';
  }
  std::string ReadName() {
    const size_t start = m_at;
    while (m_at < m_text.size() && NameChar(m_text[m_at])) ++m_at;
    return m_text.substr(start, m_at - start);
  }
  /// Decodes character data up to the next '<' or `stop`.
  bool Decode(char stop, std::string& out) {
    while (m_at < m_text.size() && m_text[m_at] != '<' &&
           m_text[m_at] != stop) {
      // Stricter than XML, which allows a bare '>' in text: here the writer must escape it.
      if (m_text[m_at] == '>') return false;
      if (m_text[m_at] != '&') {
        out += m_text[m_at++];
        continue;
      }
      // Only these five names decode. Another entity or a numeric reference matches none of them
      // and makes Decode return false.
      static const std::pair<const char*, char> kEntities[] = {
          {"&amp;", '&'},
          {"&lt;", '<'},
          {"&gt;", '>'},
          {"&quot;", '"'},
          {"&apos;", '\''}};
      bool known = false;
      for (const auto& [entity, c] : kEntities) {
        const size_t length = std::strlen(entity);
        if (m_text.compare(m_at, length, entity) == 0) {
          out += c;
          m_at += length;
          known = true;
          break;
        }
      }
      if (!known) return false;
    }
    // Success means that decoding stopped at '<', at `stop` or at the end of the text; the caller
    // checks which of them it was.
    return true;
  }
  std::unique_ptr<Element> ReadElement() {
    if (m_at >= m_text.size() || m_text[m_at] != '<') return Fail("no element");
    ++m_at;
    auto element = std::make_unique<Element>();
    element->name = ReadName();
    if (element->name.empty()) return Fail("element without a name");
    // Reads attributes until the tag ends. "/>" returns an element without content, while ">"
    // leaves the loop to read the content.
    for (;;) {
      SkipSpace();
      if (m_at >= m_text.size()) return Fail("open tag");
      if (m_text.compare(m_at, 2, "/>") == 0) {
        m_at += 2;
        return element;
      }
      if (m_text[m_at] == '>') {
        ++m_at;
        break;
      }
      const std::string attribute = ReadName();
      // Reading one past the last character is defined for a string and gives a null character.
      // That fails the test for '=', so the second index is never reached beyond the end.
      if (attribute.empty() || m_text[m_at] != '=' || m_text[m_at + 1] != '"')
        return Fail("attribute syntax");
      m_at += 2;
      std::string value;
      // Decode also stops at '<' and at the end of the text, so the check for the closing quote
      // rejects a raw '<' in a value and a value left open.
      if (!Decode('"', value) || m_text[m_at] != '"')
        return Fail("attribute value");
      ++m_at;
      // emplace refuses a key that exists, which exposes an attribute given twice in one tag.
      if (!element->attributes.emplace(attribute, value).second)
        return Fail("repeated attribute " + attribute);
    }
    for (;;) {
      // The null character serves as a stop that ordinary text does not contain, so decoding runs
      // to the next '<'.
      if (!Decode('\0', element->text)) return Fail("character data");
      if (m_at >= m_text.size()) return Fail("unclosed " + element->name);
      if (m_text.compare(m_at, 2, "</") == 0) {
        m_at += 2;
        if (ReadName() != element->name || m_text[m_at] != '>')
          return Fail("mismatched end of " + element->name);
        ++m_at;
        return element;
      }
      // Any '<' that opens no end tag must start a child. A comment or CDATA section fails there,
      // since '!' is not a name character.
      auto child = ReadElement();
      if (!child) return nullptr;
      // The child's text is added where it occurs, so mixed content reads in order: "10" followed
      // by a raised "3" gives "103", the form the tick label tests expect.
      element->text += child->text;
      element->children.push_back(std::move(child));
    }
  }

  // Only a reference is kept, so the text must outlive the reader.
  const std::string& m_text;
  size_t m_at = 0;
  std::string m_error;
};

std::unique_ptr<Element> ParseSvg(const std::string& svg) {
  XmlReader reader(svg);
  auto root = reader.Document();
  // A failed parse is reported with its position and null is returned, which is why callers assert
  // the root before using it.
  EXPECT_TRUE(root) << reader.Error();
  if (root) {
    EXPECT_EQ(root->name, "svg");
  }
  return root;
}

/// The plot frame: the one unfilled rectangle.
struct Frame {
  double left, top, right, bottom;
  bool Holds(double x, double y) const {
    // The 0.01 allows for coordinates that were rounded when printed. SVG's y grows downward, so
    // top is the smaller value.
    return x >= left - 0.01 && x <= right + 0.01 && y >= top - 0.01 &&
           y <= bottom + 0.01;
  }
};
Frame PlotFrame(const Element& root) {
  for (const Element* rect : root.All("rect"))
    if (rect->attributes.count("fill") && rect->attributes.at("fill") == "none")
      return {rect->Number("x"), rect->Number("y"),
              rect->Number("x") + rect->Number("width"),
              rect->Number("y") + rect->Number("height")};
  ADD_FAILURE() << "no plot frame";
  // An empty frame at the origin lets the caller continue; the failure is already recorded.
  return {0, 0, 0, 0};
}

ErrorRateSummary Summary(const std::string& variable) {
  ErrorRateSummary summary;
  summary.meterId = "BER1";
  summary.sweptVariable = variable;
  return summary;
}

/// Bit error rate of coherent BPSK in 1e6 bits, 0..10 dB:
/// 0.5 erfc(sqrt(Eb/N0)).
ErrorRateSummary BpskCurve() {
  ErrorRateSummary summary = Summary("Eb/N0");
  for (int db = 0; db <= 10; ++db) {
    // 10^(db/10) turns decibels into a ratio: 0 dB is 1 and 10 dB is 10, with rates of about
    // 7.9e-2 and 3.9e-6.
    const double rate = 0.5 * std::erfc(std::sqrt(std::pow(10.0, db / 10.0)));
    // The expected count is rounded to a whole number. At 10 dB 3.87 becomes 4, so each of the
    // eleven points has errors and is drawn as a marker, not an arrow.
    summary.AddPoint(db, static_cast<uint64_t>(std::llround(rate * 1e6)),
                     1000000, "enough errors");
  }
  return summary;
}

TEST(SvgPlot, EveryShapeOfSummaryGivesAWellFormedPicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    ErrorRateSummary summary;
    size_t markers;  // points with errors
    size_t arrows;   // points without errors
  };
  std::vector<Case> cases;
  cases.push_back({"curve", BpskCurve(), 11, 0});
  ErrorRateSummary one = Summary("");
  one.AddPoint(3, 5, 10);
  cases.push_back({"one point", one, 1, 0});
  ErrorRateSummary clean = Summary("r");
  // Samples grow with r, from 1e4 to 1e6, so the three upper bounds lie at different heights.
  for (double r : {10.0, 100.0, 1000.0}) clean.AddPoint(r, 0, 1000 * r);
  cases.push_back({"no errors anywhere", clean, 0, 3});
  ErrorRateSummary empty = Summary("r");
  cases.push_back({"no points", empty, 0, 0});
  // Each of these points must be dropped: one counted nothing, and the others have a swept value
  // that is not a number, infinite or the largest double.
  ErrorRateSummary unusable = Summary("r");
  unusable.AddPoint(1, 0, 0);
  unusable.AddPoint(nan, 3, 10);
  unusable.AddPoint(std::numeric_limits<double>::infinity(), 3, 10);
  unusable.AddPoint(std::numeric_limits<double>::max(), 3, 10);
  cases.push_back({"nothing plottable", unusable, 0, 0});
  ErrorRateSummary extremes = Summary("r");
  extremes.AddPoint(-5, 10, 10);  // rate 1
  // 1 / 4e9 is 2.5e-10, so together with the rate of 1 above the rate axis spans about ten
  // decades.
  extremes.AddPoint(5, 1, 4000000000ULL);
  extremes.AddPoint(6, 0, 4000000000ULL);
  cases.push_back({"rates 1 and 2.5e-10", extremes, 2, 1});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = RenderErrorRateSvg(c.summary);
    // A coordinate that was not finite would show up as nan or inf in the text; the last two words
    // would mean active or linked content.
    for (const char* bad : {"nan", "inf", "NaN", "script", "href"})
      EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
    const auto root = ParseSvg(svg);
    ASSERT_TRUE(root);
    // On this non-const map a missing attribute becomes an empty string, so the comparison fails
    // instead of throwing.
    EXPECT_EQ(root->attributes["xmlns"], "http://www.w3.org/2000/svg");
    EXPECT_EQ(root->attributes["version"], "1.1");
    const Frame frame = PlotFrame(*root);
    // The legend repeats one marker and one arrow below the frame.
    const auto circles = root->All("circle");
    const auto arrows = root->All("polygon");
    // The condition covers the sum: the legend shows its marker as soon as there is a mark of
    // either kind. With three points and no errors that makes 1 circle and 4 polygons; the curve
    // has 12 circles and none.
    EXPECT_EQ(circles.size(), c.markers + (c.markers + c.arrows ? 1 : 0));
    EXPECT_EQ(arrows.size(), c.arrows + (c.arrows ? 1 : 0));
    size_t inside = 0;
    for (const Element* circle : circles)
      if (frame.Holds(circle->Number("cx"), circle->Number("cy"))) ++inside;
    // The legend's circle lies outside the frame, so the count inside must equal the number of
    // points with errors.
    EXPECT_EQ(inside, c.markers);
    // Error bars and their caps stay inside the frame too.
    for (const Element* line : root->All("line")) {
      // The stroke colour picks out the error bars and caps from the grid and axis lines.
      if (line->attributes.at("stroke") != "#1f5fa8") continue;
      const double y1 = line->Number("y1");
      if (y1 > frame.bottom + 20) continue;  // legend
      EXPECT_TRUE(frame.Holds(line->Number("x1"), y1));
      EXPECT_TRUE(frame.Holds(line->Number("x2"), line->Number("y2")));
    }
  }
}

/// The labels of the ticks below the frame (x) or left of it (y).
std::vector<std::string> TickLabels(const Element& root, bool xAxis) {
  const Frame frame = PlotFrame(root);
  std::vector<std::string> labels;
  for (const Element* text : root.All("text")) {
    const double x = text->Number("x");
    const double y = text->Number("y");
    // For x the label must lie in a band of 30 units below the frame and between its sides; for y
    // anything left of the frame counts. Texts with a transform, such as a rotated axis title, are
    // dropped.
    if (xAxis ? (y > frame.bottom && y < frame.bottom + 30 && x >= frame.left &&
                 x <= frame.right)
              : x < frame.left)
      if (!text->attributes.count("transform")) labels.push_back(text->text);
  }
  return labels;
}

TEST(SvgPlot, RateAxisHasDecadesAroundEveryInterval) {
  const auto root = ParseSvg(RenderErrorRateSvg(BpskCurve()));
  ASSERT_TRUE(root);
  // Highest bound 0.079 (0 dB) -> 1e-1; lowest 1.09e-6 (10 dB) -> 1e-6.
  // A label reads "10" and the raised exponent with U+2212 as its minus.
  std::vector<std::string> expected;
  // Labels are listed from the bottom up, so the smallest decade, 10 to the power of minus 6,
  // comes first.
  for (int d = 6; d >= 1; --d)  // bottom to top
    expected.push_back("10\xE2\x88\x92" + std::to_string(d));
  EXPECT_EQ(TickLabels(*root, false), expected);

  // A higher rate is drawn higher: markers in swept order climb down.
  const auto circles = root->All("circle");
  // The loop ends one short because the last circle belongs to the legend. A larger cy is lower in
  // the picture, hence the rate falls as the index rises.
  for (size_t i = 1; i + 1 < circles.size(); ++i)
    EXPECT_GT(circles[i]->Number("cy"), circles[i - 1]->Number("cy"));
}

TEST(SvgPlot, SweptAxisTurnsLogarithmicAtTwoDecades) {
  struct Case {
    std::vector<double> swept;
    std::vector<std::string> labels;
  };
  // The axis stays linear at 999 / 10 = 99.9 and turns logarithmic at 1000 / 10 = 100. Linear ends
  // are rounded outward to whole steps: a lone 7 spans 3.5 to 10.5, which with steps of 2 becomes
  // 2 to 12.
  const Case cases[] = {
      {{0, 5, 10}, {"0", "2", "4", "6", "8", "10"}},
      {{-3, 0.5},
       {"\xE2\x88\x92"
        "3",
        "\xE2\x88\x92"
        "2",
        "\xE2\x88\x92"
        "1",
        "0", "1"}},
      {{0.1, 0.25}, {"0.10", "0.15", "0.20", "0.25"}},
      {{10, 999}, {"0", "200", "400", "600", "800", "1000"}},  // under 100
      {{10, 1000}, {"101", "102", "103"}},  // two decades: logarithmic
      // "10" and the raised exponent: 10^1 .. 10^5.
      {{10, 100, 1e5}, {"101", "102", "103", "104", "105"}},
      // A lone value is widened by half its size each way.
      {{7}, {"2", "4", "6", "8", "10", "12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.swept.front() << ".." << c.swept.back());
    ErrorRateSummary summary = Summary("x");
    for (double v : c.swept) summary.AddPoint(v, 5, 100);
    const auto root = ParseSvg(RenderErrorRateSvg(summary));
    ASSERT_TRUE(root);
    EXPECT_EQ(TickLabels(*root, true), c.labels);
  }
}

TEST(SvgPlot, NamesCannotInjectMarkup) {
  ErrorRateSummary summary;
  // The name ends in text that already looks escaped. It must be escaped again, or it would come
  // back as a bare ampersand.
  summary.meterId = "</text><script>alert(1)</script>&amp;";
  summary.sweptVariable = "a\"b' onload=\"x\x01\xff";
  summary.kind = MeterKind::kFrame;
  summary.AddPoint(1, 1, 10);
  const std::string svg = RenderErrorRateSvg(summary);
  // Markup that got through would either break the strict reader or appear as an element or
  // attribute, which the next checks look for.
  const auto root = ParseSvg(svg);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->All("script").empty());
  for (const Element* text : root->All("text"))
    EXPECT_EQ(text->attributes.count("onload"), 0u);
  const auto titles = root->All("title");
  ASSERT_EQ(titles.size(), 1u);
  // Decoding must give back the original name. Only the control byte and the invalid byte differ,
  // each replaced by U+FFFD.
  EXPECT_EQ(titles[0]->text,
            "</text><script>alert(1)</script>&amp;: frame error rate against "
            "a\"b' onload=\"x\xEF\xBF\xBD\xEF\xBF\xBD");
  // The axis titles name the rate and the variable.
  std::set<std::string> texts;
  for (const Element* text : root->All("text")) texts.insert(text->text);
  // The texts are in a set, so a count of 1 means the title is present, not that it occurs once.
  EXPECT_EQ(texts.count("frame error rate"), 1u);
  EXPECT_EQ(texts.count("a\"b' onload=\"x\xEF\xBF\xBD\xEF\xBF\xBD"), 1u);
}

/// `count` series of x = 1..count over r = 10, 20, 50, the rate falling
/// with x, added r-major so that neighbouring points belong to different
/// series.
ErrorRateSummary SeriesSummary(int count) {
  // The error count is 1000 / (r x), rounded: 100 for r = 10 and x = 1, and 1 for r = 50 and x =
  // 15. It does not reach 0 for the counts used here, so the points are joined by a line instead
  // of drawn as arrows.
  ErrorRateSummary summary = Summary("r");
  for (double r : {10.0, 20.0, 50.0})
    for (int x = 1; x <= count; ++x)
      summary.AddPoint(r, static_cast<uint64_t>(std::llround(1000 / (r * x))),
                       10000, "", {{"x", static_cast<double>(x)}});
  return summary;
}

/// The texts of the legend entries, in order.
std::vector<std::string> LegendTexts(const Element& root) {
  // Takes only groups of class "legend-entry", so notes such as "and 3 more series" do not count
  // as entries.
  std::vector<std::string> texts;
  for (const Element* group : root.All("g"))
    if (group->attributes.count("class") &&
        group->attributes.at("class") == "legend-entry")
      for (const Element* text : group->All("text"))
        texts.push_back(text->text);
  return texts;
}

std::vector<const Element*> SeriesGroups(const Element& root) {
  std::vector<const Element*> groups;
  for (const Element* group : root.All("g"))
    if (group->attributes.count("class") &&
        group->attributes.at("class") == "series")
      groups.push_back(group);
  return groups;
}

TEST(SvgPlot, DrawsOneSeriesPerCombinationOfOuterValues) {
  struct Case {
    const char* what;
    ErrorRateSummary summary;
    size_t series;
    std::vector<std::string> legend;
    bool repeatNote;       // "colours and markers repeat"
    std::string moreNote;  // "and N more series", or empty
  };
  std::vector<Case> cases;
  ErrorRateSummary plain = Summary("r");
  for (double r : {10.0, 20.0}) plain.AddPoint(r, 5, 100);
  cases.push_back({"no outer sweep", plain, 1, {}, false, ""});
  cases.push_back(
      {"two values", SeriesSummary(2), 2, {"x = 1", "x = 2"}, false, ""});
  // x varies faster than y, and the legend lists the combinations in the order in which they first
  // appear.
  ErrorRateSummary two = Summary("r");
  for (double y : {-0.5, 2.0})
    for (double x : {1.0, 3.0})
      for (double r : {10.0, 20.0})
        two.AddPoint(r, 5, 100, "", {{"x", x}, {"y", y}});
  // The literals are split after the minus sign U+2212 because the digit that follows would be
  // read as part of the hex escape.
  cases.push_back({"two variables",
                   two,
                   4,
                   {"x = 1, y = \xE2\x88\x92"
                    "0.5",
                    "x = 3, y = \xE2\x88\x92"
                    "0.5",
                    "x = 1, y = 2", "x = 3, y = 2"},
                   false,
                   ""});
  std::vector<std::string> eight, ten, twelve;
  // The legend lists at most twelve series, while markers and colours run out after eight. So ten
  // series are all listed with the repeat note, and fifteen show twelve entries and a note for the
  // other three.
  for (int x = 1; x <= 12; ++x) {
    const std::string label = "x = " + std::to_string(x);
    if (x <= 8) eight.push_back(label);
    if (x <= 10) ten.push_back(label);
    twelve.push_back(label);
  }
  cases.push_back({"eight", SeriesSummary(8), 8, eight, false, ""});
  cases.push_back({"ten", SeriesSummary(10), 10, ten, true, ""});
  cases.push_back({"fifteen", SeriesSummary(15), 15, twelve, true,
                   "and 3 more series, not listed"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto root = ParseSvg(RenderErrorRateSvg(c.summary));
    ASSERT_TRUE(root);
    EXPECT_EQ(LegendTexts(*root), c.legend);
    const auto groups = SeriesGroups(*root);
    EXPECT_EQ(groups.size(), c.series);
    // One line per series through all of its points.
    for (const Element* group : groups) {
      const auto lines = group->All("polyline");
      // Has to be an ASSERT: the colour check below takes the first polyline of each group without
      // looking.
      ASSERT_EQ(lines.size(), 1u);
    }
    std::string all;
    for (const Element* text : root->All("text")) all += text->text + "\n";
    EXPECT_EQ(all.find("markers repeat after 8") != std::string::npos,
              c.repeatNote);
    if (!c.moreNote.empty()) {
      EXPECT_NE(all.find(c.moreNote), std::string::npos);
    }
    // Up to eight series, every one has its own colour.
    std::set<std::string> colours;
    for (const Element* group : groups)
      colours.insert(group->All("polyline")[0]->attributes.at("stroke"));
    // With ten or fifteen series the colours start over, so exactly eight different ones remain.
    EXPECT_EQ(colours.size(), std::min<size_t>(groups.size(), 8));
    // Every mark stays inside the frame.
    const Frame frame = PlotFrame(*root);
    for (const Element* group : groups)
      for (const Element* line : group->All("line")) {
        EXPECT_TRUE(frame.Holds(line->Number("x1"), line->Number("y1")));
        EXPECT_TRUE(frame.Holds(line->Number("x2"), line->Number("y2")));
      }
  }
}

TEST(SvgPlot, SeriesHoldOnlyTheirOwnPoints) {
  // x = 1 measures 1e-1, x = 2 measures 1e-3 at every r: a series mixing
  // them would zig-zag between the two rates.
  ErrorRateSummary summary = Summary("r");
  for (double r : {10.0, 20.0, 50.0}) {
    summary.AddPoint(r, 1000, 10000, "", {{"x", 1}});
    summary.AddPoint(r, 10, 10000, "", {{"x", 2}});
  }
  const auto root = ParseSvg(RenderErrorRateSvg(summary));
  ASSERT_TRUE(root);
  const auto groups = SeriesGroups(*root);
  ASSERT_EQ(groups.size(), 2u);
  // The heights are kept as text in a set, so points of equal rate collapse into one entry.
  std::vector<std::set<std::string>> heights(2);
  for (size_t s = 0; s < 2; ++s) {
    const std::string points =
        groups[s]->All("polyline")[0]->attributes.at("points");
    // The attribute is a list of "x,y" pairs separated by spaces. Extraction yields one pair at a
    // time, and strtod stops at the comma and so returns x.
    std::istringstream in(points);
    std::vector<double> xs;
    for (std::string pair; in >> pair;) {
      xs.push_back(std::strtod(pair.c_str(), nullptr));
      heights[s].insert(pair.substr(pair.find(',') + 1));
    }
    ASSERT_EQ(xs.size(), 3u);
    // The line must run through the points from left to right.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_EQ(heights[s].size(), 1u) << points;  // one rate, one height
  }
  // The higher rate is drawn higher (smaller y).
  EXPECT_LT(std::strtod(heights[0].begin()->c_str(), nullptr),
            std::strtod(heights[1].begin()->c_str(), nullptr));
}

TEST(SvgPlot, PointsThatEndedEarlyAreDrawnOpenDashedAndKeyed) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, const char*>> points;  // errors, reason
    size_t openPoints;
    std::string key;  // the key's line for them, empty: none
  };
  // The key names just the reasons that occur: an interrupt alone has a shorter line than an
  // interrupt together with a pass limit.
  const std::vector<Case> cases = {
      {"all finished",
       {{50, "enough errors"}, {40, "enough errors"}, {30, "trial limit"}},
       0,
       ""},
      {"the last interrupted",
       {{50, "enough errors"}, {40, "enough errors"}, {30, "interrupted"}},
       1,
       "interrupted: counts so far, the point did not finish"},
      {"pass limit and an interrupt without errors",
       {{50, "pass limit"}, {40, "enough errors"}, {0, "interrupted"}},
       2,
       "interrupted or ended by --max-passes: counts so far, the point did "
       "not finish"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorRateSummary summary = BpskCurve();
    // Keeps the curve's names and replaces its points by those of the case, at r = 1, 2 and 3.
    summary.points.clear();
    double r = 1;
    for (const auto& [errors, reason] : c.points)
      summary.AddPoint(r++, errors, 1000, reason);
    const auto root = ParseSvg(RenderErrorRateSvg(summary));
    ASSERT_TRUE(root);
    std::vector<const Element*> open;
    for (const Element* g : root->All("g"))
      if (g->attributes.count("class") &&
          g->attributes.at("class") == "ended-early")
        open.push_back(g);
    ASSERT_EQ(open.size(), c.openPoints);
    for (const Element* g : open) {
      // An open marker or a dashed arrow, and a dashed bar.
      bool dashed = false;
      // One dashed line in the group is enough, since the caps of a bar may be solid.
      for (const Element* line : g->All("line"))
        dashed = dashed || line->attributes.count("stroke-dasharray");
      EXPECT_TRUE(dashed);
      for (const char* shape : {"circle", "rect", "polygon"})
        for (const Element* marker : g->All(shape))
          if (marker->attributes.count("stroke")) {
            // Shapes without a stroke are skipped; an outlined one must be filled white to look
            // open.
            EXPECT_EQ(marker->attributes.at("fill"), "white");
          }
    }
    // The line joins only the points that finished with errors.
    size_t finished = 0;
    // Adds 1 for a point with errors that ran to its end; "trial limit" counts as an end. The
    // three cases give 3, 2 and 1.
    for (const auto& [errors, reason] : c.points)
      finished += errors > 0 && std::string(reason) != "interrupted" &&
                  std::string(reason) != "pass limit";
    const auto lines = root->All("polyline");
    // One point alone makes no line, so the third case must have no polyline at all.
    if (finished < 2) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      const std::string& joined = lines[0]->attributes.at("points");
      // Points are separated by single spaces, so n points contain n - 1 of them.
      EXPECT_EQ(static_cast<size_t>(
                    std::count(joined.begin(), joined.end(), ' ') + 1),
                finished);
    }
    std::string all;
    for (const Element* text : root->All("text")) all += text->text + "\n";
    EXPECT_EQ(all.find("counts so far") != std::string::npos,
              !c.key.empty());
    if (!c.key.empty()) {
      // The added line end makes the match run to the end of the text element, so a key with
      // further words after it would not pass.
      EXPECT_NE(all.find(c.key + "\n"), std::string::npos) << all;
    }
  }
}

TEST(SvgPlot, EveryKeyLineFitsInThePicture) {
  // Measured points, an upper bound, an interrupted point and a theory
  // curve: four key lines below the plot.
  ErrorRateSummary summary = BpskCurve();
  // The added points bring in the two kinds of mark the plain curve lacks: an upper bound at 11
  // and an unfinished point at 12.
  summary.AddPoint(11, 0, 1000000, "enough errors");
  summary.AddPoint(12, 3, 1000000, "interrupted");
  summary.reference = FindReferenceCurve("bpsk-awgn");
  ASSERT_NE(summary.reference, nullptr);
  const auto root = ParseSvg(RenderErrorRateSvg(summary));
  ASSERT_TRUE(root);
  const double height = root->Number("height");
  size_t below = 0;
  for (const Element* text : root->All("text")) {
    // y is the baseline of the text, so 4 more units are required below it for the parts of
    // letters that hang down.
    EXPECT_LT(text->Number("y") + 4, height) << text->text;
    // Adds 1 for a text more than 60 units below the frame, which leaves out the tick labels and
    // the axis title.
    below += text->Number("y") > PlotFrame(*root).bottom + 60;
  }
  // Makes sure that the four key lines were really drawn; a missing one would pass the height
  // check unnoticed.
  EXPECT_EQ(below, 4u);
}

}  // namespace
}  // namespace zol::report
