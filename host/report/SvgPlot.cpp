//===- SvgPlot.cpp --------------------------------------------------------===//
#include "report/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "report/AtomicFile.h"
#include "report/ReportText.h"

namespace zol::report {
namespace {

// Canvas and plot area, in px.
constexpr double kWidth = 760;
constexpr double kHeight = 540;
constexpr double kLeft = 92;
constexpr double kRight = kWidth - 28;
constexpr double kTop = 52;
constexpr double kBottom = kHeight - 136;
// Gap between the frame and the outermost swept values, in px.
constexpr double kInset = 14;

// Swept values beyond this magnitude (the meters' "undefined" is the
// largest double) are not plotted.
constexpr double kLargestSwept = 1e300;

constexpr const char* kDataColour = "#1f5fa8";
// Symbols in the key below the plot when there are several series.
constexpr const char* kKeyColour = "#444444";

// The series legend right of the plot: its width, the space between its
// lines and the most series it lists, in px and lines.
constexpr double kLegendWidth = 210;
constexpr double kLegendLine = 22;
constexpr size_t kLegendMaxListed = 12;
constexpr size_t kLegendLabelLength = 26;  // code points
// Horizontal offset between neighbouring series and the widest spread of
// all, in px.
constexpr double kDodge = 4;
constexpr double kDodgeSpan = 16;

/// One colour and one marker per series, told apart also without colour
/// (the colours are those of Okabe and Ito's colour-blind-safe palette,
/// with the single-series blue first). Both repeat after kStyles series.
constexpr const char* kSeriesColours[] = {"#1f5fa8", "#d55e00", "#009e73",
                                          "#cc79a7", "#e69f00", "#56b4e9",
                                          "#6a3d9a", "#000000"};
enum class Marker {
  kCircle,
  kSquare,
  kDiamond,
  kTriangleUp,
  kTriangleDown,
  kHollowCircle,
  kHollowSquare,
  kHollowDiamond
};
constexpr Marker kSeriesMarkers[] = {
    Marker::kCircle,       Marker::kSquare,       Marker::kDiamond,
    Marker::kTriangleUp,   Marker::kTriangleDown, Marker::kHollowCircle,
    Marker::kHollowSquare, Marker::kHollowDiamond};
constexpr size_t kStyles = std::size(kSeriesColours);
static_assert(std::size(kSeriesMarkers) == kStyles);
constexpr const char* kMajorGrid = "#c8c8c8";
constexpr const char* kMinorGrid = "#ececec";

std::string Num(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

struct Tick {
  double value;       // on the axis' own scale (log10 for a log axis)
  std::string label;  // SVG text content; empty for an unlabelled tick
};

/// "10" with the exponent raised; U+2212 as the minus sign.
std::string PowerOfTenLabel(int exponent) {
  std::string digits = std::to_string(std::abs(exponent));
  if (exponent < 0) digits = "\xE2\x88\x92" + digits;
  return "10<tspan dy=\"-7\" font-size=\"10\">" + digits + "</tspan>";
}

/// A value on a linear axis whose ticks are `step` apart.
std::string LinearLabel(double value, double step) {
  if (std::fabs(value) < step * 1e-9) value = 0.0;
  const int decimals =
      std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  char buffer[48];
  if (decimals > 6 || std::fabs(value) >= 1e7)
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text[0] == '-') text = "\xE2\x88\x92" + text.substr(1);
  return text;
}

/// Heckbert's nice numbers ("Nice numbers for graph labels", Graphics
/// Gems, 1990): 1, 2, 5 or 10 times a power of ten near `range`.
double NiceNumber(double range, bool round) {
  const double exponent = std::floor(std::log10(range));
  const double fraction = range / std::pow(10.0, exponent);
  double nice;
  if (round)
    nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
  else
    nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
  return nice * std::pow(10.0, exponent);
}

struct Axis {
  bool log = false;
  double low = 0;  // domain on the axis' own scale
  double high = 1;
  double pixelLow = 0;   // pixel of `low`
  double pixelHigh = 1;  // pixel of `high`
  std::vector<Tick> major;
  std::vector<double> minor;

  double Pixel(double value) const {
    const double scaled = log ? std::log10(value) : value;
    return PixelOfScaled(scaled);
  }
  double PixelOfScaled(double scaled) const {
    return pixelLow + (scaled - low) / (high - low) * (pixelHigh - pixelLow);
  }
};

/// Decades `first`..`last` with a label every `step` decades and lines at
/// 2..9 within each decade while there are few decades.
void DecadeTicks(Axis& axis, int first, int last) {
  const int span = last - first;
  const int step = span <= 10 ? 1 : (span + 9) / 10;
  for (int decade = first; decade <= last; ++decade) {
    const bool labelled = (decade - first) % step == 0;
    axis.major.push_back(
        {static_cast<double>(decade), labelled ? PowerOfTenLabel(decade) : ""});
    if (decade < last && span <= 12)
      for (int m = 2; m <= 9; ++m) axis.minor.push_back(decade + std::log10(m));
  }
  axis.low = first;
  axis.high = last;
}

int FloorDecade(double v) {
  return static_cast<int>(std::floor(std::log10(v) + 1e-9));
}
int CeilDecade(double v) {
  return static_cast<int>(std::ceil(std::log10(v) - 1e-9));
}

Axis SweptAxis(const std::vector<double>& values) {
  Axis axis;
  axis.pixelLow = kLeft + kInset;
  axis.pixelHigh = kRight - kInset;
  double low =
      values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
  double high =
      values.empty() ? 1.0 : *std::max_element(values.begin(), values.end());
  if (low > 0.0 && high / low >= 100.0) {
    axis.log = true;
    const double first = std::log10(low);
    const double last = std::log10(high);
    DecadeTicks(axis, FloorDecade(low), CeilDecade(high));
    // The domain is that of the data, so the inset keeps the outermost
    // points off the frame; decades outside it are dropped.
    axis.low = first;
    axis.high = last;
    std::erase_if(axis.major, [&](const Tick& t) {
      return t.value < first - 1e-9 || t.value > last + 1e-9;
    });
    std::erase_if(axis.minor, [&](double m) { return m < first || m > last; });
    return axis;
  }
  if (high == low) {
    const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.5;
    low -= pad;
    high += pad;
  }
  const double step = NiceNumber(NiceNumber(high - low, false) / 5.0, true);
  const double first = std::floor(low / step + 1e-9) * step;
  const double last = std::ceil(high / step - 1e-9) * step;
  for (int i = 0; i < 100; ++i) {
    const double value = first + i * step;
    if (value > last + step * 1e-6) break;
    axis.major.push_back({value, LinearLabel(value, step)});
  }
  axis.low = first;
  axis.high = last;
  return axis;
}

struct PlotPoint {
  double x;
  const ErrorRatePoint* point;
};

Axis RateAxis(const std::vector<PlotPoint>& points) {
  Axis axis;
  axis.log = true;
  axis.pixelLow = kBottom;
  axis.pixelHigh = kTop;
  double lowest = 1.0;
  double highest = 0.0;
  for (const PlotPoint& p : points) {
    const ErrorRatePoint& e = *p.point;
    // Room for the arrow below an upper bound.
    lowest = std::min(lowest, e.upperBound ? e.ciHigh / 10.0 : e.ciLow);
    highest = std::max(highest, e.ciHigh);
  }
  if (points.empty()) {
    DecadeTicks(axis, -6, 0);
    return axis;
  }
  lowest = std::max(lowest, 1e-300);
  const int last = std::min(0, CeilDecade(highest));
  // At least two decades, so that a lone point still has a labelled scale.
  const int first = std::min(FloorDecade(lowest), last - 2);
  DecadeTicks(axis, first, last);
  return axis;
}

class SvgWriter {
 public:
  void Line(double x1, double y1, double x2, double y2, const char* colour,
            double width) {
    m_out += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" +
             Num(x2) + "\" y2=\"" + Num(y2) + "\" stroke=\"" + colour +
             "\" stroke-width=\"" + Num(width) + "\"/>\n";
  }
  /// `content` is SVG text content: escaped, or built from escaped parts.
  void Text(double x, double y, const char* anchor, const std::string& content,
            const std::string& extra = "") {
    m_out += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" +
             anchor + "\"" + extra + ">" + content + "</text>\n";
  }
  void Raw(const std::string& markup) { m_out += markup; }
  std::string Take() { return std::move(m_out); }

 private:
  std::string m_out;
};

/// A point whose counting ended early (interrupted, pass limit) is drawn
/// open and dashed.
constexpr const char* kDashes = " stroke-dasharray=\"3,2\"";

void DrawErrorBar(SvgWriter& svg, double x, double yLow, double yHigh,
                  const char* colour, bool partial = false) {
  if (partial) {
    svg.Raw("<line x1=\"" + Num(x) + "\" y1=\"" + Num(yLow) + "\" x2=\"" +
            Num(x) + "\" y2=\"" + Num(yHigh) + "\" stroke=\"" + colour +
            "\" stroke-width=\"1.4\"" + kDashes + "/>\n");
  } else {
    svg.Line(x, yLow, x, yHigh, colour, 1.4);
  }
  svg.Line(x - 5, yLow, x + 5, yLow, colour, 1.4);
  svg.Line(x - 5, yHigh, x + 5, yHigh, colour, 1.4);
}

std::string PolygonPoints(
    std::initializer_list<std::pair<double, double>> corners) {
  std::string points;
  for (const auto& [x, y] : corners)
    points += (points.empty() ? "" : " ") + Num(x) + "," + Num(y);
  return points;
}

void DrawMarker(SvgWriter& svg, double x, double y, const char* colour,
                Marker marker = Marker::kCircle, bool partial = false) {
  const bool hollow = partial || marker == Marker::kHollowCircle ||
                      marker == Marker::kHollowSquare ||
                      marker == Marker::kHollowDiamond;
  // Series drawn open already tell an early end by a dashed outline.
  const std::string paint =
      hollow ? std::string("fill=\"white\" stroke=\"") + colour +
                   "\" stroke-width=\"1.6\"" +
                   (partial && marker >= Marker::kHollowCircle
                        ? " stroke-dasharray=\"2,1.5\""
                        : "")
             : std::string("fill=\"") + colour + "\"";
  switch (marker) {
    case Marker::kCircle:
    case Marker::kHollowCircle:
      svg.Raw("<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"4\" " +
              paint + "/>\n");
      return;
    case Marker::kSquare:
    case Marker::kHollowSquare:
      svg.Raw("<rect x=\"" + Num(x - 3.8) + "\" y=\"" + Num(y - 3.8) +
              "\" width=\"7.60\" height=\"7.60\" " + paint + "/>\n");
      return;
    case Marker::kDiamond:
    case Marker::kHollowDiamond:
      svg.Raw("<polygon points=\"" +
              PolygonPoints(
                  {{x, y - 5.2}, {x + 5.2, y}, {x, y + 5.2}, {x - 5.2, y}}) +
              "\" " + paint + "/>\n");
      return;
    case Marker::kTriangleUp:
      svg.Raw(
          "<polygon points=\"" +
          PolygonPoints({{x, y - 5.5}, {x + 5, y + 3.5}, {x - 5, y + 3.5}}) +
          "\" " + paint + "/>\n");
      return;
    case Marker::kTriangleDown:
      svg.Raw(
          "<polygon points=\"" +
          PolygonPoints({{x, y + 5.5}, {x + 5, y - 3.5}, {x - 5, y - 3.5}}) +
          "\" " + paint + "/>\n");
      return;
  }
}

/// A bar at the bound and an arrow 26 px down from it.
void DrawUpperBound(SvgWriter& svg, double x, double y, const char* colour,
                    bool partial = false) {
  svg.Line(x - 6, y, x + 6, y, colour, 1.6);
  svg.Raw("<line x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(x) +
          "\" y2=\"" + Num(y + 20) + "\" stroke=\"" + colour +
          "\" stroke-width=\"1.6\"" + (partial ? kDashes : "") + "/>\n");
  svg.Raw("<polygon points=\"" + Num(x - 4.5) + "," + Num(y + 18) + " " +
          Num(x + 4.5) + "," + Num(y + 18) + " " + Num(x) + "," + Num(y + 27) +
          "\" fill=\"" + colour + "\"/>\n");
}

/// The plotted points of one combination of outer values.
struct Series {
  std::vector<std::optional<double>> key;  // per outer variable
  std::vector<PlotPoint> points;
};

bool SameValue(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

/// "x = 1, y = 2.5"; U+2212 as the minus sign.
std::string SeriesLabel(const std::vector<std::string>& names,
                        const std::vector<std::optional<double>>& key) {
  std::string label;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string value = "n/a";
    if (key[i] && std::isfinite(*key[i])) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.6g", *key[i]);
      value = buffer;
      if (value[0] == '-') value = "\xE2\x88\x92" + value.substr(1);
    } else if (key[i]) {
      value = std::isnan(*key[i]) ? "undefined"
              : *key[i] > 0       ? "\xE2\x88\x9E"
                                  : "\xE2\x88\x92\xE2\x88\x9E";
    }
    label += (i ? ", " : "") + names[i] + " = " + value;
  }
  return label;
}

}  // namespace

std::string RenderErrorRateSvg(const ErrorRateSummary& summary) {
  const std::vector<std::string> outerNames = OuterVariables(summary);
  const bool withSeries = !outerNames.empty();
  auto plottable = [](const ErrorRatePoint& point) {
    // A stored rate of 0 has no place on the log axis.
    return (point.counted ? point.HasSamples() : point.rate > 0) &&
           std::fabs(point.sweptValue) < kLargestSwept;
  };
  std::vector<PlotPoint> points;
  for (const ErrorRatePoint& point : summary.points)
    if (plottable(point)) points.push_back({point.sweptValue, &point});
  std::stable_sort(
      points.begin(), points.end(),
      [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
  std::vector<double> sweptValues;
  for (const PlotPoint& p : points) sweptValues.push_back(p.x);
  const Axis xAxis = SweptAxis(sweptValues);
  const Axis yAxis = RateAxis(points);

  // One series per combination of outer values, in the order the points
  // were measured in; points keep their swept order within a series.
  std::vector<Series> series;
  {
    auto keyOf = [&](const ErrorRatePoint& point) {
      std::vector<std::optional<double>> key;
      for (const std::string& name : outerNames)
        key.push_back(OuterValue(point, name));
      return key;
    };
    auto find = [&](const std::vector<std::optional<double>>& key) {
      for (size_t i = 0; i < series.size(); ++i)
        if (std::equal(key.begin(), key.end(), series[i].key.begin(),
                       SameValue))
          return i;
      return series.size();
    };
    for (const ErrorRatePoint& point : summary.points) {
      if (!plottable(point)) continue;
      auto key = keyOf(point);
      if (find(key) == series.size()) series.push_back({std::move(key), {}});
    }
    for (const PlotPoint& p : points)
      series[find(keyOf(*p.point))].points.push_back(p);
  }

  const double width = kWidth + (withSeries ? kLegendWidth : 0.0);
  // The key below the plot: measured points, then what else is drawn.
  bool anyUpperBound = false, anyInterrupted = false, anyPassLimit = false;
  for (const PlotPoint& p : points) {
    anyUpperBound = anyUpperBound || p.point->upperBound;
    anyInterrupted =
        anyInterrupted || p.point->stopReason == kInterruptedReason;
    anyPassLimit = anyPassLimit || p.point->stopReason == kPassLimitReason;
  }
  const int keyLines = 1 + anyUpperBound + (anyInterrupted || anyPassLimit) +
                       (summary.reference != nullptr);
  // The key's lines are 24 px apart from kBottom + 85 (their baselines).
  const double height =
      std::max(kHeight, kBottom + 85 + 24.0 * (keyLines - 1) + 12);
  const std::string meter = XmlEscape(TruncateText(summary.meterId, 40));
  const std::string rateName = MeterKindRateName(summary.kind);
  const std::string sweptName =
      summary.sweptVariable.empty()
          ? std::string("swept value")
          : XmlEscape(TruncateText(summary.sweptVariable, 60));
  const std::string level = XmlEscape(
      ShortestNumber(std::round(summary.confidenceLevel * 1e6) / 1e4));
  std::string forEach;
  for (size_t i = 0; i < outerNames.size(); ++i)
    forEach +=
        (i ? ", " : " for each ") + XmlEscape(TruncateText(outerNames[i], 40));

  SvgWriter svg;
  svg.Raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      Num(width) + "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " +
      Num(width) + " " + Num(height) +
      "\" font-family=\"sans-serif\" font-size=\"13\">\n");
  svg.Raw("<title>" + meter + ": " + rateName + " against " + sweptName +
          forEach + "</title>\n");
  svg.Raw("<rect x=\"0\" y=\"0\" width=\"" + Num(width) + "\" height=\"" +
          Num(height) + "\" fill=\"white\"/>\n");

  // Grid: minor lines first, so the decades stay on top.
  for (double m : yAxis.minor) {
    const double y = yAxis.PixelOfScaled(m);
    svg.Line(kLeft, y, kRight, y, kMinorGrid, 1);
  }
  for (double m : xAxis.minor) {
    const double x = xAxis.PixelOfScaled(m);
    svg.Line(x, kTop, x, kBottom, kMinorGrid, 1);
  }
  for (const Tick& t : yAxis.major) {
    const double y = yAxis.PixelOfScaled(t.value);
    svg.Line(kLeft, y, kRight, y, kMajorGrid, 1);
    svg.Line(kLeft - 5, y, kLeft, y, "black", 1);
    if (!t.label.empty()) svg.Text(kLeft - 8, y + 5, "end", t.label);
  }
  for (const Tick& t : xAxis.major) {
    const double x = xAxis.PixelOfScaled(t.value);
    svg.Line(x, kTop, x, kBottom, kMajorGrid, 1);
    svg.Line(x, kBottom, x, kBottom + 5, "black", 1);
    if (!t.label.empty()) svg.Text(x, kBottom + 21, "middle", t.label);
  }
  svg.Raw("<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" +
          Num(kRight - kLeft) + "\" height=\"" + Num(kBottom - kTop) +
          "\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>\n");

  // The reference curve, sampled finely across the swept range and left
  // out where it leaves the rate axis.
  constexpr const char* kReferenceColour = "#cc3311";
  if (summary.reference && !points.empty()) {
    const double from = points.front().x, to = points.back().x;
    constexpr int kSteps = 200;
    std::vector<std::string> runs(1);
    for (int i = 0; i <= kSteps; ++i) {
      const double x = from + (to - from) * i / kSteps;
      const double rate = summary.reference->rate(x);
      const double scaled =
          yAxis.log ? (rate > 0 ? std::log10(rate) : -HUGE_VAL) : rate;
      if (!(scaled >= yAxis.low && scaled <= yAxis.high)) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back() += (runs.back().empty() ? "" : " ") + Num(xAxis.Pixel(x)) +
                     "," + Num(yAxis.PixelOfScaled(scaled));
    }
    for (const std::string& run : runs)
      if (run.find(' ') != std::string::npos)
        svg.Raw("<polyline class=\"reference\" points=\"" + run +
                "\" fill=\"none\" stroke=\"" + kReferenceColour +
                "\" stroke-width=\"1.5\" stroke-dasharray=\"6,4\"/>\n");
  }

  // Data, per series: the measured rates joined in swept order (points
  // that ended early left out of the line), then bars and markers.
  for (size_t s = 0; s < series.size(); ++s) {
    const char* colour = kSeriesColours[s % kStyles];
    const Marker marker = kSeriesMarkers[s % kStyles];
    // Series side by side, so equal results do not hide one another: at
    // most kDodge px apart and kDodgeSpan px across.
    const double dodge =
        series.size() < 2 ? 0.0
                          : std::min(kDodge, kDodgeSpan / (series.size() - 1)) *
                                (s - (series.size() - 1) / 2.0);
    svg.Raw("<g class=\"series\">\n");
    std::string path;
    for (const PlotPoint& p : series[s].points) {
      if (p.point->upperBound || EndedEarly(*p.point)) continue;
      path += (path.empty() ? "" : " ") + Num(xAxis.Pixel(p.x) + dodge) + "," +
              Num(yAxis.Pixel(p.point->rate));
    }
    if (path.find(' ') != std::string::npos)
      svg.Raw("<polyline points=\"" + path + "\" fill=\"none\" stroke=\"" +
              colour + "\" stroke-width=\"1.2\" stroke-opacity=\"0.6\"/>\n");
    for (const PlotPoint& p : series[s].points) {
      const double x = xAxis.Pixel(p.x) + dodge;
      const bool partial = EndedEarly(*p.point);
      if (partial) svg.Raw("<g class=\"ended-early\">\n");
      if (p.point->upperBound) {
        DrawUpperBound(svg, x, yAxis.Pixel(p.point->ciHigh), colour, partial);
      } else {
        if (p.point->counted)
          DrawErrorBar(svg, x, yAxis.Pixel(p.point->ciLow),
                       yAxis.Pixel(p.point->ciHigh), colour, partial);
        DrawMarker(svg, x, yAxis.Pixel(p.point->rate), colour, marker,
                   partial);
      }
      if (partial) svg.Raw("</g>\n");
    }
    svg.Raw("</g>\n");
  }
  if (points.empty())
    svg.Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "middle",
             "no data: no point has counted samples",
             " fill=\"#666666\" font-size=\"15\"");

  // Titles.
  svg.Text(width / 2, 30, "middle", meter + " \xE2\x80\x94 " + rateName,
           " font-size=\"17\" font-weight=\"bold\"");
  svg.Text((kLeft + kRight) / 2, kBottom + 48, "middle", sweptName,
           " font-size=\"14\"");
  const double yMiddle = (kTop + kBottom) / 2;
  svg.Text(
      24, yMiddle, "middle", rateName,
      " font-size=\"14\" transform=\"rotate(-90 24 " + Num(yMiddle) + ")\"");

  if (points.empty()) {
    svg.Raw("</svg>\n");
    return svg.Take();
  }

  // Series legend right of the plot: one entry per series, then a note
  // when styles repeat or entries are left out.
  if (withSeries) {
    const double x = kRight + 20;
    double y = kTop + 14;
    std::string heading;
    for (size_t i = 0; i < outerNames.size(); ++i)
      heading += (i ? ", " : "") + outerNames[i];
    svg.Text(x, y, "start",
             XmlEscape(TruncateText(heading, kLegendLabelLength)),
             " font-weight=\"bold\"");
    const size_t listed = std::min(series.size(), kLegendMaxListed);
    for (size_t s = 0; s < listed; ++s) {
      y += kLegendLine;
      svg.Raw("<g class=\"legend-entry\">\n");
      const char* colour = kSeriesColours[s % kStyles];
      svg.Line(x, y - 4, x + 22, y - 4, colour, 1.2);
      DrawMarker(svg, x + 11, y - 4, colour, kSeriesMarkers[s % kStyles]);
      svg.Text(x + 30, y, "start",
               XmlEscape(TruncateText(SeriesLabel(outerNames, series[s].key),
                                      kLegendLabelLength)));
      svg.Raw("</g>\n");
    }
    const char* note = " fill=\"#666666\" font-size=\"12\"";
    if (series.size() > listed) {
      y += kLegendLine;
      svg.Text(x, y, "start",
               "and " + std::to_string(series.size() - listed) +
                   " more series, not listed",
               note);
    }
    if (series.size() > kStyles) {
      y += kLegendLine;
      svg.Text(x, y, "start",
               std::to_string(series.size()) + " series: colours and", note);
      svg.Text(x, y + 16, "start",
               "markers repeat after " + std::to_string(kStyles), note);
    }
  }

  // Key below the plot: one line per symbol.
  const char* keyColour = withSeries ? kKeyColour : kDataColour;
  double legendY = kBottom + 82;
  const bool counted =
      std::any_of(summary.points.begin(), summary.points.end(),
                  [](const ErrorRatePoint& p) { return p.counted; });
  if (counted)
    DrawErrorBar(svg, kLeft + 10, legendY + 7, legendY - 11, keyColour);
  DrawMarker(svg, kLeft + 10, legendY - 2, keyColour);
  svg.Text(kLeft + 26, legendY + 3, "start",
           counted ? "measured rate with its exact " + level +
                         " % interval (Clopper\xE2\x80\x93Pearson)"
                   : std::string("stored rate"));
  if (anyUpperBound) {
    legendY += 24;
    DrawUpperBound(svg, kLeft + 10, legendY - 14, keyColour);
    svg.Text(kLeft + 26, legendY + 3, "start",
             "no errors counted: " + level + " % upper bound of the rate");
  }
  if (anyInterrupted || anyPassLimit) {
    legendY += 24;
    DrawErrorBar(svg, kLeft + 10, legendY + 7, legendY - 11, keyColour, true);
    DrawMarker(svg, kLeft + 10, legendY - 2, keyColour, Marker::kCircle, true);
    const std::string why = anyInterrupted && anyPassLimit
                                ? "interrupted or ended by --max-passes"
                            : anyInterrupted ? "interrupted"
                                             : "ended by --max-passes";
    svg.Text(kLeft + 26, legendY + 3, "start",
             why + ": counts so far, the point did not finish");
  }
  if (summary.reference) {
    legendY += 24;
    svg.Raw("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(legendY - 2) +
            "\" x2=\"" + Num(kLeft + 20) + "\" y2=\"" + Num(legendY - 2) +
            "\" stroke=\"" + kReferenceColour +
            "\" stroke-width=\"1.5\" stroke-dasharray=\"6,4\"/>\n");
    svg.Text(kLeft + 26, legendY + 3, "start",
             std::string("theory: ") + summary.reference->displayFormula);
  }
  svg.Raw("</svg>\n");
  return svg.Take();
}

void WriteSvgFile(const std::string& path, const ErrorRateSummary& summary) {
  WriteFileAtomically(path, RenderErrorRateSvg(summary));
}

}  // namespace zol::report
